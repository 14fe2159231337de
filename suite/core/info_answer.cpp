// The information answer: who this application and machine are, the update status and the
// framework's settings and logs as the interface shows them.
#include "http/senders.h"
#include "suite/core/data_files.h"
#include "suite/core/identity.h"
#include "suite/core/uorvane.h"

namespace {

using tandaro::suite::TOrderedJson;

// The integration settings as the interface sees them, secrets reduced to a "configured" flag
// and a mask. Until the integration settings can be saved these are their defaults, so every
// secret is unset.
TOrderedJson IntegrationSettingsForInterface(const TServiceAddresses& addresses) {
  TOrderedJson out = TOrderedJson::object();
  out["paystackPublicKey"] = "";
  out["paystackSecretConfigured"] = false;
  out["paystackSecretMask"] = "";
  out["paystackCurrency"] = "KES";
  out["paypalClientId"] = "";
  out["paypalSecretConfigured"] = false;
  out["paypalSecretMask"] = "";
  out["paypalMode"] = "live";
  out["mspaceEndpoint"] = addresses.MspaceEndpoint("");
  out["mspaceApiKeyConfigured"] = false;
  out["mspaceApiKeyMask"] = "";
  out["mspaceUsername"] = "";
  out["mspaceSenderId"] = "";
  out["mspaceMethod"] = "POST_JSON";
  out["smsProvider"] = "mspace";
  out["smsProviderConfig"] = TOrderedJson::object();
  out["emailProvider"] = "resend";
  out["emailProviderConfig"] = TOrderedJson::object();
  out["waProvider"] = "direct_wa";
  out["waProviderConfig"] = TOrderedJson::object();
  out["defaultSmsChannel"] = "mspace";
  out["defaultPrinter"] = "";
  out["modemPort"] = "";
  out["modemImei"] = "";
  out["modemModel"] = "";
  out["simNetwork"] = "";
  out["syncRoomCode"] = "";
  out["syncPasskeyConfigured"] = false;
  out["cloudSyncEnabled"] = false;
  out["lastCloudSyncAt"] = "";
  out["notificationsEnabled"] = true;
  return out;
}

}  // namespace

std::string TOrvaneManager::BuildInfoJson() {
  using namespace tandaro::suite;
  TOrderedJson info = TOrderedJson::object();
  TLock held = Lock();
  const TOrvaneState& state = State(held);
  info["ok"] = true;
  info["appSlug"] = appSlug_;
  info["appName"] = appName_;
  info["version"] = kAppVersion;
  info["platform"] = PlatformName();
  info["machineId"] = machineId_;
  info["lanPhoneURL"] = "http://" + lanAddress_ + ":" + std::to_string(Port()) + "/";
  TOrderedJson update = TOrderedJson::object();
  update["status"] = state.updateStatus;
  update["currentVersion"] = kAppVersion;
  update["latestVersion"] = state.latestVersion;
  update["releaseNotes"] = state.releaseNotes;
  update["readyToRestart"] =
      state.updateStatus == "ready_to_restart" && !state.pendingUpdateScript.empty();
  info["update"] = std::move(update);
  info["integrations"] = IntegrationSettingsForInterface(addresses_);
  info["businessProfile"] = LoadDataFile(*this, held, kBusinessFile, TOrderedJson::object());
  info["notifications"] = LoadDataFile(*this, held, kNotificationsFile, TOrderedJson::array());
  TOrderedJson hardware = TOrderedJson::parse(state.hardwareCache, nullptr, false);
  if (hardware.is_object()) info["hardware"] = std::move(hardware);
  info["smsLogs"] = LoadDataFile(*this, held, kSmsLogFile, TOrderedJson::array());
  info["tickets"] = LoadDataFile(*this, held, kTicketsFile, TOrderedJson::array());
  return info.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace);
}

void TOrvaneManager::HandleInfo(const THttpRequest&, const TJson&, THttpResponse& response) {
  tandaro::http::SendJson(BuildInfoJson(), 200, response);
}
