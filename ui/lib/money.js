// Money and percentages as the ledger prints them: "1,250.00", "KES 1,250.00", "12.50%".
const moneyFmt = new Intl.NumberFormat("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function money(n) { return moneyFmt.format(Number(n) || 0); }
export function kes(n) { return "KES " + money(n); }
export function pct(n) { return (Number(n) || 0).toFixed(2) + "%"; }
