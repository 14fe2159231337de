// A restore that a kill cannot split. Every file the restore will put back is first written whole
// into the staging folder data/.restore/, then a commit marker listing them is written: before
// the marker nothing has changed, and from the marker on the restore counts as done. The files
// are then put in place and the marker removed. A program killed on the way finishes the work at
// its next start, before the ledger opens its database (FinishInterruptedRestore): with the
// marker it puts every staged file in place (a database replaced whole, its old logs removed
// first), without it it throws the staged files away. Either way the ledger and every framework
// file are all from before the restore or all from the backup.
#pragma once

#include <string>
#include <vector>

namespace tandaro::suite::backup {

class TRestoreJournal {
 public:
  // Works in dataDir + ".restore/", emptying what an unfinished restore left there.
  explicit TRestoreJournal(std::string dataDir);
  // Ends the restore: the marker goes first, then whatever is still staged.
  ~TRestoreJournal();
  TRestoreJournal(const TRestoreJournal&) = delete;
  TRestoreJournal& operator=(const TRestoreJournal&) = delete;

  // Writes the new bytes of data/<name> into the staging folder, flushed to disk. False when
  // they cannot be written (nothing has changed yet).
  bool Stage(const std::string& name, bool database, const std::string& bytes);
  // The commit point: writes the marker naming every staged file. False when it cannot.
  bool Commit();
  // Moves a staged framework file over data/<name>. False when it cannot.
  bool Install(const std::string& name);

 private:
  struct TStaged {
    std::string name;
    bool database;
  };
  std::string dataDir_;
  std::string staging_;
  std::vector<TStaged> staged_;
};

// At start, before the ledger opens its database: finishes a committed restore or throws away
// an uncommitted one (see above), then removes what killed writes left behind: temporary files
// of whole-file writes in data/, backups/ and updates/, a restore's or a backup's database
// copies in updates/, a half-written safety copy in data/.
void FinishInterruptedRestore(const std::string& appDir);

}  // namespace tandaro::suite::backup
