// The statement imports the ledger keeps: the list, newest first, and one import's printable
// report (TChamaDB::StatementImports, LoadStatementImport; TReceiptFormatter::StatementImportHtml).
#include "api/endpoint_support.h"
#include "api/uapi.h"
#include "documents/ureceipt.h"
#include "http/json_writer.h"
#include "http/request_members.h"
#include "ledger/udb.h"

using namespace tandaro::api;
using tandaro::ledger::TStatementImportRecord;

namespace {

// The import's facts and counts as members of the open object.
void WriteRecord(TJsonWriter& out, const TStatementImportRecord& r) {
  // Opens and closes no object itself, which lets the list use it for an array item and the report
  // use it beside other members.
  const auto& s = r.summary;
  out.Member("importId", s.importId)
      .Member("fileName", r.fileName)
      .Member("periodFrom", r.periodFrom)
      .Member("periodTo", r.periodTo)
      .Member("importedAt", r.importedAt)
      .Member("importedBy", r.importedBy)
      .Member("rowsRead", s.rowsRead)
      .Member("posted", s.posted)
      .Member("postedKES", s.postedKes)
      .Member("parked", s.parked)
      .Member("parkedKES", s.parkedKes)
      .Member("skipped", s.skipped)
      .Member("notMemberPayment", s.notMemberPayment)
      .Member("alreadyImported", s.alreadyImported)
      .Member("unreadable", s.unreadable);
}

}  // namespace

// Takes nothing from the request. The records are written in the order StatementImports returns
// them, and a ledger without imports answers with an empty array, not a refusal.
void TChamaApiThread::HandleStatementImports(const THttpRequest&, THttpResponse& response) {
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Key("imports").BeginArray();
  for (const TStatementImportRecord& r : db_.StatementImports()) {
    // Each record needs its own object, since WriteRecord adds bare members.
    out.BeginObject();
    WriteRecord(out, r);
    out.EndObject();
  }
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}

// id=<import id>: the import's facts and its report on A4 as "html".
void TChamaApiThread::HandleStatementImportReport(const THttpRequest& request,
                                                  THttpResponse& response) {
  TStatementImportRecord record;
  std::vector<tandaro::ledger::TStatementRowOutcome> rows;
  // Whatever number QueryInt makes of the id goes to the store, and a failed load ends in this one
  // refusal before any JSON is written.
  if (!db_.LoadStatementImport(QueryInt(request.QueryValue("id")), record, rows))
    return Refuse("No statement import has that number.", response);
  // The settings are those in force at the time of the request, not part of the import record, so
  // a report opened again after a settings change is formatted with the new ones.
  TChamaSettings settings;
  db_.LoadSettings(settings);
  TJsonWriter out;
  out.BeginObject().Member("ok", true);
  // Here the facts sit at the top level beside "ok" and "html", without an object of their own.
  WriteRecord(out, record);
  out.Member("html", TReceiptFormatter::StatementImportHtml(settings, record, rows)).EndObject();
  SendJson(out.Take(), 200, response);
}
