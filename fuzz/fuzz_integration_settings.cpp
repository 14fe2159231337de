// Fuzzes saving the integration settings through the real route, from any stored file and with
// any request bodies, and what the interface is shown of them afterwards.
//
// Input format (seeds in corpus/fuzz_integration_settings/): blocks separated by a line "%%".
// The first is the text of data/orvane_integrations.json before the saves (none when empty);
// each further one, up to four, is the body of one POST /api/orvane/integrations.
//
// Checked after every save: it answers 200 with "ok" true. What is loaded back is exactly the
// settings before the save with the body's changes applied. On disk every secret that is text
// is sealed, and every secret of a provider configuration the save replaced is text. The four named secrets follow the rules: text that is not blank replaces the stored
// secret (trimmed), blank text keeps it, the clear flag removes it. What the interface is shown
// states each named secret only as its "configured" flag and its mask, and shows no stored
// secret of more than 8 characters that the same answer without any secret would not show too.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_util.h"
#include "fuzz/fuzz_support.h"
#include "http/json_envelope.h"
#include "http/request_members.h"
#include "platform/paths.h"
#include "platform/secret_protection.h"
#include "suite/core/data_files.h"
#include "suite/core/helpers.h"
#include "suite/messaging/integration_settings.h"

using tandaro::fuzz::Check;
using tandaro::suite::TOrderedJson;
namespace messaging = tandaro::suite::messaging;

namespace {

constexpr std::string_view kSeparator = "\n%%\n";
constexpr size_t kMaxSaves = 4;

// A named secret: its member, its clear flag ("" for none) and the members that show it.
struct TSecret {
  const char* name;
  const char* clearFlag;
  const char* configured;
  const char* mask;  // "" when only the flag is shown
};
constexpr TSecret kSecrets[] = {
    {"paystackSecretKey", "clearPaystackSecret", "paystackSecretConfigured", "paystackSecretMask"},
    {"paypalClientSecret", "clearPaypalSecret", "paypalSecretConfigured", "paypalSecretMask"},
    {"mspaceApiKey", "clearMspaceApiKey", "mspaceApiKeyConfigured", "mspaceApiKeyMask"},
    {"syncPasskey", "", "syncPasskeyConfigured", ""}};
constexpr const char* kConfigs[] = {"smsProviderConfig", "emailProviderConfig", "waProviderConfig"};
constexpr const char* kConfigSecrets[] = {"apiKey", "apiSecret", "authToken", "accessToken"};

TJson BodyOf(const std::string& text) {
  try {
    if (auto object = tandaro::http::ParseJsonObject(text)) return *object;
  } catch (const TJson::exception&) {
  }
  return TJson::object();
}

TOrderedJson Loaded() {
  TOrvaneManager& manager = tandaro::fuzz::Manager();
  TOrvaneManager::TLock held = manager.Lock();
  return messaging::LoadIntegrationSettings(manager, held);
}

// Every stored secret text, the provider configurations' included.
std::vector<std::string> StoredSecrets(const TOrderedJson& settings) {
  std::vector<std::string> secrets;
  for (const TSecret& secret : kSecrets)
    secrets.push_back(messaging::SettingText(settings, secret.name));
  for (const char* config : kConfigs) {
    if (!settings.contains(config) || !settings[config].is_object()) continue;
    for (const char* member : kConfigSecrets)
      secrets.push_back(messaging::SettingText(settings[config], member));
  }
  return secrets;
}

void CheckSealedOnDisk(const std::string& path, const TJson& body) {
  const auto text = tandaro::paths::ReadWholeFile(path);
  Check(text.has_value(), "the settings file is missing after a save");
  const TOrderedJson stored = TOrderedJson::parse(*text, nullptr, false);
  Check(stored.is_object(), "the settings file is not an object", *text);
  for (const std::string& secret : StoredSecrets(stored))
    Check(secret.empty() || tandaro::secrets::IsProtected(secret), "a secret stored in clear",
          secret);
  for (const char* config : kConfigs) {  // the ones this save replaced
    if (!body.contains(config) || !body[config].is_object()) continue;
    Check(stored.contains(config) && stored[config].is_object(), "a configuration was not saved",
          *text);
    for (const char* member : kConfigSecrets)
      Check(!stored[config].contains(member) || stored[config][member].is_string(),
            "a secret of another kind stored as it came", *text);
  }
}

void CheckNamedSecrets(const TOrderedJson& before, const TJson& body, const TOrderedJson& after) {
  for (const TSecret& secret : kSecrets) {
    std::string expected = messaging::SettingText(before, secret.name);
    const std::string sent = tandaro::text::Trim(tandaro::http::TextMember(body, secret.name));
    if (!sent.empty()) expected = sent;
    if (*secret.clearFlag && tandaro::http::BoolMember(body, secret.clearFlag, false))
      expected = "";
    Check(messaging::SettingText(after, secret.name) == expected,
          std::string("the secret reads back otherwise: ") + secret.name, body.dump());
  }
}

void CheckShown(const TOrderedJson& settings) {
  const TOrderedJson shown = messaging::IntegrationSettingsForInterface(settings);
  for (const TSecret& secret : kSecrets) {
    const std::string plain = messaging::SettingText(settings, secret.name);
    Check(shown[secret.configured] == !plain.empty(), "a configured flag is wrong", secret.name);
    if (*secret.mask)
      Check(shown[secret.mask] == tandaro::suite::MaskSecret(plain), "a mask is wrong",
            secret.name);
  }
  TOrderedJson withoutSecrets = settings;
  for (const TSecret& secret : kSecrets) withoutSecrets.erase(secret.name);
  for (const char* config : kConfigs) {
    if (!withoutSecrets.contains(config) || !withoutSecrets[config].is_object()) continue;
    for (const char* member : kConfigSecrets) withoutSecrets[config].erase(member);
  }
  const auto dump = [](const TOrderedJson& value) {
    return value.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace);
  };
  const std::string text = dump(shown);
  const std::string innocent = dump(messaging::IntegrationSettingsForInterface(withoutSecrets));
  for (const std::string& secret : StoredSecrets(settings)) {
    if (tandaro::fuzz::Chars(secret) <= 8) continue;
    Check(text.find(secret) == std::string::npos || innocent.find(secret) != std::string::npos,
          "a secret is shown in clear", secret);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TOrvaneManager& manager = tandaro::fuzz::Manager();
  const std::string path = manager.DataDir() + tandaro::suite::kIntegrationsFile;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const size_t first = rest.find(kSeparator);
  const std::string stored(rest.substr(0, first));
  rest = first == std::string_view::npos ? "" : rest.substr(first + kSeparator.size());
  if (stored.empty()) {
    std::remove(path.c_str());
  } else {
    Check(tandaro::paths::WriteFileAtomically(path, stored), "cannot write the settings file");
  }

  for (size_t n = 0; n < kMaxSaves && !rest.empty(); ++n) {
    const size_t sep = rest.find(kSeparator);
    THttpRequest request;
    request.fromLoopback = true;
    request.method = "POST";
    request.path = "/api/orvane/integrations";
    request.body = std::string(rest.substr(0, sep));
    rest = sep == std::string_view::npos ? "" : rest.substr(sep + kSeparator.size());

    const TOrderedJson before = Loaded();
    THttpResponse response;
    Check(manager.Dispatch(request, response), "the save was not answered", request.body);
    const TJson answer = TJson::parse(response.body, nullptr, false);
    if (tandaro::http::NestedDeeperThan(request.body, tandaro::http::kMaxJsonDepth)) {
      Check(response.status == 400 && Loaded() == before,
            "a body nested too deeply was not refused whole", response.body);
      continue;
    }
    const TJson body = BodyOf(request.body);
    TOrderedJson expected = before;
    messaging::ApplyIntegrationChanges(expected, body);
    Check(response.status == 200 && answer.is_object() && answer.value("ok", false) == true,
          "the save did not succeed", response.body);
    CheckSealedOnDisk(path, body);
    const TOrderedJson after = Loaded();
    Check(after == expected, "what was saved does not read back", request.body);
    CheckNamedSecrets(before, body, after);
    CheckShown(after);
  }
  return 0;
}
