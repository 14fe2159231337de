// Numbers typed by the treasurer, read strictly: figures with an optional decimal point, commas
// only as thousands separators. A value the page would have to guess at (letters, a minus sign,
// sub-cent amounts) is refused with a message under its field instead of being changed.
import { $$ } from "./dom.js";
import { fieldMsg } from "./forms.js";

const PLAIN = /^\d*(\.\d*)?$/;
const GROUPED = /^\d{1,3}(,\d{3})+(\.\d*)?$/;

// decimals: how many places the value may have (2 for shillings and cents, 0 for counts).
// Returns { value } (null when blank) or { error }.
export function parseNumber(text, decimals = 2) {
  const t = String(text).trim().replace(/\s+/g, "");
  if (t === "") return { value: null };
  if (/^[-\u2212]/.test(t)) return { error: "Cannot be negative." };
  if (!PLAIN.test(t) && !GROUPED.test(t)) {
    return { error: /[^\d.,]/.test(t) ? "Use figures only, for example 1500 or 1,500.50." : "Check the commas and the decimal point." };
  }
  const plain = t.replace(/,/g, "");
  if (plain === "." ) return { error: "Use figures only, for example 1500 or 1,500.50." };
  const places = (plain.split(".")[1] || "").length;
  if (places > decimals) return { error: decimals === 0 ? "Whole numbers only." : `At most ${decimals} decimal places (cents).` };
  const value = Number(plain);
  return { value: Math.round(value * 100) / 100 };
}

// The value of a number input for live figures (totals, guidance): 0 while blank or refused.
export function numberOf(input) { return parseNumber(input.value).value ?? 0; }

// Reads every number input of a form (inputmode "decimal": two places, "numeric": whole
// numbers), showing each refusal under its field. Returns the values by input name (null for
// a blank field), or null when any is refused; the first refused field takes the focus.
export function readNumbers(form) {
  const values = {};
  let first = null;
  for (const input of $$('input[inputmode="decimal"], input[inputmode="numeric"]', form)) {
    if (input.closest("[hidden]")) continue;
    const read = parseNumber(input.value, input.inputMode === "numeric" ? 0 : 2);
    fieldMsg(input, read.error || "");
    if (read.error) first = first || input; else values[input.name] = read.value;
  }
  if (first) { first.focus(); return null; }
  return values;
}

// A change typed with an optional minus sign (a decrease), otherwise read as parseNumber reads.
export function parseSignedNumber(text) {
  const t = String(text).trim();
  const minus = /^[-\u2212]/.test(t);
  const read = parseNumber(minus ? t.slice(1) : t);
  return minus && read.value !== null && read.value !== undefined ? { value: -read.value } : read;
}
