/*
 * Keeps the parsed staff-access document in the manager's state beside the stamp of the file it
 * came from, and the session tokens in the same state. Reads go through StoredRbacDocument, which
 * parses again only when the stamp differs; the damage check and LoadRbacDocument build on it. A
 * change is made on the copy LoadRbacDocument gives and goes back through SaveRbacDocument, which
 * renews file, stamp and kept copy in that order.
 */
#include "suite/access/rbac_store.h"

#include "base/text_util.h"
#include "http/json_envelope.h"
#include "platform/clock.h"
#include "suite/access/audit_file.h"
#include "suite/access/credentials.h"
#include "suite/access/rbac_document.h"

namespace tandaro::suite::access {
namespace {

// One object for the whole process: its address, not its content, marks a damaged file, so a sound
// file that happens to hold the same members is not taken for damaged.
std::shared_ptr<const TOrderedJson> LockedRbacDocument() {
  static const auto locked = std::make_shared<const TOrderedJson>(
      TOrderedJson{{"enabled", true},
                   {"requireLoginOnStart", true},
                   {"autoLockMinutes", 0},
                   {"roles", TOrderedJson::array()},
                   {"users", TOrderedJson::array()},
                   {"auditLog", TOrderedJson::array()}});
  return locked;
}

}  // namespace

std::shared_ptr<const TOrderedJson> StoredRbacDocument(TOrvaneManager& manager,
                                                       const TOrvaneManager::TLock& held) {
  TOrvaneState& state = manager.State(held);
  const std::string path = manager.DataDir() + kRbacFile;
  // Taken before the read: if the file is replaced between the two, the newer text is kept under
  // the older stamp and the next call reads again.
  const auto stamp = tandaro::paths::StampOf(path);
  if (!stamp) {
    state.rbacStamp.reset();
    state.rbacDocument.reset();
    return nullptr;
  }
  // This also hands back the locked document, so a damaged file is not parsed again until its
  // stamp changes.
  if (state.rbacStamp == stamp) return state.rbacDocument;
  std::shared_ptr<const TOrderedJson> document;
  const auto text = tandaro::paths::ReadWholeFile(path);
  if (text) {
    auto parsed = tandaro::http::ParseOutsideJson<TOrderedJson>(*text);
    if (parsed.is_object()) {
      parsed.erase(kNewAuditEntries);  // a count only a save in progress may carry
      document = std::make_shared<const TOrderedJson>(std::move(parsed));
    }
  }
  state.rbacStamp = stamp;
  state.rbacDocument = document ? document : LockedRbacDocument();
  return state.rbacDocument;
}

// Compares pointers, so null (no file) does not count as damage, and neither would an equal copy
// of the locked document.
bool StandsForDamage(const std::shared_ptr<const TOrderedJson>& stored) {
  return stored == LockedRbacDocument();
}

bool RbacFileDamaged(TOrvaneManager& manager, const TOrvaneManager::TLock& held) {
  return StandsForDamage(StoredRbacDocument(manager, held));
}

TOrderedJson LoadRbacDocument(TOrvaneManager& manager, const TOrvaneManager::TLock& held) {
  // For a damaged file this is a copy of the locked document, so check RbacFileDamaged before
  // saving it back; SaveRbacDocument does not check.
  if (const auto stored = StoredRbacDocument(manager, held)) return *stored;
  return DefaultRbacDocument(tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"));
}

void SaveRbacDocument(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                      const TOrderedJson& given) {
  TOrderedJson document = given;
  const TOrderedJson added = TakeNewAuditEntries(document);
  // Written before the audit file and the kept copy are touched: if this throws, neither has taken
  // in the change.
  SaveDataFile(manager, held, kRbacFile, document);
  AppendToAuditFile(manager, held, added);
  TOrvaneState& state = manager.State(held);
  // Stamped after the write, so the next read matches and returns the copy set below without
  // parsing.
  state.rbacStamp = tandaro::paths::StampOf(manager.DataDir() + kRbacFile);
  state.rbacDocument = std::make_shared<const TOrderedJson>(std::move(document));
}

void RecordRestore(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                   const TOrderedJson& kept, const std::string& actor, const std::string& event) {
  // Going on would write the locked document over the damaged file.
  if (RbacFileDamaged(manager, held)) return;
  TOrderedJson document = LoadRbacDocument(manager, held);
  // The trail holds the kept entries already: only the restore's own entry is new to it.
  if (kept.is_array()) document["auditLog"] = kept;
  // Must follow the line that puts `kept` in place, which would otherwise overwrite this entry.
  AppendAuditEntry(document, actor, event);
  SaveRbacDocument(manager, held, document);
}

const TOrderedJson* SessionUser(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                                const TOrderedJson& document, std::string_view token) {
  const std::string key = tandaro::text::Trim(token);
  if (key.empty()) return nullptr;
  const auto& sessions = manager.State(held).sessions;
  const auto found = sessions.find(key);
  if (found == sessions.end()) return nullptr;
  const TOrderedJson* user = FindUser(document, found->second);
  // Looked up afresh on each call, so a user made inactive in the document is refused although the
  // session stays in the map.
  return user && IsActive(*user) ? user : nullptr;
}

std::string MakeSession(TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                        const std::string& userId) {
  const std::string token = NewSessionToken();
  manager.State(held).sessions[token] = userId;
  return token;
}

}  // namespace tandaro::suite::access
