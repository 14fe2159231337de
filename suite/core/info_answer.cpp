// The information answer: who this application and machine are, the update status and the
// framework's settings and logs as the interface shows them.
#include "http/senders.h"
#include "suite/core/data_files.h"
#include "suite/core/identity.h"
#include "suite/core/uorvane.h"
#include "suite/messaging/integration_settings.h"

std::string TOrvaneManager::BuildInfoJson(const TCallerRights& may) {
  using namespace tandaro::suite;
  TOrderedJson info = TOrderedJson::object();
  // The lock is taken once and lent to the loads below as proof; the mutex is not re-entrant, so
  // nothing called from here may lock the manager again. Holding it to the end keeps the state and
  // the files in one answer consistent.
  TLock held = Lock();
  const TOrvaneState& state = State(held);
  info["ok"] = true;
  info["appSlug"] = appSlug_;
  info["appName"] = appName_;
  info["version"] = kAppVersion;
  info["platform"] = PlatformName();
  info["machineId"] = machineId_;
  // Port() is 0 until the server listens, so an answer built before that carries a URL ending in
  // ":0/".
  info["lanPhoneURL"] = "http://" + lanAddress_ + ":" + std::to_string(Port()) + "/";
  TOrderedJson update = TOrderedJson::object();
  update["status"] = state.updateStatus;
  update["currentVersion"] = kAppVersion;
  update["latestVersion"] = state.latestVersion;
  update["releaseNotes"] = state.releaseNotes;
  // Both must hold: starting the update clears the pending script, and a ready status with no
  // script left has nothing to start.
  update["readyToRestart"] =
      state.updateStatus == "ready_to_restart" && !state.pendingUpdateScript.empty();
  info["update"] = std::move(update);
  info["integrations"] = messaging::IntegrationSettingsForInterface(
      messaging::LoadIntegrationSettings(*this, held));
  info["businessProfile"] = LoadDataFile(*this, held, kBusinessFile, TOrderedJson::object());
  info["notifications"] = LoadDataFile(*this, held, kNotificationsFile, TOrderedJson::array());
  // With exceptions off, malformed text parses to a discarded value, which is not an object, so
  // "hardware" is left out and the rest still goes out.
  TOrderedJson hardware = TOrderedJson::parse(state.hardwareCache, nullptr, false);
  if (hardware.is_object()) info["hardware"] = std::move(hardware);
  // The texts sent and the tickets name members and their phones: for roles that may see them.
  info["smsLogs"] = may.messaging ? LoadDataFile(*this, held, kSmsLogFile, TOrderedJson::array())
                                  : TOrderedJson::array();
  info["tickets"] = may.messaging ? LoadDataFile(*this, held, kTicketsFile, TOrderedJson::array())
                                  : TOrderedJson::array();
  // Bytes that are not valid UTF-8 become the replacement character; the strict default would
  // throw and lose the whole answer.
  return info.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace);
}

void TOrvaneManager::HandleInfo(const THttpRequest& request, const TJson&,
                                THttpResponse& response) {
  tandaro::http::SendJson(BuildInfoJson(request.may), 200, response);
}
