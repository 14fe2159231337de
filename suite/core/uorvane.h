// TOrvaneManager: the application framework's one object. It is offered every request before
// the ledger sees it and may answer it itself (shared assets, framework routes, the request
// gate on /api/ paths). It carries the application's identity, this machine's identity and
// network address, the framework's small in-memory state and its JSON files (data_files.h), and
// runs the two background threads that drive the maker-service rounds and the backup schedule.
// It reaches the ledger only through the ledger port that the program wires in.
//
// Locks: the manager lock guards the mutable state (TOrvaneState) and every read and write of
// the framework's files. It is a plain, non-re-entrant mutex: code that needs the state takes a
// TLock once and passes it down as proof (State(held), LoadDataFile(..., held, ...)), so nested
// steps never lock twice, and the same mutex serves the background threads' condition variable.
// The manager lock and the ledger's request lock are never held together, and neither is held
// during an outbound call or a child process.
//
// The gate over /api/ paths (suite/access/gate.cpp) applies Staff Access: while it is off, only
// this computer reaches the group's records; while it is on, staff sign in and their role
// decides what they may change.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http/dispatcher.h"
#include "http/json_envelope.h"
#include "platform/paths.h"
#include "suite/access/pin_throttle.h"
#include "suite/core/identity.h"
#include "suite/core/schedule_timing.h"
#include "suite/core/service_addresses.h"

class ILedgerPort;

// The framework's state that changes while the program runs. Reached only through
// TOrvaneManager::State, that is with the manager lock held.
struct TOrvaneState {
  std::string updateStatus = "up_to_date";  // "ready_to_restart" once an update is staged
  std::string latestVersion = tandaro::suite::kAppVersion;
  std::string releaseNotes;
  std::string pendingUpdateScript;  // the staged update's script, "" when none
  std::string hardwareCache = "{\"printers\":[],\"modems\":[]}";  // the last device scan (JSON)
  bool syncBusy = false;  // a maker-service round is running
  std::map<std::string, std::string> sessions;  // session token → staff user id
  tandaro::suite::access::TPinThrottle pinThrottle;  // wrong PINs per user
  // The staff-access document as last read or written (a shared locked one while the file is
  // damaged), and the file stamp it was read at.
  std::shared_ptr<const nlohmann::ordered_json> rbacDocument;
  std::optional<tandaro::paths::FileStamp> rbacStamp;
};

class TOrvaneManager : public IRequestDispatcher {
 public:
  // Proof that the caller holds the manager lock: made by Lock(), checked by the functions that
  // take it.
  using TLock = std::unique_lock<std::mutex>;

  // Stores the identity (slug trimmed and lower-cased, name trimmed, a "/" ensured at the end of
  // appDir), computes the machine id and LAN address, creates data/, updates/ and backups/ under
  // appDir (silently: whoever needs a missing folder later fails with its own message) and
  // starts the scheduler thread. The ledger port is not owned and may be null where no ledger
  // is wired (tests).
  TOrvaneManager(std::string appSlug, std::string appName, std::string appDir,
                 ILedgerPort* ledger);
  // Stops the background threads and waits for them, so none outlives the manager.
  ~TOrvaneManager() override;
  TOrvaneManager(const TOrvaneManager&) = delete;
  TOrvaneManager& operator=(const TOrvaneManager&) = delete;

  // Serves the shared assets, applies the gate to /api/ paths and answers /api/orvane/ paths
  // from the route table; returns false for everything else (the ledger's).
  bool Dispatch(THttpRequest& request, THttpResponse& response) override;

  const std::string& AppSlug() const { return appSlug_; }
  const std::string& AppName() const { return appName_; }
  const std::string& AppDir() const { return appDir_; }  // with a trailing "/"
  std::string DataDir() const { return appDir_ + "data/"; }
  const std::string& MachineId() const { return machineId_; }
  const std::string& LanAddress() const { return lanAddress_; }
  const TServiceAddresses& Addresses() const { return addresses_; }
  // The scheduler's cadence and any shortened backup interval (schedule_timing.h).
  const tandaro::suite::TScheduleTiming& Timing() const { return timing_; }

  // The port the server actually bound, set once it listens (0 before).
  void SetPort(uint16_t port) { port_ = port; }
  uint16_t Port() const { return port_; }

  // Takes the manager lock.
  TLock Lock() const { return TLock(lock_); }
  // Throws std::logic_error unless `held` holds this manager's lock.
  void CheckHeld(const TLock& held) const;
  // The mutable state, for as long as `held` is held.
  TOrvaneState& State(const TLock& held);

  // "ORM-" and the first 12 digits, upper-cased, of the SHA-256 of "ORVANE_HW|" and the seed:
  // COMPUTERNAME, HOSTNAME, USER and USERNAME from the environment (missing ones empty) joined
  // by "|", then "|" and appDir as given. Stable for one account, computer and folder.
  static std::string ComputeMachineId(const std::string& appDir);

  // Starts a one-shot thread that waits 1200 ms and then runs one maker-service round. Used at
  // start-up and by the update-check request. Finished one-shot threads are reaped here.
  void StartOneShotRound();

  // One maker-service round: support tickets not yet delivered, the team cloud push and the
  // update check. Returns false at once, changing nothing, while another round is running.
  bool CloudSyncTick();

  // What ends the process for the update restart (tandaro::process::ExitNow). Tests replace it
  // to observe the restart without dying.
  void SetProcessExit(std::function<void(int)> exitProcess) {
    exitProcess_ = std::move(exitProcess);
  }

  // ---- Software updates ----
  // Starts the staged update's script, when one is pending and its file exists, without waiting
  // for it. The pending script is cleared first, so a second call starts nothing. Called once
  // the server has stopped at an orderly shutdown; the update restart does the same.
  void RunPendingUpdate();
  // What starts the update script (tandaro::process::StartInOwnSession with "/bin/sh" and the
  // script's path). Tests replace it to see the start without running the script.
  void SetUpdateStarter(std::function<bool(const std::vector<std::string>&)> start) {
    startUpdate_ = std::move(start);
  }

  // ---- Backups: archives, restore, schedule, destinations and the remote vault ----
  // Each answers an HTTP status and the JSON text of its answer.
  using TJsonAnswer = std::pair<int, std::string>;

  // Packs the data folder into an archive sealed with the passphrase and writes it to the local
  // folder, then to the network folder and the vault when set; given values win over the
  // stored configuration, empty ones fall back to it. The outcome is recorded in the
  // configuration and notified. includeData adds the archive as "dataBase64".
  TJsonAnswer RunBackup(const std::string& passphrase, const std::string& localFolder,
                        const std::string& networkFolder, bool scheduled, bool includeData,
                        const std::string& cloudEmail, bool uploadToCloud);
  // Restores an archive given as "dataBase64" or "filePath" with "passphrase" (the stored one
  // when shorter than 4 characters). Nothing is written until every entry has been verified;
  // databases are restored in place through the ledger port. `who` made the request ("" for the
  // treasurer): the staff audit log records the restore against them and keeps the entries made
  // since the backup. A backup that would turn Staff Access off is refused (409,
  // "staffAccessOff") until the request confirms it (`staffAccessOffConfirmed`).
  TJsonAnswer RestoreBackup(const TJson& request, const std::string& who,
                            bool staffAccessOffConfirmed);
  TJsonAnswer BackupStatus();
  TJsonAnswer SaveBackupConfig(const TJson& request);
  TJsonAnswer PickBackupFolder(const TJson& request);
  TJsonAnswer DownloadArchive(const std::string& file, const std::string& source);
  TJsonAnswer VaultStatus(const TJson& request);
  TJsonAnswer VaultRestore(const TJson& request, const std::string& who,
                           bool staffAccessOffConfirmed);
  TJsonAnswer VaultDelete(const TJson& request);
  // ---- Messaging: integration settings, SMS, notifications, providers, support tickets ----
  // Records the notification in the in-app list and, when desktop notifications are on or
  // `force` is set, shows it on the desktop; returns whether the desktop took it. An empty body
  // records nothing. Takes the manager lock; never call it with the lock held.
  bool Notify(const std::string& title, const std::string& body, bool force,
              const std::string& kind);
  // Files a support ticket ("name", "email", "phone", "subject", "message"): sent to the maker
  // service at once and kept in the ticket list either way. Call it without the manager lock.
  TJsonAnswer FileTicket(const TJson& request);

  // ---- Team sync: the state shared with the team's devices and the cloud room ----
  // Pushes the ledger's state to the team's cloud room under the sync code and password (given
  // ones win; empty ones fall back to the stored settings), replays the actions the room had
  // queued, as anonymous local requests, and pushes the refreshed state. On success the code,
  // a given password and the time are stored. Call it without the manager lock.
  TJsonAnswer CloudSyncNow(const std::string& roomCode, const std::string& passkey);

  // The scheduler's backup step: starts a scheduled run when automatic backups are on, a
  // passphrase is stored and the next run's time has come (moving that time on first).
  void CheckBackupSchedule();

 private:
  using Handler = void (TOrvaneManager::*)(const THttpRequest&, const TJson& body,
                                           THttpResponse&);
  struct TRoute {
    const char* method;
    const char* path;
    Handler handler;  // null while the feature that answers it has not landed
  };
  static const std::vector<TRoute>& Routes();

  // Staff access: sign-in, sign-out, the staff document and the audit log (suite/access/).
  void HandleRbacConfig(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleRbacLogin(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleRbacLogout(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleRbacSave(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleRbacAudit(const THttpRequest& request, const TJson& body, THttpResponse& response);
  // The gate over /api/ paths: true, with the refusal in the response, when the request may not
  // go on. Notes the signed-in staff member's name on the request when Staff Access is on.
  bool RefusedByGate(THttpRequest& request, THttpResponse& response);

  // The routes of the framework core.
  void HandleInfo(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleOpenUrl(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleCheckUpdate(const THttpRequest& request, const TJson& body,
                         THttpResponse& response);
  void HandleRestartUpdate(const THttpRequest& request, const TJson& body,
                           THttpResponse& response);
  // The backup routes.
  void HandleBackupStatus(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleBackupDownload(const THttpRequest& request, const TJson& body,
                            THttpResponse& response);
  void HandleBackupConfig(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandlePickBackupFolder(const THttpRequest& request, const TJson& body,
                              THttpResponse& response);
  void HandleBackupRunNow(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleBackupRestore(const THttpRequest& request, const TJson& body,
                           THttpResponse& response);
  void HandleVaultStatus(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleVaultRestore(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleVaultDelete(const THttpRequest& request, const TJson& body, THttpResponse& response);
  // Uploads an archive to the vault; false with the user's message when it did not land.
  bool VaultUpload(const std::string& fileName, const std::string& cloudEmail,
                   const std::string& passphrase, const std::string& archive, std::string& error);
  // A database entry put back through the ledger port (request lock).
  bool RestoreDatabaseFile(const std::string& name, std::string bytes, std::string& error);

  // The messaging routes (suite/messaging/).
  void HandleIntegrations(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleSmsSend(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleNotify(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleMessagingSend(const THttpRequest& request, const TJson& body,
                           THttpResponse& response);
  void HandleProviderRequest(const THttpRequest& request, const TJson& body,
                             THttpResponse& response);
  void HandleSupportTicket(const THttpRequest& request, const TJson& body,
                           THttpResponse& response);
  void HandleErrorReport(const THttpRequest& request, const TJson& body, THttpResponse& response);
  // The members every report to the maker service opens with: application, version, platform
  // and machine.
  nlohmann::ordered_json MakerPayloadHead() const;

  // The information answer's text, built with the manager lock held; the text-message log and
  // the tickets are empty for a caller who may not see them.
  std::string BuildInfoJson(const TCallerRights& may);

  // The team sync routes (suite/sync/).
  void HandleSyncPing(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleSyncExport(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleSyncImport(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleCloudSyncNow(const THttpRequest& request, const TJson& body,
                          THttpResponse& response);

  // Merchant payments, printers and the cash drawer, customers and the business profile.
  void HandlePaystackCharge(const THttpRequest& request, const TJson& body,
                            THttpResponse& response);
  void HandlePaystackVerify(const THttpRequest& request, const TJson& body,
                            THttpResponse& response);
  void HandlePaypalCreate(const THttpRequest& request, const TJson& body,
                          THttpResponse& response);
  void HandlePaypalVerify(const THttpRequest& request, const TJson& body,
                          THttpResponse& response);
  void HandleHardwareScan(const THttpRequest& request, const TJson& body,
                          THttpResponse& response);
  void HandleHardwarePrint(const THttpRequest& request, const TJson& body,
                           THttpResponse& response);
  void HandleCashDrawer(const THttpRequest& request, const TJson& body, THttpResponse& response);
  void HandleBusinessProfile(const THttpRequest& request, const TJson& body,
                             THttpResponse& response);
  void HandleCustomers(const THttpRequest& request, const TJson& body, THttpResponse& response);

  // The scheduler thread's loop; returns once a stop is asked.
  void RunScheduler();
  // Waits up to the time, returning early (true) once a stop has been asked.
  bool WaitForStop(std::chrono::milliseconds time);

  // The steps of a maker-service round (CloudSyncTick), each copying what it needs under the
  // manager lock and making its outbound calls without it.
  void ResendUnsentTickets();    // support tickets not yet delivered (suite/messaging/)
  void PushTeamSyncIfEnabled();  // the cloud push when team sync is set up (suite/sync/)
  void CheckForUpdate();         // the update manifest (suite/updates/)
  // Starts a staged update's script (suite/updates/).
  void StartPendingUpdate(const std::string& script);

  const std::string appSlug_;
  const std::string appName_;
  const std::string appDir_;
  const std::string machineId_;
  const std::string lanAddress_;
  const TServiceAddresses addresses_;
  const tandaro::suite::TScheduleTiming timing_;
  ILedgerPort* ledger_;
  std::atomic<uint16_t> port_{0};
  std::function<void(int)> exitProcess_;
  std::function<bool(const std::vector<std::string>&)> startUpdate_;

  mutable std::mutex lock_;  // the manager lock
  TOrvaneState state_;       // guarded by lock_

  // Background threads. Stopping sets stop_ under lock_ and wakes every waiter.
  struct TOneShot {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::condition_variable wake_;
  bool stop_ = false;             // guarded by lock_
  std::mutex oneShotsLock_;       // guards oneShots_ (never taken with lock_ held)
  std::mutex restoreLock_;        // one restore at a time: they share the staging folder
  std::vector<TOneShot> oneShots_;
  std::thread scheduler_;
};
