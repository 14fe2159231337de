// The statement preview: what importing an M-Pesa business portal statement would do with each
// row, posting nothing (ledger/statement_preview.h has the matching rules).
#include "api/endpoint_support.h"
#include "api/statement_upload.h"
#include "api/uapi.h"
#include "http/json_writer.h"
#include "ledger/statement_judge.h"
#include "ledger/statement_table.h"
#include "ledger/udb.h"

using namespace tandaro::api;
using tandaro::ledger::TRowVerdict;

namespace {

// Judges the rows of an uploaded statement and answers with a verdict for each one and a summary.
// HandleStatementPreview passes the rows in table order through one TStatementJudge built on db_,
// and writes each to the JSON as soon as it is judged. WriteMembers adds the verdict's candidate
// members to the row object that is still open. The counts and the matched sum build up in the
// same loop, which is why the summary follows the rows.
void WriteMembers(TJsonWriter& out, const std::vector<tandaro::ledger::TMemberCandidate>& members) {
  out.Key("members").BeginArray();
  for (const auto& m : members)
    out.BeginObject()
        .Member("memberId", m.id)
        .Member("memberNo", m.memberNo)
        .Member("fullName", m.fullName)
        .EndObject();
  out.EndArray();
}

}  // namespace

void TChamaApiThread::HandleStatementPreview(const THttpRequest& request,
                                             THttpResponse& response) {
  auto body = RequireObject(request, response, "Invalid M-Pesa statement upload.");
  if (!body) return;
  // The import handler uses the same reader, so both take their rows from an upload in the same
  // way.
  const auto table = ReadUploadedStatement(*body, response);
  if (!table) return;
  // Indexed by the verdict cast to int, so the values must stay within 0 to 5. A new verdict needs
  // a larger array and a place in the summary list below.
  int64_t counts[6] = {};
  double matchedKes = 0;
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Key("rows").BeginArray();
  tandaro::ledger::TStatementJudge judge(db_);
  for (const tandaro::ledger::TStatementRow& row : table->rows) {
    const tandaro::ledger::TStatementVerdict verdict = judge.Judge(row);
    ++counts[static_cast<int>(verdict.verdict)];
    // Only matched rows add to the sum: a matched 500 and an ambiguous 300 give a matchedKES of
    // 500.
    if (verdict.verdict == TRowVerdict::kMatched) matchedKes += row.paidIn;
    out.BeginObject()
        .Member("line", row.line)
        .Member("receiptNo", row.receiptNo)
        .Member("completionTime", row.completionTime)
        .Member("completedOn", row.completedOn)
        .Member("details", row.details)
        .Member("status", row.status)
        .Member("paidInKES", row.paidIn)
        .Member("withdrawnKES", row.withdrawn)
        .Member("payerPhone", row.payerPhone)
        .Member("payerName", row.payerName)
        .Member("accountRef", row.accountRef)
        .Member("verdict", tandaro::ledger::VerdictName(verdict.verdict))
        .Member("why", verdict.why);
    // Written for every verdict, so a row without candidates still has a "members" array, an empty
    // one.
    WriteMembers(out, verdict.members);
    out.EndObject();
  }
  out.EndArray().Key("summary").BeginObject().Member("rowsRead",
                                                      static_cast<int64_t>(table->rows.size()));
  // Verdicts with a count of zero are written too, under the same VerdictName words the rows use.
  for (TRowVerdict v : {TRowVerdict::kMatched, TRowVerdict::kAmbiguous, TRowVerdict::kUnmatched,
                        TRowVerdict::kNotMemberPayment, TRowVerdict::kAlreadyImported,
                        TRowVerdict::kUnreadable})
    out.Member(tandaro::ledger::VerdictName(v), counts[static_cast<int>(v)]);
  out.Member("matchedKES", matchedKes).EndObject().EndObject();
  SendJson(out.Take(), 200, response);
}
