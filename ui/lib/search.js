// The words of a search box. A query that is only a phone number in any usual spelling
// ("0712 345 679", "+254 712-345-679") becomes one run of figures, which each member's search
// text holds both as stored (2547…) and as written locally (07…).
import { phoneText } from "./phone.js";

const PHONE_LIKE = /^\+?[\d\s\-().]+$/;

export function searchWords(text) {
  const t = String(text).trim().toLowerCase();
  if (PHONE_LIKE.test(t) && /\d.*[\s\-().+]|^\+/.test(t)) return [t.replace(/\D/g, "")];
  return t.split(/\s+/).filter(Boolean);
}

// The phone as it is searched: stored and local spellings, figures only.
export function phoneKey(stored) { return stored + " " + phoneText(stored).replace(/\D/g, ""); }
