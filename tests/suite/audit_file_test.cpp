// The audit trail beside the staff document: each save appends exactly the entries it added,
// also past the document's cap and for entries that repeat one another, and a full file is moved
// aside whole instead of being cut.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "suite/access/audit_file.h"
#include "suite/access/rbac_document.h"
#include "suite/access/rbac_store.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::suite;
using namespace tandaro::suite::access;
using tandaro::test::ReadWholeFile;
using tandaro::test::TempDir;
using tandaro::test::WriteWholeFile;

namespace {

class AuditFileTest : public ::testing::Test {
 protected:
  // The events of the trail file's lines, in file order.
  std::vector<std::string> TrailEvents(const std::string& name = kAuditFile) {
    std::vector<std::string> events;
    std::istringstream lines(ReadWholeFile(dir_.File("data/" + name)));
    for (std::string line; std::getline(lines, line);)
      events.push_back(TOrderedJson::parse(line)["event"]);
    return events;
  }
  void Record(const std::vector<std::string>& events) {
    auto held = manager_.Lock();
    TOrderedJson document = LoadRbacDocument(manager_, held);
    for (const std::string& event : events) AppendAuditEntry(document, "Mary", event);
    SaveRbacDocument(manager_, held, document);
  }

  TempDir dir_;
  TOrvaneManager manager_{"tandaro", "Tandaro", dir_.path(), nullptr};
};

}  // namespace

TEST_F(AuditFileTest, EverySaveAppendsWhatItAddedOldestFirst) {
  // Identical entries in one second (a guessing run) are each kept.
  Record({"Failed PIN", "Failed PIN", "Failed PIN"});
  Record({});
  Record({"Signed in"});
  EXPECT_EQ(TrailEvents(), (std::vector<std::string>{"Failed PIN", "Failed PIN", "Failed PIN",
                                                     "Signed in"}));
  // The count never reaches the stored document.
  EXPECT_EQ(ReadWholeFile(dir_.File("data/orvane_rbac.json")).find(kNewAuditEntries),
            std::string::npos);
}

TEST_F(AuditFileTest, TheTrailKeepsWhatTheDocumentsHundredDrop) {
  std::vector<std::string> events;
  for (int i = 1; i <= 150; ++i) events.push_back("Event " + std::to_string(i));
  for (int i = 0; i < 150; i += 50)
    Record(std::vector<std::string>(events.begin() + i, events.begin() + i + 50));
  EXPECT_EQ(TrailEvents(), events);
  auto held = manager_.Lock();
  const TOrderedJson document = LoadRbacDocument(manager_, held);
  ASSERT_EQ(document["auditLog"].size(), kAuditLogCap);
  EXPECT_EQ(document["auditLog"][0]["event"], "Event 150");
}

TEST_F(AuditFileTest, AFullFileIsMovedAsideWholeUnderTheNextFreeNumber) {
  const std::string full(kAuditFileLimit, 'x');
  WriteWholeFile(dir_.File("data/orvane_audit.1.log"), "older\n");
  WriteWholeFile(dir_.File("data/orvane_audit.log"), full);
  Record({"After the move"});
  EXPECT_EQ(ReadWholeFile(dir_.File("data/orvane_audit.1.log")), "older\n");
  EXPECT_EQ(ReadWholeFile(dir_.File("data/orvane_audit.2.log")), full);
  EXPECT_EQ(TrailEvents(), std::vector<std::string>{"After the move"});
}
