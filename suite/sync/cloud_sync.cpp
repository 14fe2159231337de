// Team cloud sync: this ledger's state pushed to the team's room on the maker service under the
// sync code and password; the actions the team's devices queued there come back with the answer,
// are replayed here without a session (as an anonymous local request) and the refreshed state is
// pushed once more. Settings are read and written under the manager lock, which is never held
// while the network is out.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "base/text_util.h"
#include "http/json_envelope.h"
#include "platform/clock.h"
#include "suite/core/http_client.h"
#include "suite/messaging/integration_settings.h"
#include "suite/sync/local_state.h"
#include "suite/sync/sync_actions.h"

namespace {

using tandaro::suite::TOrderedJson;
using tandaro::suite::messaging::SettingFlag;
using tandaro::suite::messaging::SettingText;

constexpr size_t kMinimumLength = 4;

constexpr const char* kTooShort =
    "{\"ok\":false,\"error\":\"Enter your Team Sync Code and Team Sync Password (at least 4 "
    "characters each) first.\"}";
constexpr const char* kNoLocalState =
    "{\"ok\":false,\"error\":\"Could not read local application state for cloud sync.\"}";
constexpr const char* kUnreachable =
    "{\"ok\":false,\"error\":\"Could not connect to Orvane Cloud Sync. Please check your internet "
    "connection.\"}";
constexpr const char* kNotCompleted =
    "{\"ok\":false,\"error\":\"Could not complete Cloud Sync right now. Please try again.\"}";

// Characters, not bytes, of UTF-8 text.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

struct TSyncCredentials {
  std::string roomCode;  // trimmed, upper-cased
  std::string passkey;   // trimmed

  bool Usable() const {
    return CharacterCount(roomCode) >= kMinimumLength && CharacterCount(passkey) >= kMinimumLength;
  }
};

// The given code and password, each falling back to the stored one when it is empty.
TSyncCredentials ChosenCredentials(const TOrderedJson& settings, const std::string& roomCode,
                                   const std::string& passkey) {
  const std::string code = tandaro::text::Trim(roomCode);
  const std::string key = tandaro::text::Trim(passkey);
  return {tandaro::text::UpperAscii(code.empty() ? SettingText(settings, "syncRoomCode") : code),
          key.empty() ? SettingText(settings, "syncPasskey") : key};
}

// One push of the state to the team's room; consumeQueue asks for the queued actions.
tandaro::suite::HttpResult Push(const TOrvaneManager& manager, const TSyncCredentials& sync,
                                bool consumeQueue, const TOrderedJson& state) {
  const TOrderedJson push = {{"room_code", sync.roomCode},
                             {"passkey", sync.passkey},
                             {"machine_id", manager.MachineId()},
                             {"consume_queue", consumeQueue},
                             {"state", state}};
  return tandaro::suite::HttpRequest("POST", manager.Addresses().CloudPushUrl(), push.dump(),
                                     "application/json", "application/json");
}

}  // namespace

TOrvaneManager::TJsonAnswer TOrvaneManager::CloudSyncNow(const std::string& roomCode,
                                                         const std::string& passkey) {
  using namespace tandaro::suite;
  TSyncCredentials sync;
  {
    TLock held = Lock();
    sync = ChosenCredentials(messaging::LoadIntegrationSettings(*this, held), roomCode, passkey);
  }
  if (!sync.Usable()) return {422, kTooShort};

  const auto state = sync::FetchLocalState(Port());
  if (!state) return {500, kNoLocalState};
  const HttpResult pushed = Push(*this, sync, true, *state);
  if (!pushed.ok) return {502, kUnreachable};

  try {
    const TJson answer = tandaro::http::ParseOutsideJson<TJson>(pushed.answer);
    if (!answer.is_object()) return {502, kNotCompleted};
    if (answer.value("ok", TJson()) != true)
      return {pushed.status >= 400 ? static_cast<int>(pushed.status) : 422, pushed.answer};

    // Queued actions come from devices the cloud vouches for, not from a session here.
    const int applied = sync::ApplySyncActions(answer.value("queued_actions", TJson()), Port(), "");
    if (applied > 0) {
      if (const auto refreshed = sync::FetchLocalState(Port()))
        Push(*this, sync, false, *refreshed);
    }

    // One moment for the stored time and the answer's time of day ("hh:nn:ss", its tail).
    const std::string syncedAt = tandaro::clock::NowText("%Y-%m-%d %H:%M:%S");
    {
      TLock held = Lock();
      TOrderedJson settings = messaging::LoadIntegrationSettings(*this, held);
      settings["syncRoomCode"] = sync.roomCode;
      if (!tandaro::text::Trim(passkey).empty()) settings["syncPasskey"] = sync.passkey;
      settings["lastCloudSyncAt"] = syncedAt;
      messaging::SaveIntegrationSettings(*this, held, std::move(settings));
    }
    const TOrderedJson done = {{"ok", true},
                               {"roomCode", sync.roomCode},
                               {"appliedMobileActions", applied},
                               {"syncedAt", syncedAt.substr(11)},
                               {"message", "Cloud Sync completed (" + std::to_string(applied) +
                                               " mobile action(s) merged)."}};
    return {200, done.dump()};
  } catch (const std::exception&) {
    return {502, kNotCompleted};
  }
}

void TOrvaneManager::PushTeamSyncIfEnabled() {
  bool due = false;
  {
    TLock held = Lock();
    const TOrderedJson settings = tandaro::suite::messaging::LoadIntegrationSettings(*this, held);
    due = SettingFlag(settings, "cloudSyncEnabled", false) &&
          ChosenCredentials(settings, "", "").Usable();
  }
  if (due) CloudSyncNow("", "");
}
