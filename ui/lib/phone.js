// Phone numbers as Kenyans write them. The ledger stores a Kenyan mobile as 2547XXXXXXXX or
// 2541XXXXXXXX; the treasurer writes and reads it as 07XX XXX XXX. M-Pesa payments are matched
// to members by this number, so a wrong one would credit another person.
const KENYAN = /^254[17]\d{8}$/;
const SEPARATORS = /[\s\-().]/g;

// Returns { phone } with the number to store ("" for none), { phone, foreign } for a number
// outside Kenya (to be confirmed), or { error }.
export function checkPhone(text) {
  const t = String(text || "").trim();
  if (!t) return { phone: "" };
  if (/[^\d\s\-().+]/.test(t) || /.\+/.test(t)) return { error: `A phone number has figures only: \u201c${t}\u201d has other characters in it.` };
  const digits = t.replace(SEPARATORS, "").replace(/^\+/, "");
  const international = t.startsWith("+") ? digits : digits.startsWith("00") ? digits.slice(2) : null;
  if (international !== null) {
    if (international.startsWith("254")) {
      return KENYAN.test(international) ? { phone: international } : { error: "Not a Kenyan mobile number: after +254 come 9 figures starting with 7 or 1." };
    }
    if (international.length < 7 || international.length > 15) return { error: "Not a phone number: an international number has 7 to 15 figures after the +." };
    return { phone: international, foreign: true };
  }
  if (/^0[17]\d{8}$/.test(digits)) return { phone: "254" + digits.slice(1) };
  if (KENYAN.test(digits)) return { phone: digits };
  return { error: `A Kenyan mobile number has 10 figures, 07XX XXX XXX or 01XX XXX XXX (or +254 and 9 figures); this one has ${digits.length}.` };
}

// A stored number as the treasurer writes it: "0712 345 678"; anything else as stored.
export function phoneText(stored) {
  const s = String(stored || "");
  return KENYAN.test(s) ? `0${s.slice(3, 6)} ${s.slice(6, 9)} ${s.slice(9)}` : s;
}
