// The sealed archive: the backup manifest's JSON text encrypted under a passphrase and tagged
// against tampering, as one ASCII text:
//
//   "ORVBKP1|" salt(32 hex) "|" iv(32 hex) "|" mac(64 hex) "|" Base64(ciphertext)
//
// and the manifest's own content: the files of the data folder, each with its digest. Opening
// and unpacking give the user's messages, the same ones wherever an archive is opened (the
// restore request, the vault restore, the command line).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tandaro::suite::backup {

inline constexpr const char* kManifestMagic = "ORVANE_BACKUP_ARCHIVE_V1";
inline constexpr const char* kArchiveExtension = ".orvbkp";

// Seals the text under the passphrase with a fresh salt and IV. The text is consumed.
std::string SealArchive(std::string text, const std::string& passphrase);

// Checks and decrypts a sealed text, which it consumes. False with the user's message when it is
// not an archive, is cut short or damaged, or the MAC does not match (wrong passphrase or
// changed bytes).
bool OpenArchive(std::string text, const std::string& passphrase, std::string& plain,
                 std::string& error);

// What a manifest says about itself and the files it packs.
struct TPackedFile {
  std::string name;  // the last path component, never empty, never holding ".." or a NUL
  std::string kind;  // "sqlite" or "json", trimmed and lower-cased
  std::string bytes;
};
struct TUnpackedArchive {
  std::string appSlug;
  std::string createdAt;
  std::string version;
  std::vector<TPackedFile> files;  // the usable entries, in the manifest's order
};

// Opens an archive and verifies every usable entry against its digest before anything is
// written: false with the HTTP status and the user's message for every refusal (403 for the
// archive's own checks, 422 for a bad manifest, another application's archive or a damaged
// entry). `appSlug` is this application's; the archive is consumed.
bool UnpackArchive(std::string archive, const std::string& passphrase,
                   const std::string& appSlug, TUnpackedArchive& unpacked, int& status,
                   std::string& error);

// Whether a file of the data folder may be packed, and as what: "sqlite" for database files,
// "json" for the framework's files, "" for everything else (logs, journals, safety copies, the
// backup configuration and the notification log). Case does not matter.
std::string PackedKind(const std::string& fileName);

// The manifest's JSON text for the data folder's files. Database files are read through
// `snapshot` (a consistent copy of a live database); a file that cannot be read is left out.
// `packedCount` is the number of entries.
using TSnapshot = std::function<bool(const std::string& dbPath, std::string& bytes)>;
std::string BuildManifest(const std::string& dataDir, const std::string& appSlug,
                          const std::string& appName, const std::string& machineId,
                          const std::string& createdAt, const TSnapshot& snapshot,
                          int& packedCount);

}  // namespace tandaro::suite::backup
