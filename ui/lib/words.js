// Amounts in words as the ledger prints them on its documents:
// "Kenya Shillings One Thousand Two Hundred and 50/100 Only".
const ONES = ["", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve",
  "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"];
const TENS = ["", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"];
const SCALES = [" Billion", " Million", " Thousand", ""];

function belowThousand(n) {
  const parts = [];
  if (n >= 100) { parts.push(ONES[Math.floor(n / 100)] + " Hundred"); n %= 100; }
  if (n >= 20) parts.push(TENS[Math.floor(n / 10)] + (n % 10 ? "-" + ONES[n % 10] : ""));
  else if (n > 0) parts.push(ONES[n]);
  return parts.join(" ");
}

// digits: a whole number of shillings as decimal digits without leading zeros.
function wordsForDigits(digits) {
  const words = [];
  if (digits.length > 12) words.push(wordsForDigits(digits.slice(0, -12).replace(/^0+/, "")) + " Trillion");
  const low = digits.slice(-12).padStart(12, "0");
  SCALES.forEach((scale, i) => {
    const group = Number(low.slice(i * 3, i * 3 + 3));
    if (group > 0) words.push(belowThousand(group) + scale);
  });
  return words.filter(w => w && w !== " Trillion").join(" ");
}

export function amountToWords(amount) {
  let a = Math.abs(Number(amount));
  if (!Number.isFinite(a)) a = 0;
  let shillings = BigInt(Math.trunc(a));
  let cents = Math.round((a - Math.trunc(a)) * 100);
  if (cents >= 100) { cents = 0; shillings += 1n; }
  const words = shillings > 0n ? wordsForDigits(shillings.toString()) : "Zero";
  return "Kenya Shillings " + words + (cents > 0 ? ` and ${cents}/100` : "") + " Only";
}
