// TReceiptFormatter: builds every document the group prints or files. Receipts, the loan
// voucher and the official reports come out as self-contained HTML fragments (inline SVG for the
// group mark, the rubber stamp and the receipt barcode); the 80 mm receipt comes out as plain
// 42-column text. Report pages and the audit CSV are written to files.
//
// The class holds no state and is never instantiated: every method is a pure function of its
// arguments, except the report builders, which read the ledger store and the clock. Every text
// taken from settings or the database is HTML-escaped before it enters markup; the thermal text
// is never escaped. Widths of the thermal text count UTF-8 characters, not bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/money_records.h"
#include "ledger/records.h"
#include "ledger/statement_import.h"

class TChamaDB;

class TReceiptFormatter {
 public:
  TReceiptFormatter() = delete;

  // ---- Text ----
  // Escapes "&" (first), "<", ">" and the double quote; everything else passes through.
  static std::string HtmlEscape(const std::string& text);

  // ---- Graphic marks ----
  // The group's logo image when one is set, else the built-in crest, `size` pixels square.
  static std::string GroupMarkHtml(const TChamaSettings& settings, int size);
  // The round rubber stamp: the group name on the upper arc, "TREASURER * " and the first ten
  // characters of dateText on the lower arc, the heading (a long one set smaller) over the word
  // (default "RECEIVED").
  static std::string StampSvg(const TChamaSettings& settings, const std::string& dateText,
                              const std::string& word, const std::string& heading = "OFFICIAL");
  // A decorative (not machine-readable) bar drawing derived from the bytes of code.
  static std::string BarcodeSvg(const std::string& code);

  // ---- Receipts ----
  // The A4 / screen passbook receipt: one root div of class "jr-paper".
  static std::string OfficialReceiptHtml(const TChamaReceiptRecord& receipt,
                                         const TChamaSettings& settings);
  // The 42-column receipt for 80 mm printers, lines ending in CR LF.
  static std::string ThermalReceiptText(const TChamaReceiptRecord& receipt,
                                        const TChamaSettings& settings);
  // Appends one contribution row to rows when amount is above 0.004; otherwise nothing.
  static void ReceiptLineRow(std::string& rows, const std::string& code, const std::string& purpose,
                             double amount);

  // Thermal helpers; each returns whole lines ending in CR LF (FitWidth excepted).
  // The first `width` characters of text, or text padded with spaces to `width`.
  static std::string FitWidth(const std::string& text, int width);
  // Greedy word wrap at 42 characters; every line after the first is indented.
  static std::string WrapText(const std::string& text, int indent);
  // Wraps at 42 characters and centres each line.
  static std::string CenterLines(const std::string& text);
  // "Label          : value" with the value wrapped in a 25-character column ("-" when empty).
  static std::string LabelValueLines(const std::string& label, const std::string& value);
  // " label (28 columns)" + the amount right-aligned in 13; nothing for 0.004 or less.
  static std::string AmountRow(const std::string& label, double amount);

  // ---- Loan voucher ----
  static std::string LoanVoucherHtml(const TLoanRecord& loan, const TChamaSettings& settings);

  // ---- Official reports ----
  // The report fragment for a key ("dividends", "loans", "member"; anything else gives the
  // treasurer report). memberId picks the passbook member; 0 or less means the smallest id.
  // Database errors propagate as exceptions.
  static std::string ReportHtml(TChamaDB& db, const std::string& key, int64_t memberId);
  // The letterhead with document number and production time, followed by the title band.
  static std::string ReportHeaderHtml(const TChamaSettings& settings, const std::string& documentNo,
                                      const std::string& title);
  // The three signature blocks and the "TREASURER'S COPY" stamp dated todayDate ("yyyy-mm-dd"):
  // the ledger prints the papers, nobody has audited them by then.
  static std::string SignatureBlockHtml(const TChamaSettings& settings,
                                        const std::string& todayDate);

  // ---- The group's money reports (money_reports.cpp) ----
  // An account's cash book between the filter's days, every row: on A4 (the report fragment,
  // with the balance brought forward and carried forward) and as CSV (Date, Details, InKES,
  // OutKES, BalanceKES; the first row the balance brought forward). "" when the account is
  // unknown.
  static std::string CashBookHtml(TChamaDB& db, const TCashBookFilter& filter);
  static std::string CashBookCsv(TChamaDB& db, const TCashBookFilter& filter);
  // The year's income and expenditure statement: categories as rows, months and the year as
  // columns, each side's totals and the surplus or deficit, on A4 and as CSV.
  static std::string IncomeExpenditureHtml(TChamaDB& db, int year);
  static std::string IncomeExpenditureCsv(TChamaDB& db, int year);

  // ---- The statement import report (statement_import_report.cpp) ----
  // One import of an M-Pesa statement on A4 (the report fragment): the file's name and the days
  // its rows span, who imported it and when, the counts and amounts per kind, and every row with
  // what became of it.
  static std::string StatementImportHtml(
      const TChamaSettings& settings, const tandaro::ledger::TStatementImportRecord& record,
      const std::vector<tandaro::ledger::TStatementRowOutcome>& rows);

  // ---- Report files and the audit CSV ----
  // Writes the standalone report page for key to path, replacing the file whole. Returns true;
  // a folder or file that cannot be written, or a failing query, throws.
  static bool SaveReportFile(TChamaDB& db, const std::string& key, const std::string& path,
                             int64_t memberId);
  // Writes every receipt (oldest first) as the audit CSV to path, each with the correction it
  // takes part in (the receipt a reversal undoes, the reversal that undid it, and why). Returns
  // true or throws. Text cells are written as CsvText writes them, so none runs as a formula.
  static bool ExportReceiptsCsv(TChamaDB& db, const std::string& path);
  // A double-quoted CSV field with inner double quotes doubled.
  static std::string CsvQuote(const std::string& value);
  // A CSV field as CsvQuote writes it, with a "'" put before text a spreadsheet would read as a
  // formula (one starting with =, +, -, @, a tab or a carriage return).
  static std::string CsvText(const std::string& value);
  // The five file names of the export set, in the order they are written.
  static const std::vector<std::string>& ExportFileNames();
  // Writes the export set into exportDir (created when missing), overwriting earlier files of
  // the same names, and returns the file names in order. Throws on the first failure; files
  // already written stay.
  static std::vector<std::string> ExportReportSet(TChamaDB& db, const std::string& exportDir,
                                                  int64_t memberId);
};
