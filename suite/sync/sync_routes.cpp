// Team sync's requests: the ping a phone on the network finds this ledger by, the export of the
// whole state, the import of a device's batch of actions (replayed as the caller, with the
// session the gate accepted for the import) and the manual cloud sync.
#include "http/request_members.h"
#include "http/senders.h"
#include "platform/clock.h"
#include "suite/access/request_token.h"
#include "suite/core/data_files.h"
#include "suite/sync/local_state.h"
#include "suite/sync/sync_actions.h"

using tandaro::suite::TOrderedJson;

void TOrvaneManager::HandleSyncPing(const THttpRequest&, const TJson&, THttpResponse& response) {
  const TOrderedJson ping = {
      {"ok", true},
      {"appSlug", appSlug_},
      {"appName", appName_},
      {"version", tandaro::suite::kAppVersion},
      {"machineId", machineId_},
      {"port", Port()},
      {"lanPhoneURL", "http://" + lanAddress_ + ":" + std::to_string(Port()) + "/"}};
  tandaro::http::SendJson(ping.dump(), 200, response);
}

void TOrvaneManager::HandleSyncExport(const THttpRequest&, const TJson&, THttpResponse& response) {
  TOrderedJson exported = {{"ok", true},
                           {"appSlug", appSlug_},
                           {"appName", appName_},
                           {"version", tandaro::suite::kAppVersion},
                           {"machineId", machineId_},
                           {"exportedAt", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S")}};
  tandaro::suite::sync::AddLocalState(exported, Port());
  tandaro::http::SendJson(exported.dump(), 200, response);
}

void TOrvaneManager::HandleSyncImport(const THttpRequest& request, const TJson& body,
                                      THttpResponse& response) {
  // The gate has let this request through with this token (or with none needed), so each
  // replayed action is allowed exactly when the caller could have sent it.
  const std::string token = tandaro::suite::access::RequestToken(request);
  const auto actions = body.find("actions");
  const tandaro::suite::sync::TReplayOutcome outcome =
      actions == body.end() ? tandaro::suite::sync::TReplayOutcome{}
                            : tandaro::suite::sync::ApplySyncActions(*actions, Port(), token);
  TOrderedJson imported = {{"ok", true}, {"appliedCount", outcome.applied}};
  if (!outcome.refused.empty()) {
    imported["refusedCount"] = outcome.refused.size();
    imported["refused"] = TOrderedJson(tandaro::suite::sync::RefusedForAnswer(outcome));
  }
  tandaro::suite::sync::AddLocalState(imported, Port());
  tandaro::http::SendJson(imported.dump(), 200, response);
}

void TOrvaneManager::HandleCloudSyncNow(const THttpRequest&, const TJson& body,
                                        THttpResponse& response) {
  const auto [status, answer] = CloudSyncNow(tandaro::http::TextMember(body, "syncRoomCode"),
                                             tandaro::http::TextMember(body, "syncPasskey"));
  tandaro::http::SendJson(answer, status, response);
}
