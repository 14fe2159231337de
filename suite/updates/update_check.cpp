// Software updates: the check in every maker-service round, which stages a newer version only
// once its download matches the manifest's SHA-256 and carries the maker's signature, and the
// start of the staged update's script at shutdown or on the update restart. The manager lock is
// held only around the state's fields, never across the manifest request or the download.
#include <exception>
#include <utility>

#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/request_members.h"
#include "platform/paths.h"
#include "suite/core/helpers.h"
#include "suite/core/http_client.h"
#include "suite/core/identity.h"
#include "suite/core/uorvane.h"
#include "suite/updates/apply_script.h"
#include "suite/updates/update_signature.h"
#include "suite/updates/versions.h"

namespace {

using namespace tandaro::suite;
using tandaro::text::Trim;

constexpr const char* kUpToDate = "up_to_date";
constexpr const char* kChecking = "checking";
constexpr const char* kOffline = "offline";
constexpr const char* kDownloading = "downloading";
constexpr const char* kReadyToRestart = "ready_to_restart";

void SetStatus(TOrvaneManager& manager, const char* status) {
  auto held = manager.Lock();
  manager.State(held).updateStatus = status;
}

// What a manifest offers beyond its version: where the new executable is and how to know it.
struct TOffer {
  std::string url;
  std::string sha256;     // lower-case hexadecimal
  std::string signature;  // Base64 Ed25519 signature over the executable's bytes
};

// Removes the downloaded file when it goes out of scope, unless it was kept (staged).
class TDownloadGuard {
 public:
  explicit TDownloadGuard(std::string path) : path_(std::move(path)) {}
  ~TDownloadGuard() {
    if (!kept_) tandaro::paths::RemoveFile(path_);
  }
  TDownloadGuard(const TDownloadGuard&) = delete;
  TDownloadGuard& operator=(const TDownloadGuard&) = delete;
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

// Fetches the offered executable into the destination (any earlier file of that name removed
// first) and says whether its bytes match the digest and carry the signature under the trusted
// key. An offer without a digest or a signature, or a build that trusts no key, can never pass,
// so nothing is fetched for it.
bool FetchVerified(const TOffer& offer, const std::string& destination) {
  tandaro::paths::RemoveFile(destination);
  const std::string trustedKey = updates::UpdatePublicKey();
  if (offer.sha256.empty() || offer.signature.empty() || trustedKey.empty()) return false;
  if (!DownloadFile(offer.url, destination)) return false;
  // Both checks read the same bytes, so what was verified is what gets staged.
  const auto bytes = tandaro::paths::ReadWholeFile(destination);
  return bytes && Sha256Hex(*bytes) == offer.sha256 &&
         updates::SignatureMatches(trustedKey, *bytes, offer.signature);
}

// The steps after the manifest arrived: record what it names, and when it offers a newer
// version, download, verify and stage it and tell the user. Throws on unexpected failures.
void StageOffer(TOrvaneManager& manager, const std::string& answer) {
  using tandaro::http::TextMember;
  const TJson manifest = tandaro::http::ParseOutsideJson<TJson>(answer);
  if (!manifest.is_object()) return;  // the status stays "checking"

  const std::string latest = Trim(TextMember(manifest, "latest_version", kAppVersion));
  // The version becomes part of a file name: one that could be a path is not taken.
  if (!updates::IsPlainVersion(latest)) {
    SetStatus(manager, kUpToDate);
    return;
  }
  {
    auto held = manager.Lock();
    TOrvaneState& state = manager.State(held);
    state.latestVersion = latest;
    state.releaseNotes = TextMember(manifest, "release_notes");
  }
  if (updates::CompareVersions(latest, kAppVersion) <= 0) {
    SetStatus(manager, kUpToDate);
    return;
  }

  const TOffer offer{Trim(TextMember(manifest, "binary_update_url")),
                     tandaro::text::LowerAscii(Trim(TextMember(manifest, "binary_sha256"))),
                     Trim(TextMember(manifest, "binary_signature"))};
  if (offer.url.empty()) return;  // the status stays "checking"

  SetStatus(manager, kDownloading);
  const std::string updatesDir = manager.AppDir() + "updates/";
  const std::string download = updatesDir + manager.AppSlug() + "_" + latest + "_" +
                               PlatformName() + ".bin";
  TDownloadGuard guard(download);
  if (!FetchVerified(offer, download)) {
    SetStatus(manager, kUpToDate);
    return;
  }
  {
    auto held = manager.Lock();
    TOrvaneState& state = manager.State(held);
    state.pendingUpdateScript = updates::WriteApplyScript(updatesDir, download);
    state.updateStatus = kReadyToRestart;
  }
  guard.Keep();
  manager.Notify(manager.AppName() + " Update Ready (v" + latest + ")",
                 "Verified update downloaded in background. Restart anytime to apply.", false,
                 "update");
}

}  // namespace

void TOrvaneManager::CheckForUpdate() {
  {
    TLock held = Lock();
    // A staged update waits for its restart: the manifest is not asked again meanwhile.
    if (state_.updateStatus == kReadyToRestart && !state_.pendingUpdateScript.empty()) return;
    state_.updateStatus = kChecking;
  }
  const HttpResult manifest = HttpJson("GET", addresses_.UpdateManifestUrl(), "");
  if (!manifest.ok) {
    TLock held = Lock();
    if (state_.updateStatus == kChecking) state_.updateStatus = kOffline;
    return;
  }
  try {
    StageOffer(*this, manifest.answer);
  } catch (const std::exception&) {
    SetStatus(*this, kUpToDate);
  }
}

void TOrvaneManager::RunPendingUpdate() {
  std::string script;
  {
    TLock held = Lock();
    script = std::exchange(state_.pendingUpdateScript, {});
  }
  StartPendingUpdate(script);
}

void TOrvaneManager::StartPendingUpdate(const std::string& script) {
  if (script.empty() || !tandaro::paths::FileExists(script)) return;
  startUpdate_({"/bin/sh", script});
}
