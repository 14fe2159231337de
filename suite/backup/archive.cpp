#include "suite/backup/archive.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "base/base64.h"
#include "base/text_util.h"
#include "platform/paths.h"
#include "suite/backup/backup_crypto.h"
#include "suite/core/digest.h"
#include "suite/core/identity.h"

namespace tandaro::suite::backup {
namespace {

constexpr size_t kSaltHexLength = 32;
constexpr const char* kConfigFile = "orvane_backup_config.json";
constexpr const char* kNotificationLog = "orvane_notifications.json";

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A JSON string literal for the text.
std::string Literal(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The entry's name as it may be written into the data folder: the last path component of the
// trimmed name; "" for an unusable entry. A NUL is no part of a file name: the file system would
// cut the name there and write the entry under another one.
std::string UsableName(const nlohmann::json& entry) {
  if (!entry.is_object()) return {};
  const auto found = entry.find("name");
  if (found == entry.end() || !found->is_string()) return {};
  const std::string raw = found->get<std::string>();
  if (raw.find("..") != std::string::npos || raw.find('\0') != std::string::npos) return {};
  const std::string trimmed = tandaro::text::Trim(raw);
  const size_t slash = trimmed.find_last_of("/\\");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Where each file's Base64 text lies in the manifest's text, and the manifest without them,
// each replaced by a mark and its index, so the parser never holds the payloads a second time.
// Base64 holds no quote or backslash, so a payload ends at the next quote; one whose text holds
// a backslash (a JSON escape such as "\/") stays for the parser to read, as does a manifest
// written otherwise. The mark is fresh for every manifest, so no text an archive holds can pass
// for a payload taken out.
struct TPayloads {
  std::string manifest;
  std::string mark;
  std::vector<std::string_view> texts;  // views into the manifest's original text
};
TPayloads TakePayloads(const std::string& text) {
  static const std::string key = "\"dataBase64\":\"";
  TPayloads taken;
  taken.mark = "#" + HexEncode(RandomBytes(16)) + ":";
  size_t from = 0;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const size_t start = at + key.size();
    const size_t end = text.find('"', start);
    if (end == std::string::npos) break;
    const std::string_view payload(text.data() + start, end - start);
    if (payload.find('\\') != std::string_view::npos) continue;
    taken.manifest.append(text, from, start - from);
    taken.manifest += taken.mark + std::to_string(taken.texts.size());
    taken.texts.push_back(payload);
    from = end;
  }
  taken.manifest.append(text, from, std::string::npos);
  return taken;
}

// An entry's Base64 text: taken out before parsing (its mark), or as the manifest has it.
std::string_view PayloadOf(const nlohmann::json& entry, const TPayloads& payloads) {
  const auto found = entry.find("dataBase64");
  if (found == entry.end() || !found->is_string()) return {};
  const std::string& value = found->get_ref<const std::string&>();
  if (value.compare(0, payloads.mark.size(), payloads.mark) != 0) return value;
  size_t index = 0;
  const char* digits = value.data() + payloads.mark.size();
  const auto [stop, error] = std::from_chars(digits, value.data() + value.size(), index);
  if (error != std::errc() || stop != value.data() + value.size() || index >= payloads.texts.size())
    return value;
  return payloads.texts[index];
}

std::string TextOf(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string SealArchive(std::string text, const std::string& passphrase) {
  const std::string salt = RandomBytes(16);
  const std::string iv = RandomBytes(16);
  const TBackupKeys keys = DeriveBackupKeys(passphrase, salt);
  KeystreamXorInPlace(keys.encryption, iv, text);
  std::string sealed(kArchiveTag);
  sealed += HexEncode(salt) + "|" + HexEncode(iv) + "|" + ArchiveMac(keys.mac, salt, iv, text) + "|";
  sealed.reserve(sealed.size() + 4 * ((text.size() + 2) / 3));
  Base64Append(text, sealed);
  return sealed;
}

bool OpenArchive(std::string text, const std::string& passphrase, std::string& plain,
                 std::string& error) {
  plain.clear();
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  const std::string_view trimmed(text.data() + begin, end - begin);
  if (trimmed.substr(0, kArchiveTag.size()) != kArchiveTag) {
    error = "This file is not a valid Orvane backup copy.";
    return false;
  }
  const size_t first = trimmed.find('|', kArchiveTag.size());
  const size_t second = first == std::string::npos ? first : trimmed.find('|', first + 1);
  const size_t third = second == std::string::npos ? second : trimmed.find('|', second + 1);
  if (third == std::string::npos) {
    error = "This backup file appears incomplete.";
    return false;
  }
  const std::string_view saltText = trimmed.substr(kArchiveTag.size(), first - kArchiveTag.size());
  const std::string_view ivText = trimmed.substr(first + 1, second - first - 1);
  const std::string macText(trimmed.substr(second + 1, third - second - 1));
  std::string salt, iv;
  bool readable = saltText.size() == kSaltHexLength && ivText.size() == kSaltHexLength &&
                  macText.size() == kMacHexLength && HexDecode(saltText, salt) &&
                  HexDecode(ivText, iv);
  // The archive is the largest text the program holds: its Base64 part is decoded, decrypted
  // and handed on in its own buffer, never copied.
  if (readable) {
    text.resize(end);
    text.erase(0, begin + third + 1);
    readable = Base64DecodeInPlace(text);
  }
  if (!readable) {
    error = "This backup file appears damaged or incomplete.";
    return false;
  }
  const TBackupKeys keys = DeriveBackupKeys(passphrase, salt);
  if (!HexEqual(macText, ArchiveMac(keys.mac, salt, iv, text))) {
    error = "Incorrect backup password or damaged backup file.";
    return false;
  }
  KeystreamXorInPlace(keys.encryption, iv, text);
  plain = std::move(text);
  return true;
}

bool UnpackArchive(std::string archive, const std::string& passphrase,
                   const std::string& appSlug, TUnpackedArchive& unpacked, int& status,
                   std::string& error) {
  unpacked = {};
  std::string plain;
  const bool opened = OpenArchive(std::move(archive), passphrase, plain, error);
  if (!opened) {
    status = 403;
    return false;
  }
  status = 422;
  // The payloads stay where they lie in the decrypted text until each is decoded.
  TPayloads payloads = TakePayloads(plain);
  nlohmann::json manifest = nlohmann::json::parse(payloads.manifest, nullptr, false);
  payloads.manifest = {};
  if (!manifest.is_object()) {
    error = "This file is not a valid Orvane backup copy.";
    return false;
  }
  if (TextOf(manifest, "magic") != kManifestMagic) {
    error = "Unsupported backup archive version.";
    return false;
  }
  const std::string slug = tandaro::text::LowerAscii(tandaro::text::Trim(TextOf(manifest, "appSlug")));
  if (!slug.empty() && slug != appSlug) {
    error = "This backup belongs to '" + slug + "' and cannot be restored into '" + appSlug + "'.";
    return false;
  }
  const auto files = manifest.find("files");
  if (files == manifest.end() || !files->is_array()) {
    error = "Backup archive contains no restorable files.";
    return false;
  }
  TUnpackedArchive verified{slug, TextOf(manifest, "createdAt"), TextOf(manifest, "version"), {}};
  for (auto& entry : *files) {
    const std::string name = UsableName(entry);
    if (name.empty()) continue;
    TPackedFile file{name, tandaro::text::LowerAscii(tandaro::text::Trim(TextOf(entry, "kind"))), {}};
    if (!Base64Decode(PayloadOf(entry, payloads), file.bytes)) {
      error = "This backup file appears damaged (" + name + ").";
      return false;
    }
    const std::string sha = tandaro::text::LowerAscii(tandaro::text::Trim(TextOf(entry, "sha256")));
    if (!sha.empty() && sha != HexEncode(Sha256Bytes(file.bytes))) {
      error = "Backup file appears damaged or incomplete (" + name + ").";
      return false;
    }
    entry = nullptr;  // its Base64 text is no longer needed
    verified.files.push_back(std::move(file));
  }
  unpacked = std::move(verified);
  status = 200;
  return true;
}

std::string PackedKind(const std::string& fileName) {
  const std::string name = tandaro::text::LowerAscii(fileName);
  if (name == "." || name == ".." || name == kConfigFile || name == kNotificationLog) return {};
  for (const char* skipped : {"-wal", "-shm", "-journal", ".bak"})
    if (EndsWith(name, skipped)) return {};
  if (EndsWith(name, ".sqlite3") || EndsWith(name, ".db")) return "sqlite";
  if (EndsWith(name, ".json")) return "json";
  return {};
}

std::string BuildManifest(const std::string& dataDir, const std::string& appSlug,
                          const std::string& appName, const std::string& machineId,
                          const std::string& createdAt, const TSnapshot& snapshot,
                          int& packedCount) {
  packedCount = 0;
  // Written as text, so each file's Base64 is held once rather than again inside a JSON value.
  std::string text = "{\"magic\":" + Literal(kManifestMagic) + ",\"appSlug\":" + Literal(appSlug) +
                     ",\"appName\":" + Literal(appName) + ",\"version\":" + Literal(kAppVersion) +
                     ",\"createdAt\":" + Literal(createdAt) + ",\"machineId\":" +
                     Literal(machineId) + ",\"files\":[";
  for (const std::string& name : tandaro::paths::FileNamesIn(dataDir)) {
    const std::string kind = PackedKind(name);
    if (kind.empty()) continue;
    const std::string path = dataDir + name;
    std::string bytes;
    if (kind == "sqlite") {
      if (!snapshot(path, bytes)) continue;
    } else if (auto read = tandaro::paths::ReadWholeFile(path)) {
      bytes = std::move(*read);
    } else {
      continue;
    }
    if (packedCount++ > 0) text += ",";
    text += "{\"name\":" + Literal(name) + ",\"kind\":" + Literal(kind) +
            ",\"size\":" + std::to_string(bytes.size()) + ",\"sha256\":\"" +
            HexEncode(Sha256Bytes(bytes)) + "\",\"dataBase64\":\"";
    Base64Append(bytes, text);
    text += "\"}";
  }
  text += "]}";
  return text;
}

}  // namespace tandaro::suite::backup
