/*
 * Carries new audit entries from the staff document to a log file. TakeNewAuditEntries removes the
 * pending count from the document and copies out that many entries; AppendToAuditFile writes them
 * after BeginNewFile has set aside a full file. Since the count is erased as it is taken, a second
 * call on the same document answers an empty array.
 */
#include "suite/access/audit_file.h"

#include <algorithm>
#include <string>

#include "platform/paths.h"
#include "suite/access/rbac_document.h"

namespace tandaro::suite::access {
namespace {

// Moves a full trail aside under the first number not taken yet.
void BeginNewFile(const std::string& dataDir) {
  const std::string current = dataDir + kAuditFile;
  const auto stamp = tandaro::paths::StampOf(current);
  // The size is tested before an append, so one batch may carry the file past the limit; the next
  // append moves it.
  if (!stamp || stamp->size < kAuditFileLimit) return;
  for (int n = 1;; ++n) {
    const std::string aside = dataDir + "orvane_audit." + std::to_string(n) + ".log";
    if (tandaro::paths::FileExists(aside)) continue;
    tandaro::paths::ReplaceFile(current, aside);
    return;
  }
}

}  // namespace

TOrderedJson TakeNewAuditEntries(TOrderedJson& document) {
  TOrderedJson added = TOrderedJson::array();
  if (!document.is_object()) return added;
  const auto pending = document.find(kNewAuditEntries);
  if (pending == document.end()) return added;
  // Read before the erase, which invalidates pending. A count that is not an unsigned number is
  // taken as 0.
  size_t count = pending->is_number_unsigned() ? pending->get<size_t>() : 0;
  document.erase(pending);
  const auto log = document.find("auditLog");
  if (log == document.end() || !log->is_array()) return added;
  // More entries than the log keeps in one save: only the kept ones can reach the trail.
  count = std::min(count, log->size());
  // The log holds its newest entry first, so counting down gives the oldest first: a count of 3
  // takes indexes 2, 1 and 0.
  for (size_t i = count; i-- > 0;) added.push_back((*log)[i]);
  return added;
}

void AppendToAuditFile(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                       const TOrderedJson& entries) {
  manager.CheckHeld(held);
  if (entries.empty()) return;
  std::string lines;
  // An indent of -1 keeps each entry on one line, and the replace handler substitutes invalid
  // UTF-8 where dump would otherwise throw.
  for (const TOrderedJson& entry : entries)
    lines += entry.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace) + "\n";
  BeginNewFile(manager.DataDir());
  tandaro::paths::AppendToFile(manager.DataDir() + kAuditFile, lines);
}

}  // namespace tandaro::suite::access
