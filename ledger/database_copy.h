// Copies of a live database file for backups, and putting such a copy back. Both work on
// connections of their own beside the ledger store's, so the store's connection stays open and
// consistent throughout.
#pragma once

#include <functional>
#include <string>

namespace tandaro::ledger {

// A transactionally consistent copy of the database (SQLite's online backup from a read-only
// connection into a temporary file "snap_<thread>_<ms>.sqlite3" in tempFolder, read back and
// deleted). When the online backup cannot complete, the file's bytes as they lie on disk. False
// when the database file does not exist or cannot be read.
bool SnapshotDatabase(const std::string& dbPath, const std::string& tempFolder,
                      std::string& bytes);

// Replaces the database file whole with the copy's bytes; false with a message on failure. The
// ledger host passes one that refuses for the file its store holds open.
using TWholeFileSwap = std::function<bool(const std::string& bytes, std::string& error)>;

// The bytes of a database copy back into dbPath:
//  - a copy under 100 bytes or without the SQLite header is refused with the user's message
//    and nothing written;
//  - the database as it was is kept beside it as dbPath + ".pre_restore.bak" (written whole
//    under a temporary name first, so an older safety copy is only ever replaced by a complete
//    one);
//  - an existing database is restored in place, every table of the copy emptied and refilled
//    (and the auto-increment counters taken from the copy) in one transaction on a second
//    connection that reads the copy from memory, so any open connection sees the restored rows
//    at once; tables the copy lacks keep their rows;
//  - a database that does not exist, or a copy that cannot be put in place (other columns, a
//    damaged image), is written whole through `swap` (the plain file write when none is given).
bool RestoreDatabase(const std::string& dbPath, std::string bytes, std::string& error,
                     const TWholeFileSwap& swap = {});

// The safety copy's path for a database path.
std::string SafetyCopyPath(const std::string& dbPath);

}  // namespace tandaro::ledger
