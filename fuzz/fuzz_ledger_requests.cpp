// Fuzzes the ledger's request readers through the real request handler, with no network: each
// input is one to eight requests answered on a fresh copy of a small ledger.
//
// Input format (seeds in corpus/fuzz_ledger_requests/): requests separated by a line "%%"; each
// starts with a request line "METHOD /path?query" and the rest of the block is the body.
//
// TANDARO_FUZZ_TRACE=1 prints each request's status and the start of its answer.
//
// Checked after every request: the status is one the ledger routes use; a JSON answer parses
// as an object carrying "ok" (the state document excepted); a 500 comes only for a body that is
// not valid JSON (the other causes of a 500 are failing disks and broken queries, which this
// setup does not have). At the end the database passes integrity_check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/json_envelope.h"
#include "api/uapi.h"
#include "fuzz/fuzz_support.h"
#include "ledger/ledger_host.h"
#include "ledger/udb.h"

using tandaro::fuzz::Check;

namespace {

constexpr size_t kMaxRequests = 8;
constexpr std::string_view kSeparator = "\n%%\n";

THttpRequest ReadRequest(std::string_view block) {
  THttpRequest request;
  request.fromLoopback = true;  // the request gate refuses other peers before the ledger
  const size_t eol = block.find('\n');
  std::string_view line = block.substr(0, eol);
  if (eol != std::string_view::npos) request.body = std::string(block.substr(eol + 1));
  const size_t space = line.find(' ');
  request.method = std::string(line.substr(0, space));
  std::string_view target = space == std::string_view::npos ? "" : line.substr(space + 1);
  const size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) {
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
      const size_t amp = query.find('&');
      std::string_view pair = query.substr(0, amp);
      const size_t eq = pair.find('=');
      request.query.emplace_back(
          std::string(pair.substr(0, eq)),
          eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1)));
      query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
    }
  }
  return request;
}

bool IsJsonText(const std::string& text) { return TJson::accept(text); }

void CheckAnswer(const THttpRequest& request, const THttpResponse& response) {
  const std::string context = request.method + " " + request.path + " -> " +
                              std::to_string(response.status) + " " + response.body.substr(0, 400);
  const int s = response.status;
  Check(s == 200 || s == 400 || s == 404 || s == 500, "unexpected status", context);
  if (s == 500) Check(!IsJsonText(request.body), "500 for a well-formed body", context);
  if (response.contentType.rfind("application/json", 0) != 0) return;
  Check(IsJsonText(response.body), "answer is not valid JSON", context);
  const TJson answer = TJson::parse(response.body);
  Check(answer.is_object(), "answer is not an object", context);
  if (request.path == "/api/state" && s == 200) return;  // the state document has no "ok"
  Check(answer.contains("ok") && answer["ok"].is_boolean(), "answer lacks \"ok\"", context);
  if (!answer["ok"].get<bool>())
    Check(answer.contains("error") && answer["error"].is_string(), "refusal lacks \"error\"",
          context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string appDir = tandaro::fuzz::ScratchDir() + "app/";
  const std::string dbPath = appDir + "data/tandaro.sqlite3";
  tandaro::fuzz::ResetLedger(dbPath);
  TLedgerHost ledger(dbPath);
  TChamaDB& db = ledger.Db();
  TChamaApiThread api(ledger, appDir, 0);
  static const bool trace = std::getenv("TANDARO_FUZZ_TRACE") != nullptr;

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t n = 0; n < kMaxRequests && !rest.empty(); ++n) {
    const size_t sep = rest.find(kSeparator);
    THttpRequest request = ReadRequest(rest.substr(0, sep));
    rest = sep == std::string_view::npos ? "" : rest.substr(sep + kSeparator.size());
    THttpResponse response;
    api.HandleRequest(request, response);
    if (trace)
      std::fprintf(stderr, "%s %s -> %d %.160s\n", request.method.c_str(), request.path.c_str(),
                   response.status, response.body.c_str());
    CheckAnswer(request, response);
  }
  auto q = db.OpenQuery("PRAGMA integrity_check;");
  Check(q.Text("integrity_check") == "ok", "integrity_check", q.Text("integrity_check"));
  return 0;
}
