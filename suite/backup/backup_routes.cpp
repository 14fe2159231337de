// The backup routes: each reads its request members and answers what the backup operation
// gives.
#include "http/request_members.h"
#include "http/senders.h"
#include "suite/core/uorvane.h"

namespace {

// Only a JSON true counts: a missing member, the text "true" or the number 1 all give false, so a
// confirmation has to be sent as a real boolean.
bool FlagMember(const TJson& body, const char* name) {
  const auto found = body.find(name);
  return found != body.end() && found->is_boolean() && found->get<bool>();
}

// The answer pair holds the status first and the JSON text second, while SendJson takes the text
// first.
void Send(const TOrvaneManager::TJsonAnswer& answer, THttpResponse& response) {
  tandaro::http::SendJson(answer.second, answer.first, response);
}

}  // namespace

void TOrvaneManager::HandleBackupStatus(const THttpRequest&, const TJson&,
                                        THttpResponse& response) {
  Send(BackupStatus(), response);
}

void TOrvaneManager::HandleBackupDownload(const THttpRequest& request, const TJson&,
                                          THttpResponse& response) {
  // Both values come from the query string; the JSON body is not used.
  Send(DownloadArchive(request.QueryValue("file"), request.QueryValue("source")), response);
}

void TOrvaneManager::HandleBackupConfig(const THttpRequest&, const TJson& body,
                                        THttpResponse& response) {
  // The whole body is passed on because SaveBackupConfig tells an absent member from an empty one:
  // without localFolder the stored folder stays, with an empty one it goes back to the default.
  Send(SaveBackupConfig(body), response);
}

void TOrvaneManager::HandlePickBackupFolder(const THttpRequest&, const TJson& body,
                                            THttpResponse& response) {
  Send(PickBackupFolder(body), response);
}

void TOrvaneManager::HandleBackupRunNow(const THttpRequest&, const TJson& body,
                                        THttpResponse& response) {
  using tandaro::http::TextMember;
  // The fixed false is the argument CheckBackupSchedule sets to true, which tells a run asked for
  // here from a scheduled one.
  Send(RunBackup(TextMember(body, "passphrase"), TextMember(body, "localFolder"),
                 TextMember(body, "networkFolder"), false, FlagMember(body, "downloadBase64"),
                 TextMember(body, "cloudEmail"), FlagMember(body, "uploadToCloud")),
       response);
}

void TOrvaneManager::HandleBackupRestore(const THttpRequest& request, const TJson& body,
                                         THttpResponse& response) {
  // The staff name comes from the request object, not from a body member.
  Send(RestoreBackup(body, request.staffName, FlagMember(body, "confirmStaffAccessOff")),
       response);
}

void TOrvaneManager::HandleVaultStatus(const THttpRequest&, const TJson& body,
                                       THttpResponse& response) {
  Send(VaultStatus(body), response);
}

void TOrvaneManager::HandleVaultRestore(const THttpRequest& request, const TJson& body,
                                        THttpResponse& response) {
  Send(VaultRestore(body, request.staffName, FlagMember(body, "confirmStaffAccessOff")),
       response);
}

void TOrvaneManager::HandleVaultDelete(const THttpRequest&, const TJson& body,
                                       THttpResponse& response) {
  Send(VaultDelete(body), response);
}
