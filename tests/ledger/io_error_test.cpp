// The ledger on failing storage. A VFS wrapping the default one fails the N-th write or sync
// (once, or from then on, as a full disk does). For N = 1, 2, ... each write operation runs
// until one round passes without meeting the fault. Every round: an operation that met the
// fault reports failure and the file holds what it held before; one that did not succeeds and
// its rows survive even a failed checkpoint at close; the file passes SQLite's integrity check.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

// ---- The fault-injecting VFS -------------------------------------------------------------

enum class FaultOn { kWrite, kSync };

struct FaultPlan {
  FaultOn on = FaultOn::kWrite;
  bool sticky = false;  // once the fault fires, every later call of that kind fails too
  int countdown = 0;    // calls of that kind until the fault; 0 is disarmed
  int fired = 0;        // faults returned since armed
};

FaultPlan g_plan;
sqlite3_vfs* g_base = nullptr;  // the default VFS this one wraps

bool FaultNow(FaultOn kind) {
  if (g_plan.countdown == 0 || g_plan.on != kind) return false;
  if (g_plan.countdown > 1) {
    --g_plan.countdown;
    return false;
  }
  if (!g_plan.sticky) g_plan.countdown = 0;
  ++g_plan.fired;
  return true;
}

// Our file: the methods below, then the default VFS's own file in the same allocation.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }
const sqlite3_io_methods& RealMethods(sqlite3_file* f) { return *Real(f)->pMethods; }

const sqlite3_io_methods kFaultMethods = {
    3,
    [](sqlite3_file* f) { return RealMethods(f).xClose(Real(f)); },
    [](sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
      return RealMethods(f).xRead(Real(f), p, n, off);
    },
    [](sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
      if (FaultNow(FaultOn::kWrite)) return SQLITE_IOERR_WRITE;
      return RealMethods(f).xWrite(Real(f), p, n, off);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return RealMethods(f).xTruncate(Real(f), size); },
    // A sync that does not fail is not passed on: these rounds are about errors, not power
    // loss, and real syncs would take most of their time.
    [](sqlite3_file*, int) { return FaultNow(FaultOn::kSync) ? SQLITE_IOERR_FSYNC : SQLITE_OK; },
    [](sqlite3_file* f, sqlite3_int64* size) { return RealMethods(f).xFileSize(Real(f), size); },
    [](sqlite3_file* f, int lock) { return RealMethods(f).xLock(Real(f), lock); },
    [](sqlite3_file* f, int lock) { return RealMethods(f).xUnlock(Real(f), lock); },
    [](sqlite3_file* f, int* out) { return RealMethods(f).xCheckReservedLock(Real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return RealMethods(f).xFileControl(Real(f), op, arg); },
    [](sqlite3_file* f) { return RealMethods(f).xSectorSize(Real(f)); },
    [](sqlite3_file* f) { return RealMethods(f).xDeviceCharacteristics(Real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      return RealMethods(f).xShmMap(Real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      return RealMethods(f).xShmLock(Real(f), offset, n, flags);
    },
    [](sqlite3_file* f) { RealMethods(f).xShmBarrier(Real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return RealMethods(f).xShmUnmap(Real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
      return RealMethods(f).xFetch(Real(f), off, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 off, void* p) {
      return RealMethods(f).xUnfetch(Real(f), off, p);
    },
};

int FaultOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* ours = reinterpret_cast<FaultFile*>(file);
  ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
  const int rc = g_base->xOpen(g_base, name, ours->real, flags, outFlags);
  // SQLite closes a file whose methods are set, even after a failed open.
  ours->base.pMethods = ours->real->pMethods ? &kFaultMethods : nullptr;
  return rc;
}

// Registered as the default VFS for the life of the object (TChamaDB opens files on the
// default), and the previous default restored afterwards.
class FaultVfs {
 public:
  FaultVfs() {
    g_base = sqlite3_vfs_find(nullptr);
    vfs_ = *g_base;
    vfs_.iVersion = 2;
    vfs_.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_base->szOsFile;
    vfs_.zName = "tandaro-fault";
    vfs_.xOpen = FaultOpen;
    // The rest of the default VFS's methods take the VFS itself: hand them the one they expect.
    vfs_.xDelete = [](sqlite3_vfs*, const char* n, int s) { return g_base->xDelete(g_base, n, s); };
    vfs_.xAccess = [](sqlite3_vfs*, const char* n, int f, int* out) {
      return g_base->xAccess(g_base, n, f, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
      return g_base->xFullPathname(g_base, n, size, out);
    };
    vfs_.xDlOpen = nullptr;
    vfs_.xDlError = nullptr;
    vfs_.xDlSym = nullptr;
    vfs_.xDlClose = nullptr;
    vfs_.xRandomness = [](sqlite3_vfs*, int n, char* out) {
      return g_base->xRandomness(g_base, n, out);
    };
    vfs_.xSleep = [](sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); };
    vfs_.xCurrentTime = [](sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); };
    vfs_.xGetLastError = [](sqlite3_vfs*, int n, char* out) {
      return g_base->xGetLastError(g_base, n, out);
    };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
      return g_base->xCurrentTimeInt64(g_base, out);
    };
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FaultVfs() {
    sqlite3_vfs_register(g_base, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  // The wrapped VFS's name, for opening a file without faults.
  static const char* NormalName() { return g_base->zName; }

  static void Arm(FaultOn on, bool sticky, int n) { g_plan = FaultPlan{on, sticky, n, 0}; }
  static int Disarm() {
    const int fired = g_plan.fired;
    g_plan = FaultPlan{};
    return fired;
  }
  static int FiredSoFar() { return g_plan.fired; }

 private:
  sqlite3_vfs vfs_{};
};

// ---- The rounds --------------------------------------------------------------------------

// What one operation reported. The import's counts are -1 for the other operations.
struct Outcome {
  bool ok = false;
  std::string msg;
  int64_t matched = -1, unmatched = -1, skipped = -1;
};

struct Operation {
  const char* name;
  std::function<Outcome(TChamaDB&)> run;
};

// Opens the file without faults and runs one query that returns one text.
std::string QueryText(const std::string& path, const char* sql) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, FaultVfs::NormalName());
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
  std::string out = sqlite3_step(st) == SQLITE_ROW
                        ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                        : sqlite3_errmsg(raw);
  sqlite3_finalize(st);
  sqlite3_close(raw);
  return out;
}

int64_t CountRows(const std::string& path, const std::string& table) {
  return std::stoll(QueryText(path, ("SELECT COUNT(*) FROM " + table + ";").c_str()));
}

class IoErrorTest : public ::testing::Test {
 protected:
  // The starting ledger, built once without faults and closed (its log folded into the file):
  // a member with an active loan, one without, a guarantor, a parked payment and a statement.
  void SetUp() override {
    tandaro::clock::SetNow(2026, 3, 15, 10, 30, 45);
    template_ = dir_.File("template.sqlite3");
    TChamaDB db(template_);
    std::string msg;
    int64_t borrower = 0, saver = 0, guarantor = 0;
    ASSERT_TRUE(db.SaveMember("CHM001", "Ann One", "", "0711000001", "", 20000, 0, borrower, msg));
    ASSERT_TRUE(db.SaveMember("CHM002", "Bob Two", "", "", "", 20000, 0, saver, msg));
    ASSERT_TRUE(db.SaveMember("CHM003", "Cy Three", "", "", "", 40000, 0, guarantor, msg));
    TLoanRecord loan;
    ASSERT_TRUE(db.IssueLoan(borrower, 10000, 5, 2, 0, 0, "", loan, msg)) << msg;
    db.Prepare("INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, "
               "amount_kes, tx_time) VALUES ('PARK1', '', 'x', 'h', 700, 't');")
        .Execute();
    parkedId_ = db.OpenQuery("SELECT id FROM mpesa_unmatched;").Int("id");
    borrower_ = borrower;
    saver_ = saver;
    guarantor_ = guarantor;
    statement_ = dir_.File("statement.csv");
    WriteWholeFile(statement_,
                   "QIO1,t,,Ann,CHM001-LOAN,500\n"
                   "QIO2,t,0722000002,Bob,CHM002,300\n"
                   "QIO3,t,,Stranger,ZZZ,40\n");
  }
  void TearDown() override { tandaro::clock::ResetNow(); }

  // A fresh copy of the starting ledger for one round.
  std::string FreshCopy() {
    const std::string path = dir_.File("round.sqlite3");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    std::filesystem::copy_file(template_, path);
    return path;
  }

  std::vector<Operation> Operations() {
    return {
        {"PostReceipt",
         [this](TChamaDB& db) {
           Outcome o;
           TChamaReceiptRecord r;
           o.ok = db.PostReceipt(borrower_, "M-Pesa", "QRC1", 100, 50, 2000, 10, "", r, o.msg);
           return o;
         }},
        {"IssueLoan",
         [this](TChamaDB& db) {
           Outcome o;
           TLoanRecord loan;
           o.ok = db.IssueLoan(saver_, 30000, 5, 3, guarantor_, 0, "", loan, o.msg);
           return o;
         }},
        {"AssignUnmatched",
         [this](TChamaDB& db) {
           Outcome o;
           TChamaReceiptRecord r;
           o.ok = db.AssignUnmatched(parkedId_, borrower_, "loan", r, o.msg);
           return o;
         }},
        {"ImportMpesaCsv",
         [this](TChamaDB& db) {
           Outcome o;
           o.ok = db.ImportMpesaCsv(statement_, o.matched, o.unmatched, o.skipped, o.msg);
           return o;
         }},
    };
  }

  // Runs every operation under the fault for N = 1, 2, ... until a round meets no fault.
  void RunRounds(FaultOn on, bool sticky) {
    FaultVfs vfs;
    for (const Operation& op : Operations()) {
      int n = 1;
      for (;; ++n) {
        SCOPED_TRACE(std::string(op.name) + " fault at call " + std::to_string(n));
        ASSERT_LT(n, 200) << "the operation never got past the fault";
        const std::string path = FreshCopy();
        const std::string before = DumpLedgerFile(path, FaultVfs::NormalName());
        const int64_t receipts = CountRows(path, "member_receipts");
        const int64_t parked = CountRows(path, "mpesa_unmatched");
        Outcome out;
        bool metInOperation = false;
        {
          TChamaDB db(path);
          FaultVfs::Arm(on, sticky, n);
          out = op.run(db);
          metInOperation = FaultVfs::FiredSoFar() > 0;
        }  // closing (its checkpoint) still runs under the fault
        const bool met = FaultVfs::Disarm() > 0;

        EXPECT_EQ(QueryText(path, "PRAGMA integrity_check;"), "ok");
        const std::string after = DumpLedgerFile(path, FaultVfs::NormalName());
        if (out.matched >= 0) {
          // The import: every line accounted for, and exactly what was counted is stored.
          EXPECT_EQ(CountRows(path, "member_receipts"), receipts + out.matched);
          EXPECT_EQ(CountRows(path, "mpesa_unmatched"), parked + out.unmatched);
          if (out.ok) {
            EXPECT_EQ(out.matched + out.unmatched + out.skipped, 3);
          } else {
            EXPECT_TRUE(metInOperation);
            EXPECT_NE(out.msg, "");
          }
        } else if (metInOperation) {
          EXPECT_FALSE(out.ok);
          EXPECT_NE(out.msg, "");
          EXPECT_EQ(after, before);
        } else {
          EXPECT_TRUE(out.ok) << out.msg;
          EXPECT_NE(after, before);  // committed, and kept though the close may have failed
        }
        if (!met) break;
      }
      EXPECT_GT(n, 1) << op.name << " never met the fault";
    }
  }

  TempDir dir_;
  std::string template_, statement_;
  int64_t borrower_ = 0, saver_ = 0, guarantor_ = 0, parkedId_ = 0;
};

TEST_F(IoErrorTest, OneFailedWrite) { RunRounds(FaultOn::kWrite, false); }
TEST_F(IoErrorTest, EveryWriteFailsFromTheNth) { RunRounds(FaultOn::kWrite, true); }
TEST_F(IoErrorTest, OneFailedSync) { RunRounds(FaultOn::kSync, false); }
TEST_F(IoErrorTest, EverySyncFailsFromTheNth) { RunRounds(FaultOn::kSync, true); }

}  // namespace
}  // namespace tandaro::test
