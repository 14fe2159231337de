// The whole audit trail. The staff document answers only the newest 100 entries; every entry
// ever made is also appended, one JSON object a line and oldest first, to data/orvane_audit.log,
// which no request shortens or rewrites. When the file passes kAuditFileLimit it is renamed to
// the first free orvane_audit.<n>.log and a new one is begun: old entries move, none are dropped.
#pragma once

#include <cstdint>

#include "suite/core/data_files.h"

namespace tandaro::suite::access {

inline constexpr const char* kAuditFile = "orvane_audit.log";
inline constexpr uint64_t kAuditFileLimit = 1u << 20;

// Takes the count of entries added since the document was loaded off the document (see
// AppendAuditEntry) and answers those entries, oldest first: what its save adds to the trail.
TOrderedJson TakeNewAuditEntries(TOrderedJson& document);

// Appends the entries (oldest first) to the audit file, beginning a new file first when the
// current one has passed the limit. A failed write is passed over: the staff document keeps the
// entry, and a sign-in never fails for the trail. Needs the manager lock.
void AppendToAuditFile(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                       const TOrderedJson& entries);

}  // namespace tandaro::suite::access
