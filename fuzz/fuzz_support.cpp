/*
 * Gives a fuzzing process its starting state: a temporary folder, a sample ledger built once
 * inside it, and a framework manager rooted in it. ScratchDir underlies the rest, since the
 * fixture, the CSV it imports and the manager's folder all hang off its path. ResetLedger copies
 * the finished fixture over the target file rather than rebuilding it. The shared objects are
 * function-local statics, created on first use.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "ledger/udb.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "suite/core/uorvane.h"

namespace fs = std::filesystem;

namespace tandaro::fuzz {
namespace {

// Owns the scratch folder; its destructor runs at a normal exit (libFuzzer's time limit too).
struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "tandaro-fuzz-XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer, so after this call pattern
    // holds the real folder name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern + "/";
  }
  ~Scratch() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    fs::remove_all(path, ec);
  }
};

void Require(bool ok, const std::string& msg) {
  if (!ok) throw std::runtime_error("fixture ledger: " + msg);
}

void BuildFixture(const std::string& dbPath) {
  TChamaDB db(dbPath);
  std::string msg;
  int64_t ids[4] = {};
  const char* const members[4][3] = {{"CHM001", "Wanjiru Kamau", "0712345678"},
                                     {"CHM002", "Otieno Ouma", "+254 722 000 111"},
                                     {"CHM003", "Akinyi Njeri", "0733222333"},
                                     {"CHM004", "Mwangi Kip", ""}};
  for (int i = 0; i < 4; ++i) {
    // The loan, receipts, turn and fine below refer to members through the ids collected here, so
    // the members come first.
    Require(db.SaveMember(members[i][0], members[i][1], "ID" + std::to_string(i), members[i][2],
                          "Kin", 20000.0 + 5000.0 * i, 500.0, ids[i], msg),
            msg);
  }
  TLoanRecord loan;
  Require(db.IssueLoan(ids[0], 40000, 5, 3, ids[1], 0, "School fees", loan, msg), msg);
  TChamaReceiptRecord receipt;
  Require(db.PostReceipt(ids[0], "M-Pesa Paybill", "QAB1CD2EF3", 1000, 200, 11500, 50,
                         "First repayment", receipt, msg),
          msg);
  Require(db.PostReceipt(ids[2], "Cash", "", 3000, 0, 0, 0, "", receipt, msg), msg);
  const std::string csv = ScratchDir() + "fixture.csv";
  {
    std::FILE* f = std::fopen(csv.c_str(), "wb");
    Require(f != nullptr, "cannot write " + csv);
    std::fputs(
        "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference,PaidInKES\r\n"
        "QZZ1UNK001,2024-03-01 10:00,0799000111,Stranger One,XYZ999,1500\r\n"
        "QZZ1UNK002,2024-03-02 11:00,0799000222,Stranger Two,,\"2,750.50\"\r\n",
        f);
    // Closed before the import reads the path, since the rows may still sit in the stream's buffer
    // until then.
    std::fclose(f);
  }
  int64_t matched = 0, unmatched = 0, dupes = 0;
  Require(db.ImportMpesaCsv(csv, matched, unmatched, dupes, msg) && unmatched == 2,
          "parked payments: " + msg);
  int64_t newId = 0;
  Require(db.SaveMgrTurn(0, "Cycle 2024", 1, "2024-04-01", ids[3], "Mwangi Kip", 40000, "Scheduled",
                         "", newId, msg),
          msg);
  Require(db.AddMeetingEntry("2024-03-15", ids[2], "Akinyi Njeri", "Late Arrival Fine", 200, "Paid",
                             "", newId, msg),
          msg);
}

void CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  // A side file left from the previous input belongs to the old database, and SQLite could apply
  // it to the fresh copy. Missing ones are normal, so ec is ignored.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(to + suffix, ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The framework manager's AppDir; the per-user key is pointed at the scratch folder first.
std::string SuiteAppDir() {
  ::setenv("XDG_CONFIG_HOME", (ScratchDir() + "config").c_str(), 1);
  return ScratchDir() + "suite/";
}

}  // namespace

const std::string& ScratchDir() {
  static Scratch scratch;
  return scratch.path;
}

void ResetLedger(const std::string& dbPath) {
  // Runs once; if building throws, the static stays uninitialised and the next call tries again.
  static const std::string fixture = [] {
    // A fixed "now", so receipt and loan numbers in a saved input mean the same on any day.
    tandaro::clock::SetNow(2024, 3, 15, 10, 30, 0);
    const std::string path = ScratchDir() + "fixture/tandaro.sqlite3";
    BuildFixture(path);  // closing the store folds its log into the file
    return path;
  }();
  tandaro::paths::CreateFolderChain(tandaro::paths::ParentFolder(dbPath));
  CopyFile(fixture, dbPath);
}

TOrvaneManager& Manager() {
  // SuiteAppDir completes the scratch folder's static first, and statics are destroyed in reverse
  // order, so the folder outlives the manager.
  static TOrvaneManager manager("tandaro", "Tandaro", SuiteAppDir(), nullptr);
  return manager;
}

void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n==== fuzz check failed: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  // abort skips static destructors, so the scratch folder stays on disk after a failed check.
  std::abort();
}

size_t Chars(std::string_view text) {
  // Continuation bytes have the top bits 10: of the bytes C3 A9 (one accented letter) only C3
  // counts, giving 1.
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace tandaro::fuzz
