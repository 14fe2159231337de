/*
 * Holds the path of the integration settings from disk to memory and back. Loading opens the
 * secrets and saving seals them, so the code in between works on plain text. A save request is
 * loaded, changed and written under one manager lock. What the interface sees is built separately,
 * member by member, so a new setting stays out of it until it is listed there. A new secret
 * therefore touches several places: the name tables below, the change rules and the interface
 * view.
 */
#include "suite/messaging/integration_settings.h"

#include <array>
#include <functional>

#include "base/text_util.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "platform/secret_protection.h"
#include "suite/core/helpers.h"

namespace tandaro::suite::messaging {
namespace {

using tandaro::text::LowerAscii;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

// These names drive both opening and sealing. A top-level secret left out of this list would be
// written to disk as plain text.
constexpr std::array<const char*, 4> kSecretMembers = {"paystackSecretKey", "paypalClientSecret",
                                                       "mspaceApiKey", "syncPasskey"};
constexpr std::array<const char*, 3> kProviderConfigs = {"smsProviderConfig", "emailProviderConfig",
                                                         "waProviderConfig"};
// The members of a provider configuration that hold a secret, whichever provider it is for.
constexpr std::array<const char*, 4> kConfigSecretMembers = {"apiKey", "apiSecret", "authToken",
                                                             "accessToken"};

// The service choices (smsProvider, emailProvider, waProvider) and their configurations have no
// entry here, so readers must bring their own fallback for them, as
// IntegrationSettingsForInterface does.
TOrderedJson DefaultSettings() {
  return TOrderedJson{{"paystackPublicKey", ""},
                      {"paystackSecretKey", ""},
                      {"paystackCurrency", "KES"},
                      {"paypalClientId", ""},
                      {"paypalClientSecret", ""},
                      {"paypalMode", "live"},
                      {"mspaceEndpoint", kDefaultMspaceEndpoint},
                      {"mspaceApiKey", ""},
                      {"mspaceUsername", ""},
                      {"mspaceSenderId", ""},
                      {"mspaceMethod", "POST_JSON"},
                      {"defaultSmsChannel", "mspace"},
                      {"defaultPrinter", ""},
                      {"modemPort", ""},
                      {"modemImei", ""},
                      {"modemModel", ""},
                      {"simNetwork", ""},
                      {"syncRoomCode", ""},
                      {"syncPasskey", ""},
                      {"cloudSyncEnabled", false},
                      {"lastCloudSyncAt", ""},
                      {"notificationsEnabled", true}};
}

// The match is exact and case-sensitive. A new provider's secret needs its member name in
// kConfigSecretMembers, or it is neither sealed on save nor masked for the interface.
bool IsConfigSecret(const std::string& member) {
  for (const char* name : kConfigSecretMembers)
    if (member == name) return true;
  return false;
}

// Applies `transform` to every secret string of the settings, provider configurations included.
void ForEachSecret(TOrderedJson& settings,
                   const std::function<std::string(const std::string&)>& transform) {
  for (const char* name : kSecretMembers) {
    auto found = settings.find(name);
    // A missing member is not created, and one that is not text is left as it is.
    if (found != settings.end() && found->is_string())
      *found = transform(found->get<std::string>());
  }
  for (const char* config : kProviderConfigs) {
    auto found = settings.find(config);
    if (found == settings.end() || !found->is_object()) continue;
    // Only the direct members of a configuration are visited, so a secret inside a nested object
    // would not be reached.
    for (auto& [member, value] : found->items())
      if (IsConfigSecret(member) && value.is_string()) value = transform(value.get<std::string>());
  }
}

// The result of Unprotect decides: when it fails, whatever it left in `plain` is dropped and the
// secret reads as empty, which callers treat as not configured.
std::string Opened(const std::string& stored) {
  std::string plain;
  return tandaro::secrets::Unprotect(stored, plain) ? plain : std::string();
}

// A provider configuration from a save request: it replaces the stored one, but a secret that
// arrives empty or as the mask of the stored value keeps the stored value. A secret is text
// (the only kind that is sealed): one of another kind counts as empty.
TOrderedJson MergedConfig(const TOrderedJson& stored, const TJson& incoming) {
  // Starting from an empty object drops stored members the request does not send. With {apiKey:
  // "k1", username: "u"} stored and {apiKey: ""} sent, the result is {apiKey: "k1"}. A secret is
  // kept only if its member is present in the request.
  TOrderedJson merged = TOrderedJson::object();
  for (const auto& [member, value] : incoming.items()) {
    merged[member] = value;
    if (!IsConfigSecret(member)) continue;
    if (!value.is_string()) merged[member] = "";
    if (!stored.is_object()) continue;
    const std::string kept = SettingText(stored, member.c_str());
    // Trimming serves the comparison only. A new secret is stored as it was sent, and SettingText
    // trims it when it is read.
    const std::string sent = value.is_string() ? Trim(value.get<std::string>()) : "";
    // The interface is given masks, so a form sent back unchanged returns the mask; storing that
    // would destroy the real secret. With nothing stored, the sent value stands.
    if (!kept.empty() && (sent.empty() || sent == MaskSecret(kept))) merged[member] = kept;
  }
  return merged;
}

// Masks a copy, so the caller's settings keep their plain secrets. A missing or malformed
// configuration is shown as an empty object.
TOrderedJson MaskedConfig(const TOrderedJson& settings, const char* name) {
  const auto found = settings.find(name);
  if (found == settings.end() || !found->is_object()) return TOrderedJson::object();
  TOrderedJson shown = *found;
  for (auto& [member, value] : shown.items())
    if (IsConfigSecret(member))
      value = MaskSecret(value.is_string() ? value.get<std::string>() : "");
  return shown;
}

}  // namespace

// The fallback does not replace blank text: a stored "  " comes back as "".
std::string SettingText(const TOrderedJson& settings, const char* name,
                        const std::string& fallback) {
  const auto found = settings.find(name);
  if (found == settings.end() || !found->is_string()) return fallback;
  return Trim(found->get<std::string>());
}

// Nothing is converted: a stored "true" or 1 yields the fallback.
bool SettingFlag(const TOrderedJson& settings, const char* name, bool fallback) {
  const auto found = settings.find(name);
  return found != settings.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

TOrderedJson LoadIntegrationSettings(const TOrvaneManager& manager,
                                     const TOrvaneManager::TLock& held) {
  TOrderedJson settings = LoadDataFile(manager, held, kIntegrationsFile, DefaultSettings());
  ForEachSecret(settings, Opened);
  return settings;
}

// The settings are taken by value because sealing rewrites them in place; a caller that passes a
// copy keeps its plain secrets.
void SaveIntegrationSettings(const TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                             TOrderedJson settings) {
  ForEachSecret(settings,
                [](const std::string& plain) { return tandaro::secrets::Protect(plain); });
  SaveDataFile(manager, held, kIntegrationsFile, settings);
}

// Each lambda is the rule for one kind of member, and the list after them assigns a rule to each
// setting. Members not listed are ignored, so a request cannot set lastCloudSyncAt here.
void ApplyIntegrationChanges(TOrderedJson& settings, const TJson& body) {
  const auto text = [&](const char* name) { return Trim(tandaro::http::TextMember(body, name)); };
  const auto trimmed = [&](const char* name) {
    if (body.contains(name)) settings[name] = text(name);
  };
  // A secret sent empty keeps the stored one; its clear flag set to true removes it.
  const auto secret = [&](const char* name, const char* clearFlag) {
    if (!text(name).empty()) settings[name] = text(name);
    if (!clearFlag) return;
    const auto clear = body.find(clearFlag);
    // This runs after the new value is stored, so a request with both a new secret and its clear
    // flag ends with the secret removed. Only a boolean true clears.
    if (clear != body.end() && clear->is_boolean() && clear->get<bool>()) settings[name] = "";
  };
  // A member that is not text stores its default.
  const auto cased = [&](const char* name, const char* fallback, bool upper) {
    // Text is stored even when empty; the fallback is only for other types. For paystackCurrency,
    // " kes " becomes "KES" and 5 becomes "KES".
    if (!body.contains(name)) return;
    const auto& value = body[name];
    if (!value.is_string()) {
      settings[name] = fallback;
    } else {
      settings[name] = upper ? UpperAscii(text(name)) : LowerAscii(text(name));
    }
  };
  const auto config = [&](const char* name) {
    const auto found = body.find(name);
    if (found == body.end() || !found->is_object()) return;
    // With nothing stored yet, value() gives null, and MergedConfig then has no old secrets to
    // keep.
    settings[name] = MergedConfig(settings.value(name, TOrderedJson()), *found);
  };
  const auto flag = [&](const char* name, bool fallback) {
    if (!body.contains(name)) return;
    settings[name] = body[name].is_boolean() ? body[name].get<bool>() : fallback;
  };

  trimmed("paystackPublicKey");
  secret("paystackSecretKey", "clearPaystackSecret");
  cased("paystackCurrency", "KES", true);
  trimmed("paypalClientId");
  secret("paypalClientSecret", "clearPaypalSecret");
  cased("paypalMode", "live", false);
  if (body.contains("mspaceEndpoint")) {
    const std::string endpoint = text("mspaceEndpoint");
    // A blank endpoint restores the default instead of being stored as empty.
    settings["mspaceEndpoint"] = endpoint.empty() ? kDefaultMspaceEndpoint : endpoint;
  }
  secret("mspaceApiKey", "clearMspaceApiKey");
  trimmed("mspaceUsername");
  trimmed("mspaceSenderId");
  cased("mspaceMethod", "POST_JSON", true);
  cased("smsProvider", "mspace", false);
  config("smsProviderConfig");
  cased("emailProvider", "resend", false);
  config("emailProviderConfig");
  cased("waProvider", "direct_wa", false);
  config("waProviderConfig");
  cased("defaultSmsChannel", "mspace", false);
  trimmed("defaultPrinter");
  trimmed("modemPort");
  // Separators are dropped: "35-12 34" is stored as "351234".
  if (body.contains("modemImei")) settings["modemImei"] = DigitsOnly(text("modemImei"));
  trimmed("modemModel");
  trimmed("simNetwork");
  cased("syncRoomCode", "", true);
  // Without a clear flag, the passkey can be replaced here but not removed.
  secret("syncPasskey", nullptr);
  flag("cloudSyncEnabled", false);
  flag("notificationsEnabled", true);
}

// Expects settings whose secrets are already opened, since the masks and "configured" flags are
// worked out from the plain text. The fallbacks match those in ApplyIntegrationChanges and should
// change together with them.
TOrderedJson IntegrationSettingsForInterface(const TOrderedJson& settings) {
  const auto text = [&](const char* name, const char* fallback = "") {
    return SettingText(settings, name, fallback);
  };
  const auto secretShown = [&](TOrderedJson& out, const char* name, const char* configured,
                               const char* mask) {
    out[configured] = !text(name).empty();
    // syncPasskey passes no mask name, so only its flag is shown.
    if (mask) out[mask] = MaskSecret(text(name));
  };
  TOrderedJson out = TOrderedJson::object();
  out["paystackPublicKey"] = text("paystackPublicKey");
  secretShown(out, "paystackSecretKey", "paystackSecretConfigured", "paystackSecretMask");
  out["paystackCurrency"] = text("paystackCurrency", "KES");
  out["paypalClientId"] = text("paypalClientId");
  secretShown(out, "paypalClientSecret", "paypalSecretConfigured", "paypalSecretMask");
  out["paypalMode"] = text("paypalMode", "live");
  out["mspaceEndpoint"] = text("mspaceEndpoint", kDefaultMspaceEndpoint);
  secretShown(out, "mspaceApiKey", "mspaceApiKeyConfigured", "mspaceApiKeyMask");
  out["mspaceUsername"] = text("mspaceUsername");
  out["mspaceSenderId"] = text("mspaceSenderId");
  out["mspaceMethod"] = text("mspaceMethod", "POST_JSON");
  out["smsProvider"] = text("smsProvider", "mspace");
  out["smsProviderConfig"] = MaskedConfig(settings, "smsProviderConfig");
  out["emailProvider"] = text("emailProvider", "resend");
  out["emailProviderConfig"] = MaskedConfig(settings, "emailProviderConfig");
  out["waProvider"] = text("waProvider", "direct_wa");
  out["waProviderConfig"] = MaskedConfig(settings, "waProviderConfig");
  out["defaultSmsChannel"] = text("defaultSmsChannel", "mspace");
  out["defaultPrinter"] = text("defaultPrinter");
  out["modemPort"] = text("modemPort");
  out["modemImei"] = text("modemImei");
  out["modemModel"] = text("modemModel");
  out["simNetwork"] = text("simNetwork");
  out["syncRoomCode"] = text("syncRoomCode");
  secretShown(out, "syncPasskey", "syncPasskeyConfigured", nullptr);
  out["cloudSyncEnabled"] = SettingFlag(settings, "cloudSyncEnabled", false);
  out["lastCloudSyncAt"] = text("lastCloudSyncAt");
  out["notificationsEnabled"] = SettingFlag(settings, "notificationsEnabled", true);
  return out;
}

}  // namespace tandaro::suite::messaging

void TOrvaneManager::HandleIntegrations(const THttpRequest&, const TJson& body,
                                        THttpResponse& response) {
  using namespace tandaro::suite::messaging;
  {
    // The lock covers load, change and save, so no other holder of it can write the file in
    // between. It is released before the answer is sent, and a save that throws never reaches the
    // success message.
    TLock held = Lock();
    tandaro::suite::TOrderedJson settings = LoadIntegrationSettings(*this, held);
    ApplyIntegrationChanges(settings, body);
    SaveIntegrationSettings(*this, held, std::move(settings));
  }
  tandaro::http::SendJson(
      "{\"ok\":true,\"message\":\"Saved Paystack, MSpace Bulk SMS & Hardware preferences.\"}", 200,
      response);
}
