// A meeting day on the built program, with Staff Access on. For the length of the load, at the
// same time: the treasurer posts receipts and loans from this computer; five staff members signed
// in from another computer on the network (owner, manager, cashier, accountant, viewer) post or
// read as their roles allow and are refused, with the gate's own answer, what their roles
// forbid; automatic backups run every few seconds (the shortened schedule of the environment);
// SMS, e-mail and support tickets go to stand-ins that by turns answer, fail and hang past the
// outbound time limit; the team cloud sync replays queued actions; and halfway through the owner
// restores the newest backup. Checked while the program runs and after it stopped cleanly: the
// database passes integrity_check, every posting answered 200 is there once under its number
// (the restore accounted for), totals equal their lines, every framework file parses, the audit
// log holds every sign-in in order, and threads, file descriptors and memory come back.
//
// The program runs in a network namespace of its own (unshare -n) whose loopback also carries
// 10.77.0.1: the test re-runs itself inside it, where the stand-ins listen on 127.0.0.1 and
// clients of 10.77.0.1 are another computer to the server. Skipped where no namespace can be
// made. The normal run loads for 75 s. A long run:
//   TANDARO_SOAK_SECONDS=1800 build/tests/app_tests --gtest_filter='MeetingDaySoak.*'
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/soak_books.h"
#include "tests/app/soak_client.h"
#include "tests/app/soak_outside_world.h"
#include "tests/app/soak_process_sample.h"
#include "tests/support/built_program.h"
#include "tests/support/gate_messages.h"
#include "tests/support/integrity_check.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"
#include "tests/support/sanitizers.h"

namespace {

using namespace tandaro::test;
using Json = nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kInside = "TANDARO_SOAK_INSIDE";
constexpr const char* kPassphrase = "Mkutano-wa-Leo-2026";


struct Staff {
  const char* id;
  const char* name;
  const char* username;
  const char* role;
  const char* pin;
};
// The five at the other computer, in the order they sign in, and the treasurer at this one.
constexpr Staff kFive[] = {{"usr-admin", "Wairimu Owner", "admin", "admin", "4321"},
                           {"usr-mgr", "Otieno Manager", "otieno", "manager", "2345"},
                           {"usr-cash", "Kamau Cashier", "kamau", "cashier", "3456"},
                           {"usr-acct", "Achieng Accountant", "achieng", "accountant", "4567"},
                           {"usr-view", "Njeri Viewer", "njeri", "viewer", "5678"}};
constexpr Staff kTreasurer = {"usr-treas", "Mwangi Treasurer", "mwangi", "manager", "6789"};
enum Role { kOwner, kManager, kCashier, kAccountant, kViewer };

// A whole number of cents between lo and hi shillings.
double Shillings(std::mt19937_64& rng, int lo, int hi) {
  return (lo * 100 + static_cast<int>(rng() % ((hi - lo) * 100))) / 100.0;
}

class MeetingDay {
 public:
  MeetingDay() : end_(std::chrono::steady_clock::now()) {}

  void Run() {
    ASSERT_EQ(std::system("ip link set lo up && ip addr add 10.77.0.1/24 dev lo"), 0);
    std::filesystem::copy(DistDir(), appDir_, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(program_.Start());
    here_ = "http://127.0.0.1:" + std::to_string(program_.Port());
    peer_ = "http://10.77.0.1:" + std::to_string(program_.Port());
    SetUpBooks();
    if (::testing::Test::HasFatalFailure()) return;
    SignInEveryone();
    if (::testing::Test::HasFatalFailure()) return;
    WarmUp();
    const ProcessSample before = QuietSample(program_.Pid(), milliseconds(3000));

    const auto started = std::chrono::steady_clock::now();
    end_ = started + length_;
    std::vector<std::thread> load;
    load.emplace_back([this] { Treasurer(); });
    load.emplace_back([this] { Owner(); });
    load.emplace_back([this] { Manager(); });
    load.emplace_back([this] { Cashier(); });
    load.emplace_back([this] { Accountant(); });
    load.emplace_back([this] { Viewer(); });
    load.emplace_back([this] { WhileRunning(); });
    load.emplace_back([this] { world_.TurnPhases([this] { return Going(); }); });
    for (std::thread& t : load) t.join();
    const double loadSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    world_.AnswerEverything();
    const ProcessSample after = Settle(before);
    CheckWhileRunning(before, after);
    const int exit = program_.Stop(milliseconds(30000));
    EXPECT_TRUE(exit != -1 && WIFEXITED(exit) && WEXITSTATUS(exit) == 0)
        << "the program did not stop cleanly on SIGTERM (" << exit << ")";
    CheckAfterStop();
    Summarise(loadSeconds, before, after);
  }

 private:
  bool Going() const { return std::chrono::steady_clock::now() < end_; }
  double Elapsed() const {
    return 1.0 - std::chrono::duration<double>(end_ - std::chrono::steady_clock::now()) / length_;
  }
  void Pause(int ms) const { std::this_thread::sleep_for(milliseconds(ms)); }

  // Members with opening shares, and Staff Access switched on, from this computer while it is
  // still off; then the owner sets up messaging, team sync and the shortened backup schedule.
  void SetUpBooks() {
    SoakClient setup("setup", here_, tally_);
    for (int i = 0; i < 10; ++i) {
      const double shares = 80000 + 5000.0 * i, welfare = 100.0 * i;
      const HttpAnswer a = setup.Post("/api/member", {{"memberNo", "MKT" + std::to_string(i + 1)},
                                                      {"fullName", "Member " + std::to_string(i)},
                                                      {"openingShares", shares},
                                                      {"openingWelfare", welfare}});
      ASSERT_EQ(a.status, 200) << a.body;
      openings_[Json::parse(a.body).at("memberId").get<int64_t>()] = {shares, welfare};
    }
    for (const auto& [id, opening] : openings_) members_.push_back(id);
    Json users = Json::array();
    for (const Staff& s : kFive)
      users.push_back({{"id", s.id}, {"name", s.name}, {"username", s.username},
                       {"roleId", s.role}, {"pin", s.pin}});
    users.push_back({{"id", kTreasurer.id}, {"name", kTreasurer.name},
                     {"username", kTreasurer.username}, {"roleId", kTreasurer.role},
                     {"pin", kTreasurer.pin}});
    const HttpAnswer on =
        setup.Post("/api/orvane/rbac/save", {{"enabled", true}, {"users", users}});
    ASSERT_EQ(on.status, 200) << on.body;
  }

  void SignInEveryone() {
    for (const Staff& s : kFive) {
      staff_.push_back(std::make_unique<SoakClient>(s.name, peer_, tally_));
      ASSERT_TRUE(staff_.back()->SignIn(s.username, s.pin)) << s.name;
      signInOrder_.push_back(s.name);
    }
    treasurer_ = std::make_unique<SoakClient>(kTreasurer.name, here_, tally_);
    ASSERT_TRUE(treasurer_->SignIn(kTreasurer.username, kTreasurer.pin));
    signInOrder_.push_back(kTreasurer.name);
    SoakClient& owner = *staff_[kOwner];
    const HttpAnswer settings = owner.Post(
        "/api/orvane/integrations",
        {{"cloudSyncEnabled", true},
         {"syncRoomCode", "MKUTANO"},
         {"syncPasskey", "team-pass-77"},
         {"smsProvider", "africastalking"},
         {"smsProviderConfig", {{"username", "chama"}, {"apiKey", "at-key"}}},
         {"emailProvider", "resend"},
         {"emailProviderConfig", {{"apiKey", "re-key"}, {"fromEmail", "hazina@chama.example"}}}});
    ASSERT_EQ(settings.status, 200) << settings.body;
    const HttpAnswer schedule = owner.Post("/api/orvane/backup/config",
                                           {{"enabled", true},
                                            {"interval", "hourly"},
                                            {"passphrase", kPassphrase},
                                            {"keepCount", 12}});
    ASSERT_EQ(schedule.status, 200) << schedule.body;
  }

  // One of each kind of request, and the first scheduled backup, before the baseline is taken.
  void WarmUp() {
    std::mt19937_64 rng(1);
    PostReceipt(*treasurer_, "W-T", rng);
    PostReceipt(*staff_[kCashier], "W-C", rng);
    SendMessages(*staff_[kManager], 0);
    FileTicket(*staff_[kCashier], 0);
    staff_[kOwner]->Expect(staff_[kOwner]->Post("/api/orvane/sync/cloud-now", Json::object()),
                           {200}, "cloud sync");
    for (int i = 0; i < 100 && BackupFiles().empty(); ++i) Pause(100);
    Pause(1500);
  }

  // A receipt with a code of its own; some with loan repayments and fines.
  void PostReceipt(const SoakClient& client, const std::string& prefix, std::mt19937_64& rng) {
    const std::string ref = prefix + std::to_string(++sequence_);
    const int kind = static_cast<int>(rng() % 4);
    Json body = {{"memberId", members_[rng() % members_.size()]},
                 {"paymentMode", kind == 0 ? "CASH" : "M-Pesa Paybill"},
                 {"refCode", ref},
                 {"sharesKES", Shillings(rng, 100, 3000)},
                 {"welfareKES", kind == 1 ? Shillings(rng, 50, 500) : 0.0},
                 {"loanRepayKES", kind == 2 ? Shillings(rng, 300, 2500) : 0.0},
                 {"finesKES", kind == 3 ? Shillings(rng, 20, 200) : 0.0},
                 {"notes", "meeting day"}};
    Posting p{ref, "", SoakClock::now(), {}, false};
    const HttpAnswer a = client.Post("/api/receipt", body);
    p.answered = SoakClock::now();
    p.accepted = client.Expect(a, {200}, "receipt");
    if (p.accepted) p.number = Json::parse(a.body).value("receiptNo", "");
    postings_.Add(p);
  }

  void IssueLoan(const SoakClient& client, std::mt19937_64& rng) {
    const std::string note = "L-" + std::to_string(++sequence_);
    Posting p{note, "", SoakClock::now(), {}, false};
    const HttpAnswer a =
        client.Post("/api/loan", {{"memberId", members_[rng() % members_.size()]},
                                  {"principalKES", 1000 * (5 + static_cast<int>(rng() % 10))},
                                  {"ratePctPerMonth", 5},
                                  {"monthsTerm", 3},
                                  {"guarantor1Id", members_[rng() % members_.size()]},
                                  {"purposeNote", note}});
    p.answered = SoakClock::now();
    p.accepted = client.Expect(a, {200, 400}, "loan");
    if (p.accepted) p.number = Json::parse(a.body).value("loanNo", "");
    postings_.Add(p);
  }

  // An SMS through MSpace and a message through the chosen provider (SMS or e-mail by turns).
  void SendMessages(const SoakClient& client, int n) {
    client.Expect(client.Post("/api/orvane/sms/send", {{"recipient", "0712345678"},
                                                       {"message", "Mkutano leo saa nane."},
                                                       {"channel", "mspace"},
                                                       {"mspaceApiKey", "ms-key"},
                                                       {"mspaceUsername", "chama"},
                                                       {"mspaceSenderId", "CHAMA"}}),
                  {200, 502}, "sms");
    client.Expect(client.Post("/api/orvane/messaging/send",
                              {{"channel", n % 2 ? "email" : "sms"},
                               {"recipient", n % 2 ? "member@chama.example" : "+254712345678"},
                               {"message", "Your contribution was received."}}),
                  {200, 502}, "message");
  }

  void FileTicket(const SoakClient& client, int n) {
    client.Expect(client.Post("/api/orvane/support-ticket",
                              {{"name", client.Name()},
                               {"phone", "0722000111"},
                               {"subject", "Printer question " + std::to_string(n)},
                               {"message", "The receipt printer pauses at the meeting."}}),
                  {200}, "ticket");
  }

  // ---- The people at the meeting ----

  void Treasurer() {
    std::mt19937_64 rng(11);
    const HttpAnswer anonymous = treasurer_->PostAnonymous("/api/receipt", Json::object());
    treasurer_->ExpectRefused(anonymous, 401, "rbacRequired", kSignIn, "unsigned receipt");
    for (int n = 1; Going(); ++n) {
      if (n % 15 == 0) {
        IssueLoan(*treasurer_, rng);
      } else {
        PostReceipt(*treasurer_, "T-", rng);
      }
      Pause(15);
    }
  }

  void Owner() {
    SoakClient& owner = *staff_[kOwner];
    for (int n = 1; Going(); ++n) {
      const HttpAnswer status = owner.Get("/api/orvane/backup/status");
      if (owner.Expect(status, {200}, "backup status"))
        NoteBackup(Json::parse(status.body)["config"].value("lastBackupFile", ""));
      owner.Expect(owner.Get("/api/orvane/info"), {200}, "info");
      if (n % 4 == 0)
        owner.Expect(owner.Post("/api/orvane/sync/cloud-now", Json::object()), {200},
                     "cloud sync");
      if (!restore_.happened && Elapsed() >= 0.5) Restore(owner);
      Pause(1000);
    }
  }

  void Manager() {
    const SoakClient& me = *staff_[kManager];
    std::mt19937_64 rng(22);
    for (int n = 1; Going(); ++n) {
      PostReceipt(me, "M-", rng);
      if (n % 4 == 0) SendMessages(me, n);
      if (n % 10 == 0) {
        me.ExpectRefused(me.Post("/api/settings", Json::object()), 403, "rbacDenied",
                         kRestricted, "settings");
        me.ExpectRefused(me.Delete("/api/orvane/customers?id=1"), 403, "rbacDenied",
                         kRestricted, "delete");
      }
      Pause(100);
    }
  }

  void Cashier() {
    const SoakClient& me = *staff_[kCashier];
    std::mt19937_64 rng(33);
    for (int n = 1; Going(); ++n) {
      PostReceipt(me, "C-", rng);
      if (n % 5 == 0) FileTicket(me, n);
      if (n % 10 == 0) {
        me.ExpectRefused(me.Get("/api/orvane/backup/download?file=" + LatestBackup()), 403,
                         "rbacDenied", kNoExport, "download");
        me.ExpectRefused(me.Post("/api/settings", Json::object()), 403, "rbacDenied",
                         kRestricted, "settings");
      }
      Pause(100);
    }
  }

  void Accountant() {
    const SoakClient& me = *staff_[kAccountant];
    while (Going()) {
      me.ExpectState(me.Get("/api/state"));
      // The archive may have been rotated out since it was listed.
      me.Expect(me.Get("/api/orvane/backup/download?file=" + LatestBackup()), {200, 404},
                "download");
      me.ExpectRefused(me.Post("/api/receipt", Json::object()), 403, "rbacDenied", kReadOnly,
                       "receipt");
      me.ExpectRefused(me.Post("/api/orvane/sms/send", Json::object()), 403, "rbacDenied",
                       kReadOnly, "sms");
      Pause(400);
    }
  }

  void Viewer() {
    const SoakClient& me = *staff_[kViewer];
    while (Going()) {
      me.ExpectState(me.Get("/api/state"));
      me.ExpectRefused(me.Post("/api/receipt", Json::object()), 403, "rbacDenied", kReadOnly,
                       "receipt");
      me.ExpectRefused(me.Get("/api/orvane/backup/download?file=" + LatestBackup()), 403,
                       "rbacDenied", kNoExport, "download");
      me.ExpectRefused(me.Post("/api/orvane/support-ticket", Json::object()), 403, "rbacDenied",
                       kReadOnly, "ticket");
      Pause(400);
    }
  }

  // The owner restores the newest backup (a copy of it, so rotation cannot take it away), and
  // the five sign in once more afterwards.
  void Restore(const SoakClient& owner) {
    restore_.happened = true;
    const std::string copy = scratch_.File("restore-me.orvbkp");
    std::string latest;
    std::error_code error;
    // A copy that fails (the folder changing under it) is tried again with the newest archive.
    for (int i = 0; i < 3 && !std::filesystem::exists(copy); ++i) {
      latest = LatestBackup();
      std::filesystem::copy_file(appDir_ + "backups/" + latest, copy, error);
    }
    if (!std::filesystem::exists(copy)) {
      tally_.Unexpected("no backup to restore (" + latest + ")");
      return;
    }
    if (!ReadBackup(copy, kPassphrase, scratch_, restore_)) return;
    restore_.begun = SoakClock::now();
    const HttpAnswer a =
        owner.Post("/api/orvane/backup/restore", {{"passphrase", kPassphrase}, {"filePath", copy}});
    restore_.done = SoakClock::now();
    owner.Expect(a, {200}, "restore");
    restoredFrom_ = latest;
    for (const Staff& s : kFive) {
      SoakClient again(s.name, peer_, tally_);
      if (again.SignIn(s.username, s.pin)) signInOrder_.push_back(s.name);
    }
  }

  void NoteBackup(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> guard(backupsLock_);
    backupsSeen_.insert(std::filesystem::path(path).filename().string());
  }
  std::string LatestBackup() {
    const std::vector<std::string> files = BackupFiles();
    return files.empty() ? "" : files.back();
  }
  std::vector<std::string> BackupFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(appDir_ + "backups", error))
      if (entry.path().extension() == ".orvbkp") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // ---- Checks ----

  // Every framework file in the data folder parses; names those that do not.
  std::string DamagedFiles() const {
    std::string damaged;
    for (const auto& entry : std::filesystem::directory_iterator(appDir_ + "data")) {
      if (entry.path().extension() != ".json") continue;
      if (Json::parse(ReadWholeFile(entry.path()), nullptr, false).is_discarded())
        damaged += entry.path().filename().string() + " ";
    }
    return damaged;
  }

  // Every few seconds during the load: the database and the files as another reader finds them.
  void WhileRunning() {
    while (Going()) {
      for (int i = 0; i < 50 && Going(); ++i) Pause(100);
      const std::string integrity = IntegrityCheck(dbPath_);
      if (integrity != "ok") tally_.Unexpected("integrity_check while running: " + integrity);
      const std::string damaged = DamagedFiles();
      if (!damaged.empty()) tally_.Unexpected("damaged while running: " + damaged);
      tally_.Count("running check");
    }
  }

  // Waits, up to a minute, for the program to come back to its baseline: the background round
  // may still be waiting out a stand-in that hung.
  ProcessSample Settle(const ProcessSample& before) {
    ProcessSample now = QuietSample(program_.Pid(), milliseconds(2000));
    for (int i = 0; i < 30 && (now.threads > before.threads + kThreadAllowance ||
                               now.fds > before.fds + kFdAllowance);
         ++i)
      now = QuietSample(program_.Pid(), milliseconds(2000));
    return now;
  }

  // Allowances over the baseline. Threads: libmicrohttpd runs a thread per connection, and a
  // background round (the backup schedule, the cloud sync) can be under way at any sample; a
  // leak grows with the load, far beyond this. Descriptors: such a round opens the database a
  // second time for its snapshot (file, journal) and a socket. Memory the program allocates:
  // the ledger connection's page cache fills up to its 8 MB (cache_size=-8000) as the books
  // grow, plus a little slack; a leak, or large blocks kept by the allocator's per-thread pools,
  // grows with the load beyond that. All resident memory: that, and the pages of the database
  // file mapped into memory (mmap_size, at most 32 MB, never more than the file).
  // Under AddressSanitizer (the sanitizer run builds this test and the program with it) freed
  // blocks are held back on purpose, so memory is judged in the plain build only.
#if TANDARO_UNDER_ASAN
  static constexpr bool kMemoryIsJudged = false;
#else
  static constexpr bool kMemoryIsJudged = true;
#endif
  static constexpr int kThreadAllowance = 3;
  static constexpr int kFdAllowance = 6;
  static constexpr int64_t kAnonAllowanceKb = 10 * 1024;
  static constexpr int64_t kMappedDatabaseKb = 32 * 1024;

  void CheckWhileRunning(const ProcessSample& before, const ProcessSample& after) {
    EXPECT_EQ(tally_.SurpriseCount(), 0) << [this] {
      std::string text;
      for (const std::string& s : tally_.Surprises()) text += "\n  " + s;
      return text;
    }();
    EXPECT_LE(after.threads, before.threads + kThreadAllowance) << "threads leaked";
    EXPECT_LE(after.fds, before.fds + kFdAllowance) << "file descriptors leaked";
    if (kMemoryIsJudged) {
      EXPECT_LE(after.rssAnonKb, before.rssAnonKb + kAnonAllowanceKb)
          << "memory did not come back";
      const auto databaseKb = static_cast<int64_t>(std::filesystem::file_size(dbPath_) / 1024);
      EXPECT_LE(after.rssKb,
                before.rssKb + kAnonAllowanceKb + std::min(databaseKb, kMappedDatabaseKb))
          << "resident memory did not come back";
    }
    EXPECT_EQ(IntegrityCheck(dbPath_), "ok");
    EXPECT_EQ(DamagedFiles(), "");
    EXPECT_TRUE(restore_.happened) << "the load ended before the restore";
    EXPECT_GE(backupsSeen_.size(), 3u) << "the shortened schedule made too few backups";
    EXPECT_GT(world_.Received(kCloudPush), 0) << "no cloud sync reached the stand-in";
    EXPECT_GT(world_.Received(kMspacePath), 0);
    EXPECT_GT(world_.Received(kTicketPath), 0);
  }

  void CheckAfterStop() {
    ASSERT_EQ(IntegrityCheck(dbPath_), "ok");
    EXPECT_EQ(DamagedFiles(), "");
    CheckPostings();
    CheckLedgerTotals(dbPath_, openings_);
    CheckAuditLog();
  }

  // Every accepted posting is there once under its number, or gone with the restore; nothing
  // refused, and nothing the cloud replayed without a session, is there.
  void CheckPostings() {
    std::map<std::string, std::vector<std::string>> numbersByKey;
    for (const auto& row : PostingsInLedger(dbPath_)) numbersByKey[row[0]].push_back(row[1]);
    for (const Posting& p : postings_.All()) {
      const auto found = numbersByKey.find(p.key);
      const size_t times = found == numbersByKey.end() ? 0 : found->second.size();
      if (!p.accepted) {
        EXPECT_EQ(times, 0u) << p.key << " was refused but is in the books";
        continue;
      }
      if (restore_.happened && p.answered < restore_.backupTaken) {
        EXPECT_EQ(restore_.keysInBackup.count(p.key), 1u)
            << p.key << " was answered before the backup was taken but is not in it";
      }
      switch (ExpectedAfter(p, restore_)) {
        case Expected::kPresent:
          ++present_;
          ASSERT_EQ(times, 1u) << p.key << " (" << p.number << ") must be in the books once";
          EXPECT_EQ(found->second[0], p.number) << p.key;
          break;
        case Expected::kGone:
          ++gone_;
          EXPECT_EQ(times, 0u) << p.key << " came back although the backup did not hold it";
          break;
        case Expected::kEither:
          ++inFlight_;
          EXPECT_LE(times, 1u) << p.key;
          break;
      }
    }
    EXPECT_EQ(numbersByKey.count(kAnonymousRef), 0u)
        << "a receipt replayed without a session was posted";
  }

  // The staff document's audit log: whole entries, newest first, and every sign-in in order.
  void CheckAuditLog() {
    const auto rbac =
        nlohmann::ordered_json::parse(ReadWholeFile(appDir_ + "data/orvane_rbac.json"));
    std::vector<std::string> signIns;
    std::string newer = "9999";
    for (const auto& entry : rbac.at("auditLog")) {
      // Entries made for a request from the network also name its address.
      ASSERT_TRUE(entry.is_object() && entry.size() == 3u + entry.contains("address") &&
                  entry.begin().key() == "ts" && entry.contains("actor") && entry.contains("event"))
          << "torn audit entry " << entry.dump();
      const std::string ts = entry["ts"];
      EXPECT_EQ(ts.size(), 19u) << entry.dump();
      EXPECT_LE(ts, newer) << "audit log out of order at " << entry.dump();
      newer = ts;
      if (entry["event"].get<std::string>().rfind("Signed in (", 0) == 0)
        signIns.insert(signIns.begin(), entry["actor"].get<std::string>());
    }
    EXPECT_EQ(signIns, signInOrder_);
  }

  void Summarise(double loadSeconds, const ProcessSample& before, const ProcessSample& after) {
    std::printf(
        "meeting-day soak: %.0f s of load; requests: %s; postings kept %d, gone with the restore "
        "%d, in flight during it %d; %zu backups; restored %s (%zu postings in it); threads "
        "%d->%d, fds %d->%d, VmRSS %lld->%lld kB (allocated %lld->%lld kB)\n",
        loadSeconds, tally_.Summary().c_str(), present_, gone_, inFlight_, backupsSeen_.size(),
        restoredFrom_.c_str(), restore_.keysInBackup.size(), before.threads, after.threads,
        before.fds, after.fds, static_cast<long long>(before.rssKb),
        static_cast<long long>(after.rssKb), static_cast<long long>(before.rssAnonKb),
        static_cast<long long>(after.rssAnonKb));
  }

  TempDir dir_;
  TempDir scratch_;
  std::string appDir_ = dir_.File("app/");
  std::string dbPath_ = appDir_ + "data/tandaro.sqlite3";
  ScopedEnv keys_{"XDG_CONFIG_HOME", dir_.File("config")};
  ScopedEnv tick_{"ORVANE_SCHEDULE_TICK_SECONDS", "1"};
  ScopedEnv interval_{"ORVANE_BACKUP_INTERVAL_SECONDS", "3"};
  SoakOutsideWorld world_;
  HeadlessProgram program_{appDir_};
  std::string here_, peer_;

  SoakTally tally_;
  std::unique_ptr<SoakClient> treasurer_;
  std::vector<std::unique_ptr<SoakClient>> staff_;
  std::vector<std::string> signInOrder_;
  std::map<int64_t, std::pair<double, double>> openings_;
  std::vector<int64_t> members_;
  std::atomic<int> sequence_{0};
  PostingLog postings_;
  RestorePoint restore_;
  std::string restoredFrom_;
  std::mutex backupsLock_;
  std::set<std::string> backupsSeen_;
  int present_ = 0, gone_ = 0, inFlight_ = 0;
  const seconds length_{EnvNumber("TANDARO_SOAK_SECONDS", 75)};
  std::chrono::steady_clock::time_point end_;
};

TEST(MeetingDaySoak, TheBooksStayWholeThroughABusyMeetingDay) {
  if (!std::getenv(kInside)) {
    if (std::system("unshare -n true >/dev/null 2>&1") != 0 ||
        std::system("command -v ip >/dev/null") != 0)
      GTEST_SKIP() << "no network namespace (unshare -n) or ip here";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = std::string(kInside) + "=1 unshare -n " + self +
                                " --gtest_filter='MeetingDaySoak.*'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the soak failed inside its network (above)";
    return;
  }
  MeetingDay().Run();
}

}  // namespace
