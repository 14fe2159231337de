// Where the staff-access document and the sessions live. The document is read from
// data/orvane_rbac.json and kept parsed in memory until the file changes (its stamp: inode, size
// and modification time), so the request gate reads it on every request without parsing; a save
// replaces the file (owner-only) and the kept copy together. Sessions map tokens to user ids in
// the manager's state and end with the process. Every function needs the manager lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "suite/core/data_files.h"
#include "suite/core/uorvane.h"

namespace tandaro::suite::access {

inline constexpr const char* kRbacFile = "orvane_rbac.json";

// The stored document, shared and read-only; null when the file is missing (the default
// document then applies). A file that is there but is not a JSON object (cut short, not JSON,
// nested deeper than any document) gives the locked document: Staff Access on and nobody to
// sign in, so damage never opens the books to whoever sits at this computer.
std::shared_ptr<const TOrderedJson> StoredRbacDocument(TOrvaneManager& manager,
                                                       const TOrvaneManager::TLock& held);

// Whether the file is there but damaged (see above). No request writes over a damaged file:
// the owner repairs it by hand or removes it to start again from the default document.
bool RbacFileDamaged(TOrvaneManager& manager, const TOrvaneManager::TLock& held);
// The same, told from a document StoredRbacDocument gave (no second look at the file).
bool StandsForDamage(const std::shared_ptr<const TOrderedJson>& stored);
inline constexpr const char* kRbacFileDamaged =
    "The staff access file is damaged, so changes are locked until the owner repairs it.";

// A copy to change: the stored document, or a default one built now.
TOrderedJson LoadRbacDocument(TOrvaneManager& manager, const TOrvaneManager::TLock& held);

// Replaces the file with the document (mode 0600) and appends the audit entries it adds to the
// audit file. Throws std::runtime_error when it cannot be
// written; the old file and the kept copy then stay.
void SaveRbacDocument(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                      const TOrderedJson& document);

// After a restore has replaced the staff file with the backup's: puts back the audit log as it
// was before the restore (`kept`, which holds every entry since the backup) and records the
// restore in it, as `actor`. A damaged file is left as it is. Throws like SaveRbacDocument.
void RecordRestore(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                   const TOrderedJson& kept, const std::string& actor, const std::string& event);

// The active user of the document that the trimmed token's session names; null when the token
// is empty or unknown, or its user is missing or inactive.
const TOrderedJson* SessionUser(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                                const TOrderedJson& document, std::string_view token);

// Starts a session for the user id and returns its new token.
std::string MakeSession(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                        const std::string& userId);

}  // namespace tandaro::suite::access
