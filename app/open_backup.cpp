/*
 * Unpacks a backup archive into a folder from the command line. WantsOpenBackup detects the
 * switch, and OpenBackup then runs in stages, each ending with an exit code on failure: arguments,
 * archive file, passphrase, unpacking, writing. The archive is unpacked in memory before the first
 * file is written, so a refused archive puts nothing into the folder.
 */
#include "app/open_backup.h"

#include <cstdio>

#include "app/program.h"
#include "base/text_util.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/terminal.h"
#include "suite/backup/archive.h"
#include "suite/backup/archive_folder.h"

namespace tandaro::app {
namespace {

constexpr const char* kUsage = "Usage: tandaro --open-backup <archive.orvbkp> --to <folder>\n";

// The value after the switch, or "" when it is missing.
std::string ValueOf(const std::vector<std::string>& arguments, const char* name) {
  // The bound leaves out the last argument, so a switch with nothing after it gives "" and leads
  // to the usage message.
  for (size_t i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == name) return arguments[i + 1];
  return {};
}

std::string Passphrase() {
  if (auto given = tandaro::environment::Value("TANDARO_BACKUP_PASSPHRASE"))
    return tandaro::text::Trim(*given);
  // The prompt goes to standard error so that standard output holds only the written paths.
  std::fprintf(stderr, "Backup password: ");
  std::fflush(stderr);
  std::string line;
  tandaro::terminal::ReadHiddenLine(line);
  std::fprintf(stderr, "\n");
  return tandaro::text::Trim(line);
}

}  // namespace

bool WantsOpenBackup(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument == "--open-backup") return true;
  return false;
}

int OpenBackup(const std::vector<std::string>& arguments) {
  const std::string archivePath = ValueOf(arguments, "--open-backup");
  const std::string folder = ValueOf(arguments, "--to");
  if (archivePath.empty() || folder.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const auto archive = tandaro::paths::ReadWholeFile(archivePath);
  if (!archive) {
    std::fprintf(stderr, "Selected backup archive file could not be read from folder.\n");
    return 1;
  }
  // Asked for only after the archive was read, so a wrong path fails without a prompt.
  const std::string passphrase = Passphrase();
  // Counts the bytes left after trimming, so " abc " counts as 3 and is refused.
  if (passphrase.size() < 4) {
    std::fprintf(stderr, "Enter your backup password to unlock and restore this backup.\n");
    return 1;
  }
  tandaro::suite::backup::TUnpackedArchive unpacked;
  int status = 0;
  std::string error;
  if (!tandaro::suite::backup::UnpackArchive(std::move(*archive), passphrase, TProgram::kAppSlug, unpacked,
                                             status, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The first failed write ends the run; files written before it stay, and their paths have
  // already been printed.
  for (const auto& file : unpacked.files) {
    const std::string target = tandaro::suite::backup::InFolder(folder, file.name);
    if (!tandaro::suite::backup::WriteFileAtomic(target, file.bytes, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", target.c_str());
  }
  std::fprintf(stderr, "Backup (%s) opened: %zu file(s) written to %s.\n",
               unpacked.createdAt.empty() ? "saved" : unpacked.createdAt.c_str(),
               unpacked.files.size(), folder.c_str());
  return 0;
}

}  // namespace tandaro::app
