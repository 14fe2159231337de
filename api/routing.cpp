// Request routing: the framework first, then the interface's files, then the ledger's routes
// under the ledger host's request lock.
#include "api/uapi.h"
#include "http/json_envelope.h"
#include "http/senders.h"
#include "http/static_files.h"
#include "ledger/ledger_host.h"

void TChamaApiThread::HandleRequest(THttpRequest& incoming, THttpResponse& response) {
  if (framework_ && framework_->Dispatch(incoming, response)) return;

  const std::string& method = incoming.method;
  const std::string& path = incoming.path;
  try {
    if (tandaro::http::ServeUiFile(incoming, appDir_ + "ui/", response)) return;
    auto lock = ledger_.Lock();
    for (const Route& route : routes_) {
      if (method == route.method && path == route.path) {
        route.handler(incoming, response);
        return;
      }
    }
    tandaro::http::SendUnknownAction(response);
  } catch (const std::exception& e) {
    tandaro::http::SendJson(tandaro::http::FailureJson(e.what()), 500, response);
  }
}
