// Endpoints for the official reports: a preview fragment and the export set on disk.
#include "api/endpoint_support.h"
#include "http/request_members.h"
#include "api/uapi.h"
#include "documents/ureceipt.h"
#include "base/text_util.h"

using namespace tandaro::api;

// Serves the reports in two forms, both built by TReceiptFormatter from db_: the preview returns
// HTML inside the JSON answer, while the export writes files and returns their folder and names.
void TChamaApiThread::HandleReportPreview(const THttpRequest& request, THttpResponse& response) {
  std::string kind = request.QueryValue("kind");
  if (kind.empty()) kind = "summary";
  const int64_t memberId = QueryInt(request.QueryValue("memberId"));
  TJsonWriter out;
  out.BeginObject()
      .Member("ok", true)
      .Member("html", TReceiptFormatter::ReportHtml(db_, kind, memberId))
      .EndObject();
  SendJson(out.Take(), 200, response);
}

void TChamaApiThread::HandleExportReports(const THttpRequest& request, THttpResponse& response) {
  // The body is optional, so RequireObject is not used: a body that is no JSON object gives
  // memberId 0 and the export still runs.
  std::optional<TJson> body = ParseJsonObject(request.body);
  const int64_t memberId = body ? IntMember(*body, "memberId") : 0;
  const std::string exportDir = appDir_ + "exports/";
  const std::vector<std::string> files =
      TReceiptFormatter::ExportReportSet(db_, exportDir, memberId);
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Member("exportDir", exportDir).Key("files").BeginArray();
  for (const std::string& name : files) out.String(name);
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}
