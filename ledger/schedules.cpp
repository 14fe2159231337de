// Contribution schedules: creating one, changing it from a date forward (a new version; the
// versions before it stay), excusing a member for a stretch of days, and reading them back.
#include <algorithm>

#include "base/text_util.h"
#include "ledger/input_rules.h"
#include "ledger/made_by.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::Trim;

namespace {

// A typed day as yyyy-mm-dd, or false with the message the other dates give.
bool ReadDay(const std::string& typed, std::string& date, std::string& msg) {
  if (tandaro::ledger::ReadCalendarDate(typed, date)) return true;
  msg = "Please enter the date as yyyy-mm-dd, for example " +
        tandaro::clock::NowText("%Y-%m-%d") + ".";
  return false;
}

// Lets " Weekly " match kWeekly. The parameter is unsigned char because std::tolower is undefined
// for negative values, which a plain char can hold for bytes outside ASCII.
std::string LowerTrim(const std::string& text) {
  std::string t = Trim(text);
  std::transform(t.begin(), t.end(), t.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return t;
}

// The version's terms from the input, checked; its effective date and member list are the
// caller's.
bool ReadTerms(const TScheduleInput& in, TScheduleVersion& v, std::string& msg) {
  // Fills v as it goes, so after a refusal v may be half filled; SaveSchedule then returns without
  // using it. Only the terms that belong to the chosen frequency are read, so due_day stays 0 for
  // a meetings schedule whatever the input holds.
  if (!tandaro::ledger::AmountAccepted(in.amountKes, msg)) return false;
  v.amount_kes = in.amountKes;
  v.frequency = LowerTrim(in.frequency);
  if (v.frequency == kWeekly) {
    if (in.dueDay < 1 || in.dueDay > 7) {
      msg = "A weekly schedule falls due on a weekday from 1 (Monday) to 7 (Sunday).";
      return false;
    }
    v.due_day = in.dueDay;
  } else if (v.frequency == kMonthly) {
    if (in.dueDay < 1 || in.dueDay > 31) {
      msg = "A monthly schedule falls due on a day of the month from 1 to 31.";
      return false;
    }
    v.due_day = in.dueDay;
  } else if (v.frequency == kMeetings) {
    for (const std::string& typed : in.meetingDates) {
      std::string date;
      if (!ReadDay(typed, date, msg)) return false;
      v.meeting_dates.push_back(date);
    }
    if (v.meeting_dates.empty()) {
      msg = "Please list the meeting dates the contribution falls due on.";
      return false;
    }
    // Sorted first, because std::unique drops only neighbours that are equal. As yyyy-mm-dd text
    // the dates sort by day: 2024-03-05, 2024-02-06, 2024-03-05 becomes 2024-02-06, 2024-03-05. A
    // repeated date would otherwise be stored twice.
    std::sort(v.meeting_dates.begin(), v.meeting_dates.end());
    v.meeting_dates.erase(std::unique(v.meeting_dates.begin(), v.meeting_dates.end()),
                          v.meeting_dates.end());
  } else {
    msg = "A schedule falls due weekly, monthly or on the meeting dates listed.";
    return false;
  }
  // A blank end date skips ReadDay and leaves end_date empty, which stands for no end.
  if (!Trim(in.endDate).empty() && !ReadDay(in.endDate, v.end_date, msg)) return false;
  return true;
}

// Asks only whether the row exists; the member's standing is not looked at.
bool MemberKnown(TChamaDB& db, int64_t memberId) {
  auto q = db.Prepare("SELECT 1 FROM members WHERE id = :id;");
  return !q.Bind(":id", memberId).Open().Eof();
}

// Shared by SaveSchedule and ExcuseMember, so both refuse in the same words.
const char* const kNoMember = "Please select a registered Chama member first.";
const char* const kNoSchedule = "Schedule not found.";

}  // namespace

// Adds a version in either case: with scheduleId 0 it creates the schedule row first, otherwise it
// hangs the version on the schedule named. Terms and dates are checked before the write begins;
// whatever depends on stored rows is checked inside it. scheduleId is 0 after a refusal.
bool TChamaDB::SaveSchedule(const TScheduleInput& in, int64_t& scheduleId, std::string& msg) {
  scheduleId = 0;
  msg.clear();
  TScheduleVersion v;
  if (!ReadTerms(in, v, msg)) return false;
  if (!ReadDay(in.fromDate, v.effective_from, msg)) return false;
  // Text comparison is enough for yyyy-mm-dd dates. An end on the start date itself is accepted.
  if (!v.end_date.empty() && v.end_date < v.effective_from) {
    msg = "The end date cannot be before the start date.";
    return false;
  }
  v.member_ids = in.memberIds;
  std::sort(v.member_ids.begin(), v.member_ids.end());
  // Leaves each member once, so the version gets one row per member. An empty list stays empty and
  // means the schedule applies to everyone.
  v.member_ids.erase(std::unique(v.member_ids.begin(), v.member_ids.end()), v.member_ids.end());
  const std::string fund = LowerTrim(in.fund);
  const std::string who = tandaro::ledger::MadeBy(in.who);
  const std::string now = tandaro::clock::NowText("%Y-%m-%d %H:%M:%S");
  // A working copy: the caller's scheduleId is set only after the write has succeeded.
  int64_t id = in.scheduleId;
  const bool saved = tandaro::ledger::RunWrite(conn_, msg, [&] {
    // The fund is checked only for a new schedule. A change ignores the fund in the input, as the
    // version row holds none.
    if (id == 0) {
      if (fund != kSharesFund && fund != kWelfareFund) {
        msg = "Please choose the fund the schedule collects for: shares or welfare.";
        return false;
      }
    } else {
      // GROUP BY matters here: without it MAX would return one row of NULLs for an unknown id, and
      // the Eof test could not tell that the schedule is missing.
      auto q = conn_.Prepare(
          "SELECT s.start_date AS start_date, MAX(v.effective_from) AS latest FROM "
          "contribution_schedules s JOIN schedule_versions v ON v.schedule_id = s.id WHERE s.id "
          "= :id GROUP BY s.id;");
      q.Bind(":id", id).Open();
      if (q.Eof()) {
        msg = kNoSchedule;
        return false;
      }
      // The first version takes effect on the start date, so the test after this one would refuse
      // such a day as well; this one comes first to name the start date in the message.
      if (v.effective_from < q.Text("start_date")) {
        msg = "A change cannot take effect before the schedule starts (" + q.Text("start_date") +
              ").";
        return false;
      }
      // The day must be strictly later. With the latest change on 2024-06-01, that day is refused
      // and 2024-06-02 accepted, so no two versions of a schedule share a day and their order is
      // plain.
      if (v.effective_from <= q.Text("latest")) {
        msg = "A change takes effect after the schedule's latest change (" + q.Text("latest") +
              ").";
        return false;
      }
    }
    // All members are checked before the first insert, so an unknown one is refused with nothing
    // written.
    for (int64_t member : v.member_ids) {
      if (!MemberKnown(*this, member)) {
        msg = kNoMember;
        return false;
      }
    }
    if (id == 0) {
      conn_.Prepare(
               "INSERT INTO contribution_schedules (fund, start_date, made_by, made_at) VALUES "
               "(:f, :s, :by, :at);")
          .Bind(":f", fund)
          .Bind(":s", v.effective_from)
          .Bind(":by", who)
          .Bind(":at", now)
          .Execute();
      // Taken at once, because the version insert below moves the last row id on and needs this id
      // as its owner.
      id = conn_.LastInsertRowId();
    }
    conn_.Prepare(
             "INSERT INTO schedule_versions (schedule_id, effective_from, amount_kes, frequency, "
             "due_day, end_date, made_by, made_at) VALUES (:s, :from, :amt, :fq, :day, :end, "
             ":by, :at);")
        .Bind(":s", id)
        .Bind(":from", v.effective_from)
        .Bind(":amt", v.amount_kes)
        .Bind(":fq", v.frequency)
        .Bind(":day", v.due_day)
        .Bind(":end", v.end_date)
        .Bind(":by", who)
        .Bind(":at", now)
        .Execute();
    // Kept in a variable because the inserts that follow can change the last row id, while both
    // loops need the version's.
    const int64_t versionId = conn_.LastInsertRowId();
    for (int64_t member : v.member_ids)
      conn_.Prepare("INSERT INTO schedule_version_members (version_id, member_id) VALUES (:v, :m);")
          .Bind(":v", versionId)
          .Bind(":m", member)
          .Execute();
    for (const std::string& date : v.meeting_dates)
      conn_.Prepare("INSERT INTO schedule_meeting_dates (version_id, meeting_date) VALUES (:v, :d);")
          .Bind(":v", versionId)
          .Bind(":d", date)
          .Execute();
    return true;
  });
  if (saved) scheduleId = id;
  return saved;
}

// Records that a member owes nothing to one schedule for a stretch of days. Each call adds a row
// of its own and does not merge it with earlier excusals. Dates and reason are checked before the
// write, member and schedule inside it; excusalId stays 0 on a refusal.
bool TChamaDB::ExcuseMember(const TExcusalInput& in, int64_t& excusalId, std::string& msg) {
  excusalId = 0;
  msg.clear();
  std::string from, to;
  if (!ReadDay(in.fromDate, from, msg) || !ReadDay(in.toDate, to, msg)) return false;
  // Equal dates pass and excuse a single day.
  if (to < from) {
    msg = "The last day of an excusal cannot be before its first day.";
    return false;
  }
  const std::string reason = Trim(in.reason);
  if (!tandaro::ledger::ReasonAccepted(reason, "Please give the reason the member is excused.",
                                       msg))
    return false;
  int64_t id = 0;
  const bool saved = tandaro::ledger::RunWrite(conn_, msg, [&] {
    if (!MemberKnown(*this, in.memberId)) {
      msg = kNoMember;
      return false;
    }
    auto schedule = conn_.Prepare("SELECT 1 FROM contribution_schedules WHERE id = :id;");
    if (schedule.Bind(":id", in.scheduleId).Open().Eof()) {
      msg = kNoSchedule;
      return false;
    }
    conn_.Prepare(
             "INSERT INTO schedule_excusals (member_id, schedule_id, from_date, to_date, reason, "
             "made_by, made_at) VALUES (:m, :s, :from, :to, :why, :by, :at);")
        .Bind(":m", in.memberId)
        .Bind(":s", in.scheduleId)
        .Bind(":from", from)
        .Bind(":to", to)
        .Bind(":why", reason)
        .Bind(":by", tandaro::ledger::MadeBy(in.who))
        .Bind(":at", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"))
        .Execute();
    id = conn_.LastInsertRowId();
    return true;
  });
  if (saved) excusalId = id;
  return saved;
}

bool TChamaDB::HasSchedules() {
  return !OpenQuery("SELECT 1 FROM contribution_schedules LIMIT 1;").Eof();
}

// Builds the tree from four reads: schedules, then versions, then each version's members and
// meeting dates. The order matters, since every read attaches its rows to what an earlier one
// placed.
std::vector<TSchedule> TChamaDB::Schedules() {
  std::vector<TSchedule> schedules;
  for (auto q = OpenQuery("SELECT id, fund, start_date FROM contribution_schedules ORDER BY id;");
       !q.Eof(); q.Next())
    schedules.push_back(TSchedule{q.Int("id"), q.Text("fund"), q.Text("start_date"), {}});
  // Versions, member lists and meeting dates are few: each read whole and matched in order.
  for (auto q = OpenQuery(
           "SELECT id, schedule_id, effective_from, amount_kes, frequency, due_day, end_date, "
           "made_by, made_at FROM schedule_versions ORDER BY schedule_id, effective_from;");
       !q.Eof(); q.Next()) {
    // The query sorts by effective_from within a schedule, so appending here leaves each
    // schedule's versions oldest first.
    const auto owner = std::find_if(schedules.begin(), schedules.end(),
                                    [&](const TSchedule& s) { return s.id == q.Int("schedule_id"); });
    if (owner == schedules.end()) continue;
    TScheduleVersion v;
    v.id = q.Int("id");
    v.effective_from = q.Text("effective_from");
    v.amount_kes = q.Float("amount_kes");
    v.frequency = q.Text("frequency");
    v.due_day = static_cast<int>(q.Int("due_day"));
    v.end_date = q.Text("end_date");
    v.made_by = q.Text("made_by");
    v.made_at = q.Text("made_at");
    owner->versions.push_back(std::move(v));
  }
  // Finds a version already placed, or nullptr. The pointer is good only while no versions are
  // added, because a growing vector moves its elements; so this is used after the loop above has
  // finished.
  auto version = [&](int64_t id) -> TScheduleVersion* {
    for (TSchedule& s : schedules)
      for (TScheduleVersion& v : s.versions)
        if (v.id == id) return &v;
    return nullptr;
  };
  // A version with no rows here keeps an empty member_ids, which means every member.
  for (auto q = OpenQuery(
           "SELECT version_id, member_id FROM schedule_version_members ORDER BY version_id, "
           "member_id;");
       !q.Eof(); q.Next())
    if (TScheduleVersion* v = version(q.Int("version_id"))) v->member_ids.push_back(q.Int("member_id"));
  // Sorted by date within a version, so the list comes back in the order SaveSchedule gave it.
  for (auto q = OpenQuery(
           "SELECT version_id, meeting_date FROM schedule_meeting_dates ORDER BY version_id, "
           "meeting_date;");
       !q.Eof(); q.Next())
    if (TScheduleVersion* v = version(q.Int("version_id")))
      v->meeting_dates.push_back(q.Text("meeting_date"));
  return schedules;
}

// Gives all excusals in the order they were numbered. The braces fill TExcusal by position, so a
// change to its fields must be matched here.
std::vector<TExcusal> TChamaDB::ScheduleExcusals() {
  std::vector<TExcusal> excusals;
  for (auto q = OpenQuery(
           "SELECT id, member_id, schedule_id, from_date, to_date, reason, made_by, made_at FROM "
           "schedule_excusals ORDER BY id;");
       !q.Eof(); q.Next())
    excusals.push_back(TExcusal{q.Int("id"), q.Int("member_id"), q.Int("schedule_id"),
                                q.Text("from_date"), q.Text("to_date"), q.Text("reason"),
                                q.Text("made_by"), q.Text("made_at")});
  return excusals;
}
