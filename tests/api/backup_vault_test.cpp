// The remote vault against a stand-in for the maker's service on 127.0.0.1: the upload a run
// makes (members in order, with the owner's proof), status and delete passed through, a vault
// restore through the ordinary restore, and our own answers when the vault cannot be used.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/text_util.h"
#include "suite/core/helpers.h"
#include "tests/api/backup_fixture.h"
#include "tests/fakes/fake_service.h"

using namespace tandaro::test;

namespace {

// Drives a real backup server over HTTP while its vault address points at a local fake, then
// checks both sides: what the caller is answered and what the fake recorded. Each test scripts the
// fake's answer for a path first, posts to the backup routes, and reads the recorded requests
// afterwards. The unreachable case instead points the server at an address whose listener has
// already gone.
constexpr const char* kUpload = "/api/suite/tandaro/cloud-backup/upload";
constexpr const char* kStatus = "/api/suite/tandaro/cloud-backup/status";

// A server whose vault is the fake.
struct VaultServer {
  // Members are built in this order and destroyed in reverse, and the order matters: the fake must
  // be listening before its address can go into the environment variable, and the variable must be
  // set before the backup server starts. The machine id is read from that running server, so it
  // comes last.
  FakeService vault;
  ScopedEnv base{"ORVANE_VAULT_BASE", vault.BaseUrl()};
  BackupServer bs;
  std::string machineId = bs.ts().program().Manager().MachineId();

  // The owner (lower-cased) and passphrase behind the label that is fixed for every vault.
  std::string Proof(const std::string& subject, const std::string& passphrase) const {
    return tandaro::suite::Sha256Hex("ORV_VAULT_PROOF_V1|tandaro|" +
                                     tandaro::text::LowerAscii(subject) + "|" + passphrase);
  }
  ApiAnswer Post(const std::string& path, const OJson& body) {
    return ApiPost(bs.ts(), "/api/orvane/backup/cloud/" + path, body);
  }
};

}  // namespace

TEST(BackupVault, ARunUploadsTheArchiveWithTheOwnersProof) {
  VaultServer v;
  v.vault.Answer("POST", kUpload, {200, {}, "{\"ok\":true,\"id\":\"b1\"}"});
  const ApiAnswer a = v.bs.RunNow({{"passphrase", kBackupPassphrase},
                                   {"cloudEmail", " Treasurer@Chama.KE "},
                                   {"uploadToCloud", true}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["cloudSaved"], true);
  EXPECT_EQ(a.json["message"], "Backup saved safely to Device & Remote Cloud (" +
                                   a.json["fileName"].get<std::string>() + ").");
  const auto requests = v.vault.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, kUpload);
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  const OJson body = OJson::parse(requests[0].body);
  // Vector equality compares the order of the keys too, so a reordered, missing or extra member
  // fails here.
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"email", "machine_id", "vault_proof", "filename",
                                                  "device_name", "app_version", "backup_base64"}));
  EXPECT_EQ(body["email"], "treasurer@chama.ke");
  EXPECT_EQ(body["machine_id"], v.machineId);
  EXPECT_EQ(body["vault_proof"], v.Proof("treasurer@chama.ke", kBackupPassphrase));
  EXPECT_EQ(body["filename"], a.json["fileName"]);
  EXPECT_EQ(body["app_version"], "1.2.0");
  // The expected value is encoded from the file left on the device, so the upload must hold the
  // same bytes as the local copy.
  EXPECT_EQ(body["backup_base64"], tandaro::Base64Encode(ReadWholeFile(a.json["localPath"])));
  EXPECT_FALSE(v.bs.Status()["config"]["lastCloudBackupAt"].get<std::string>().empty());
}

TEST(BackupVault, AFailedUploadIsANoteOnASavedBackup) {
  VaultServer v;
  struct Case {
    FakeAnswer answer;
    std::string note;
  };
  // The first answer is JSON with an error text, which becomes the note once trimmed: " Vault is
  // full. " gives "Vault is full.". The second, "oops", is not JSON, so the note is built from the
  // HTTP code.
  for (const Case& c : {Case{{413, {}, "{\"ok\":false,\"error\":\" Vault is full. \"}"}, "Vault is full."},
                        Case{{500, {}, "oops"}, "Remote Cloud upload did not complete (code 500)."}}) {
    v.vault.Answer("POST", kUpload, c.answer);
    const ApiAnswer a = v.bs.RunNow({{"passphrase", kBackupPassphrase}, {"uploadToCloud", true}});
    // The run still answers 200, because the local archive was written; the failed upload shows
    // only in the members checked below.
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(a.json["status"], "warning");
    EXPECT_EQ(a.json["cloudError"], c.note);
    EXPECT_EQ(a.json["message"], "Backup saved safely on this device (" +
                                     a.json["fileName"].get<std::string>() +
                                     "). Remote Cloud note: " + c.note);
  }
}

TEST(BackupVault, StatusAndDeletePassTheServicesAnswerThrough) {
  VaultServer v;
  v.vault.Answer("POST", kStatus, {200, {}, "{\"ok\":true,\"backups\":[{\"id\":\"b 1\"}]}"});
  // The id "b 1" has a space, so it must be percent-encoded in the path; the fake holds this
  // answer under b%201 only.
  v.vault.Answer("POST", "/api/suite/tandaro/cloud-backup/delete/b%201",
                 {410, {}, "{\"ok\":false,\"error\":\"Already gone.\"}"});

  const ApiAnswer status = v.Post("status", OJson::object());
  EXPECT_EQ(status.status, 200);
  // Comparing raw text also catches changes in key order or spacing that a parsed comparison could
  // miss.
  EXPECT_EQ(status.raw, "{\"ok\":true,\"backups\":[{\"id\":\"b 1\"}]}");
  // No passphrase known: no proof, and the machine stands for the owner.
  EXPECT_EQ(OJson::parse(v.vault.Requests().back().body),
            OJson({{"email", ""}, {"machine_id", v.machineId}}));

  ExpectRefusal(v.Post("delete", {{"backupId", "  "}}), 422, "Missing backup ID.");
  const ApiAnswer gone = v.Post("delete", {{"backupId", "b 1"}, {"passphrase", kBackupPassphrase}});
  EXPECT_EQ(gone.status, 410);
  EXPECT_EQ(gone.raw, "{\"ok\":false,\"error\":\"Already gone.\"}");
  // No e-mail is set on this server, so the machine id takes the owner's place in the proof.
  EXPECT_EQ(OJson::parse(v.vault.Requests().back().body)["vault_proof"],
            v.Proof(v.machineId, kBackupPassphrase));
}

TEST(BackupVault, RestoreGoesThroughTheOrdinaryRestore) {
  VaultServer v;
  AddMember(v.bs.ts(), "M001", "Wanjiru Kamau", 1500);
  const std::string archive = ReadWholeFile(v.bs.RunNow().json["localPath"]);
  // Added after the archive was made, so the ledger counts 2 members until a restore succeeds and
  // 1 afterwards.
  AddMember(v.bs.ts(), "M002", "Otieno Odhiambo", 800);
  const std::string download = "/api/suite/tandaro/cloud-backup/download/b1";

  ExpectRefusal(v.Post("restore", {{"passphrase", kBackupPassphrase}}), 422,
                "Select a Remote Cloud backup to restore.");
  // The stored passphrase from the run serves when none is given.
  struct Case {
    FakeAnswer answer;
    long status;
    std::string raw;
  };
  // A refusal from the vault keeps its own status and body. A 200 that is not an object becomes
  // our 502, and a copy that is blank after trimming becomes our 404.
  const std::vector<Case> cases = {
      {{404, {}, "{\"ok\":false,\"error\":\"No such backup.\"}"}, 404,
       "{\"ok\":false,\"error\":\"No such backup.\"}"},
      {{200, {}, "[\"not an object\"]"}, 502,
       "{\"ok\":false,\"error\":\"Could not read Remote Cloud backup.\"}"},
      {{200, {}, "{\"ok\":true,\"backup_base64\":\"  \"}"}, 404,
       "{\"ok\":false,\"error\":\"Remote Cloud backup copy was empty.\"}"},
  };
  for (const Case& c : cases) {
    v.vault.Answer("POST", download, c.answer);
    const ApiAnswer a = v.Post("restore", {{"backupId", "b1"}});
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.raw, c.raw);
    // Still 2 members: a failed download must leave the ledger untouched.
    EXPECT_EQ(v.bs.State()["kpis"]["memberCount"], 2);
  }
  v.vault.Answer("POST", download,
                 {200, {}, OJson{{"ok", true}, {"backup_base64", tandaro::Base64Encode(archive)}}.dump()});
  const ApiAnswer restored = v.Post("restore", {{"backupId", "b1"}});
  ASSERT_EQ(restored.status, 200) << restored.raw;
  EXPECT_EQ(v.bs.State()["kpis"]["memberCount"], 1);
  const OJson body = OJson::parse(v.vault.Requests().back().body);
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"email", "machine_id", "vault_proof", "as_json"}));
  EXPECT_EQ(body["as_json"], true);
}

TEST(BackupVault, AnUnreachableVaultGetsOurOwnAnswers) {
  // The fake lives only long enough to give a local address; once the scope ends nothing listens
  // there, so connections fail without leaving the machine.
  std::string closedBase;
  {
    FakeService gone;
    closedBase = gone.BaseUrl();
  }
  ScopedEnv base("ORVANE_VAULT_BASE", closedBase);
  BackupServer bs;
  const auto post = [&](const std::string& path, const OJson& body) {
    return ApiPost(bs.ts(), "/api/orvane/backup/cloud/" + path, body);
  };
  ExpectRefusal(post("status", OJson::object()), 503,
                "Could not connect to Remote Cloud right now. Check your internet connection.");
  ExpectRefusal(post("delete", {{"backupId", "b1"}}), 503,
                "Could not connect to Remote Cloud right now.");
  // The vault is just as unreachable here, yet the answer is 422 and not 503: the missing
  // passphrase is noticed before any download. This must stay ahead of the run below, whose
  // passphrase would be stored and used instead.
  ExpectRefusal(post("restore", {{"backupId", "b1"}}), 422,
                "Enter your Backup Password (at least 4 characters) to unlock and restore this "
                "cloud backup.");
  ExpectRefusal(post("restore", {{"backupId", "b1"}, {"passphrase", kBackupPassphrase}}), 503,
                "Could not download backup from Remote Cloud. Check your internet connection.");
  const ApiAnswer run = bs.RunNow({{"passphrase", kBackupPassphrase}, {"uploadToCloud", true}});
  EXPECT_EQ(run.json["cloudError"],
            "Could not connect to Remote Cloud right now. Your backup is still saved safely on "
            "this device.");
}
