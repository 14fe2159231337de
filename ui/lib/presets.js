// The group types a treasurer can start from: the words, loan limit and interest each sets.
// The ledger applies a preset; this copy describes each one in the top bar and on Settings.
export const PRESETS = [
  { key: "table_banking", name: "Table banking chama", plural: "Chama Members", shares: "Monthly Table Shares", mult: 3.0, rate: 5.0 },
  { key: "sacco", name: "SACCO", plural: "SACCO Members", shares: "Non-Withdrawable Shares & Deposits", mult: 3.0, rate: 1.0 },
  { key: "investment_chama", name: "Investment club", plural: "Partners", shares: "Investment Share Capital", mult: 2.5, rate: 3.0 },
  { key: "welfare", name: "Welfare group", plural: "Welfare Members", shares: "Member Savings Pool", mult: 2.0, rate: 2.0 },
  { key: "diaspora", name: "Diaspora group", plural: "Shareholders", shares: "Equity Units & Capital", mult: 2.0, rate: 1.5 },
];
