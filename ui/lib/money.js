// Money and percentages as the ledger prints them: "1,250.00", "KES 1,250.00", "12.50%".
const moneyFmt = new Intl.NumberFormat("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function money(n) { return moneyFmt.format(Number(n) || 0); }
export function kes(n) { return "KES " + money(n); }
// Short form for a figure too long for its box: "KES 329.16M", "KES 12.5K".
export function kesShort(n) {
  const v = Number(n) || 0, a = Math.abs(v);
  for (const [size, unit] of [[1e12, "T"], [1e9, "B"], [1e6, "M"], [1e3, "K"]]) {
    if (a >= size) return "KES " + (v / size).toFixed(2).replace(/\.?0+$/, "") + unit;
  }
  return kes(v);
}
export function pct(n) { return (Number(n) || 0).toFixed(2) + "%"; }
