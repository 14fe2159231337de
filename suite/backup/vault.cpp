// The remote vault on the maker's service: the upload a backup run makes, and the status,
// restore and delete requests. Bodies carry a proof made from the owner (e-mail, or this
// machine's id) and the passphrase, so the vault can tell the owner without ever seeing the
// passphrase. The service's own answers pass through unchanged; only a vault that cannot be
// reached, or one whose answer cannot be used, gets a message of ours. No lock is held during
// a call.
#include "base/base64.h"
#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/request_members.h"
#include "platform/environment.h"
#include "suite/backup/backup_config.h"
#include "suite/backup/backup_crypto.h"
#include "suite/core/data_files.h"
#include "suite/core/digest.h"
#include "suite/core/helpers.h"
#include "suite/core/http_client.h"
#include "suite/core/identity.h"
#include "suite/core/uorvane.h"

namespace backup = tandaro::suite::backup;
using tandaro::http::FailureJson;
using tandaro::suite::DumpJson;
using tandaro::suite::TOrderedJson;
using tandaro::text::LowerAscii;
using tandaro::text::Trim;

namespace {

// The owner and passphrase of a vault request: the request's, else the stored ones.
struct TVaultOwner {
  std::string email;
  std::string passphrase;
};

std::string VaultProof(const std::string& appSlug, const std::string& subject,
                       const std::string& passphrase) {
  return tandaro::suite::Sha256Hex(std::string(backup::kVaultProofLabel) + appSlug + "|" +
                                   LowerAscii(Trim(subject)) + "|" + Trim(passphrase));
}

std::string DeviceName() {
  for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
    const std::string value = Trim(tandaro::environment::Value(name).value_or(""));
    if (!value.empty()) return value;
  }
  return "Linux PC";
}

// "email", "machine_id" and, when a passphrase of 4 or more characters is known (always, when
// `proofAlways`), "vault_proof".
TOrderedJson OwnerBody(const std::string& appSlug, const std::string& machineId,
                       const TVaultOwner& owner, bool proofAlways) {
  TOrderedJson body = {{"email", owner.email}, {"machine_id", machineId}};
  if (proofAlways || owner.passphrase.size() >= 4)
    body["vault_proof"] =
        VaultProof(appSlug, owner.email.empty() ? machineId : owner.email, owner.passphrase);
  return body;
}

}  // namespace

bool TOrvaneManager::VaultUpload(const std::string& fileName, const std::string& cloudEmail,
                                 const std::string& passphrase, const std::string& archive,
                                 std::string& error) {
  TOrderedJson body = OwnerBody(appSlug_, machineId_, {cloudEmail, passphrase}, true);
  body["filename"] = fileName;
  body["device_name"] = DeviceName();
  body["app_version"] = tandaro::suite::kAppVersion;
  body["backup_base64"] = tandaro::Base64Encode(archive);
  const auto result = tandaro::suite::HttpJson("POST", addresses_.VaultUploadUrl(), DumpJson(body));
  if (!result.ok && result.status == 0) {
    error =
        "Could not connect to Remote Cloud right now. Your backup is still saved safely on this "
        "device.";
    return false;
  }
  const TJson answer = tandaro::http::ParseOutsideJson<TJson>(result.answer);
  if (result.status >= 200 && result.status < 300 && answer.is_object() &&
      answer.value("ok", TJson()) == true)
    return true;
  error = answer.is_object() ? Trim(tandaro::http::TextMember(answer, "error")) : "";
  if (error.empty())
    error = "Remote Cloud upload did not complete (code " + std::to_string(result.status) + ").";
  return false;
}

namespace {

TVaultOwner OwnerOf(TOrvaneManager& manager, const TJson& request) {
  TVaultOwner owner{LowerAscii(Trim(tandaro::http::TextMember(request, "cloudEmail"))),
                    Trim(tandaro::http::TextMember(request, "passphrase"))};
  if (owner.email.empty() || owner.passphrase.empty()) {
    auto held = manager.Lock();
    const TOrderedJson config = backup::LoadBackupConfig(manager, held);
    if (owner.email.empty()) owner.email = LowerAscii(backup::ConfigText(config, "cloudEmail"));
    if (owner.passphrase.empty()) owner.passphrase = backup::ConfigText(config, "passphrase");
  }
  return owner;
}

// The service's answer as it came, or our message when it could not be reached.
TOrvaneManager::TJsonAnswer PassThrough(const tandaro::suite::HttpResult& result,
                                        const char* unreachable) {
  if (result.status == 0) return {503, FailureJson(unreachable)};
  return {static_cast<int>(result.status), result.answer};
}

}  // namespace

TOrvaneManager::TJsonAnswer TOrvaneManager::VaultStatus(const TJson& request) {
  const TVaultOwner owner = OwnerOf(*this, request);
  const auto result = tandaro::suite::HttpJson(
      "POST", addresses_.VaultStatusUrl(), DumpJson(OwnerBody(appSlug_, machineId_, owner, false)));
  return PassThrough(result,
                     "Could not connect to Remote Cloud right now. Check your internet connection.");
}

TOrvaneManager::TJsonAnswer TOrvaneManager::VaultDelete(const TJson& request) {
  const std::string id = Trim(tandaro::http::TextMember(request, "backupId"));
  if (id.empty()) return {422, FailureJson("Missing backup ID.")};
  const TVaultOwner owner = OwnerOf(*this, request);
  const auto result = tandaro::suite::HttpJson(
      "POST", addresses_.VaultDeleteUrl(tandaro::suite::UrlEncode(id)),
      DumpJson(OwnerBody(appSlug_, machineId_, owner, false)));
  return PassThrough(result, "Could not connect to Remote Cloud right now.");
}

TOrvaneManager::TJsonAnswer TOrvaneManager::VaultRestore(const TJson& request,
                                                         const std::string& who,
                                                         bool staffAccessOffConfirmed) {
  const std::string id = Trim(tandaro::http::TextMember(request, "backupId"));
  if (id.empty()) return {422, FailureJson("Select a Remote Cloud backup to restore.")};
  const TVaultOwner owner = OwnerOf(*this, request);
  if (owner.passphrase.size() < 4)
    return {422, FailureJson("Enter your Backup Password (at least 4 characters) to unlock and "
                             "restore this cloud backup.")};
  TOrderedJson body = OwnerBody(appSlug_, machineId_, owner, true);
  body["as_json"] = true;
  const auto result = tandaro::suite::HttpJson(
      "POST", addresses_.VaultDownloadUrl(tandaro::suite::UrlEncode(id)), DumpJson(body));
  if (result.status == 0)
    return {503, FailureJson(
                     "Could not download backup from Remote Cloud. Check your internet connection.")};
  if (result.status < 200 || result.status >= 300)
    return {static_cast<int>(result.status), result.answer};
  TJson answer = tandaro::http::ParseOutsideJson<TJson>(result.answer);
  if (!answer.is_object()) return {502, FailureJson("Could not read Remote Cloud backup.")};
  const std::string data = Trim(tandaro::http::TextMember(answer, "backup_base64"));
  if (data.empty()) return {404, FailureJson("Remote Cloud backup copy was empty.")};
  answer = nullptr;
  return RestoreBackup(TJson{{"dataBase64", data}, {"passphrase", owner.passphrase}}, who,
                       staffAccessOffConfirmed);
}
