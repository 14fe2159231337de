// Contribution schedules and what they make members owe: the records TChamaDB reads and writes
// for a schedule, its versions and a member's excusal, and the dues and arrears it works out
// from them and the members' receipts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The funds a schedule collects for, named as a receipt's parts are.
inline constexpr const char* kSharesFund = "shares";
inline constexpr const char* kWelfareFund = "welfare";

// How often a contribution falls due.
inline constexpr const char* kWeekly = "weekly";      // on a weekday, 1 (Monday) to 7 (Sunday)
inline constexpr const char* kMonthly = "monthly";    // on a day of the month, 1 to 31
inline constexpr const char* kMeetings = "meetings";  // on each meeting date listed

// The terms of a schedule from `effective_from` until the next version's (or its own end date).
// A change never edits a version: it adds one, so the dues before it stay as they were.
struct TScheduleVersion {
  int64_t id = 0;
  std::string effective_from;  // yyyy-mm-dd
  double amount_kes = 0;
  std::string frequency;       // kWeekly, kMonthly or kMeetings
  int due_day = 0;             // the weekday (weekly) or the day of the month (monthly); else 0
  std::vector<std::string> meeting_dates;  // kMeetings: the days it falls due, in order
  std::string end_date;        // yyyy-mm-dd, the last day a due may fall on; "" for no end
  std::vector<int64_t> member_ids;  // the members it applies to; empty for every member
  std::string made_by;
  std::string made_at;
};

// A schedule: one fund, a start date (its first version's) and its versions, oldest first.
struct TSchedule {
  int64_t id = 0;
  std::string fund;
  std::string start_date;
  std::vector<TScheduleVersion> versions;
};

// A member owes nothing to the schedule for the dues falling from `from_date` to `to_date`.
struct TExcusal {
  int64_t id = 0;
  int64_t member_id = 0;
  int64_t schedule_id = 0;
  std::string from_date;
  std::string to_date;
  std::string reason;
  std::string made_by;
  std::string made_at;
};

// A new schedule (scheduleId 0: fund and fromDate as its start) or a change of one (fromDate:
// the day the change takes effect; the fund stays the schedule's). Dates are typed as
// yyyy-mm-dd; endDate "" for no end; memberIds empty for every member.
struct TScheduleInput {
  int64_t scheduleId = 0;
  std::string fund;
  std::string fromDate;
  double amountKes = 0;
  std::string frequency;
  int dueDay = 0;
  std::vector<std::string> meetingDates;
  std::string endDate;
  std::vector<int64_t> memberIds;
  std::string who;
};

struct TExcusalInput {
  int64_t memberId = 0;
  int64_t scheduleId = 0;
  std::string fromDate;
  std::string toDate;
  std::string reason;
  std::string who;
};

// One contribution a member owed (its due date today or earlier) and what their payments to
// the fund covered of it, the oldest due first. An excused due owes nothing.
struct TDue {
  int64_t schedule_id = 0;
  std::string fund;
  std::string period;    // "yyyy-mm" for a monthly due, else its due date
  std::string due_date;  // yyyy-mm-dd
  double amount_kes = 0;
  double paid_kes = 0;
  bool excused = false;
};

// A member's standing in one fund: what fell due (excused dues left out), what their receipts
// paid to it, what is still owed and since which due, and what was paid ahead.
struct TFundStanding {
  std::string fund;
  double due_kes = 0;
  double paid_kes = 0;
  double arrears_kes = 0;
  std::string oldest_unpaid;  // the due date of the oldest due not paid in full; "" for none
  std::string oldest_period;
  double prepaid_kes = 0;
};

// A member's dues and standing in every fund that has a schedule.
struct TMemberDues {
  int64_t member_id = 0;
  std::vector<TDue> dues;
  std::vector<TFundStanding> funds;
};

// One member in arrears over all funds: the sum owed and the oldest due not paid in full.
struct TMemberArrears {
  int64_t member_id = 0;
  std::string member_no;
  std::string full_name;
  double arrears_kes = 0;
  std::string oldest_unpaid;
  double prepaid_kes = 0;
};

// The order of the arrears list: the most owed first, or the longest owed first (ties by
// member number either way).
enum class TArrearsOrder { kAmount, kAge };

// The group's arrears: the sum owed and how many members owe.
struct TArrearsTotals {
  double arrears_kes = 0;
  int64_t members_in_arrears = 0;
};
