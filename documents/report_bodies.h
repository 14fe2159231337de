// The bodies of the four official reports, built by ReportHtml. Each body reads what it lists
// through the ledger store's row readers and appends the markup that goes inside the report's
// paper -- letterhead, its own figures and tables, and the signature row -- to one output text,
// so that a report over the whole register is written once, never copied.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "ledger/records.h"

class TChamaDB;

namespace tandaro::documents {

// What every report body shares, gathered once at the start of ReportHtml.
struct ReportContext {
  TChamaDB& db;
  TChamaSettings settings;
  TChamaSummary summary;
  std::string colour;  // the brand colour, escaped
  std::tm now{};       // the moment the report is produced
  std::string today;   // now as "yyyy-mm-dd"
};

// The opening of a report's paper; the report closes it with "</div>".
extern const char* const kReportPaper;
// Opens a report table with its head cells; closes its rows with the foot row ("" for none).
void OpenTable(std::string& out, std::string_view headCells);
void CloseTable(std::string& out, std::string_view footRow);

void TreasurerReportBody(const ReportContext& ctx, std::string& out);
void DividendReportBody(const ReportContext& ctx, std::string& out);
void LoanBookReportBody(const ReportContext& ctx, std::string& out);
void PassbookReportBody(const ReportContext& ctx, int64_t memberId, std::string& out);

}  // namespace tandaro::documents
