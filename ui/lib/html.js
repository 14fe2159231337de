// Markup built from data. The `html` tag escapes every interpolated value, so a member called
// "<img src=x onerror=…>" stays text; only results of `html` itself, `trusted` (documents the
// ledger renders and escapes on the server) and arrays of those pass through unchanged.
// Every innerHTML write goes through setHtml, which refuses anything else.

class Html {
  constructor(text) { this.text = text; }
  toString() { return this.text; }
}

const ENTITIES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
export function escapeText(value) {
  return String(value).replace(/[&<>"']/g, c => ENTITIES[c]);
}

// null and undefined render as nothing; any other value as its text, escaped.
function part(value) {
  if (value instanceof Html) return value.text;
  if (Array.isArray(value)) return value.map(part).join("");
  if (value === null || value === undefined) return "";
  return escapeText(value);
}

export function html(strings, ...values) {
  let out = strings[0];
  for (let i = 0; i < values.length; i++) out += part(values[i]) + strings[i + 1];
  return new Html(out);
}

// Only for HTML the ledger built and escaped itself (receipts, vouchers, reports).
export function trusted(serverHtml) { return new Html(String(serverHtml ?? "")); }

export function setHtml(element, content) {
  if (!(content instanceof Html)) throw new TypeError("setHtml takes html`…` or trusted(…), not a string");
  element.innerHTML = content.text;
}

export function icon(name) { return html`<i class="fa fa-${name}" aria-hidden="true"></i>`; }
