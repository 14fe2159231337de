// TDuesBook: what the contribution schedules make each member owe up to a day, and how their
// payments to a fund settle it. Dues are worked out when they are read, never stored: the book
// is built once per read from the schedules, the excusals and the day, and then applied member
// by member, so a list of every member costs one pass over the register and its receipts.
//
// The rules it keeps:
//  - a version's dues fall on its due dates from its effective date until the next version's,
//    its own end date or the day, whichever comes first;
//  - a member owes the dues falling on or after the day they joined and, for a member who left,
//    on or before the day they left; a version with a member list only its members' dues;
//  - an excused due owes nothing;
//  - a fund's payments settle its dues oldest first (equal dates by schedule); what is paid
//    beyond every due is paid ahead.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledger/schedule_records.h"

namespace tandaro::ledger {

// The dates a version falls due on from `from` to `to` (both yyyy-mm-dd, inclusive), oldest
// first. A monthly day past a month's end falls on its last day.
std::vector<std::string> VersionDueDates(const TScheduleVersion& version, const std::string& from,
                                         const std::string& to);

// The funds a schedule may collect for, in the order standings are given.
inline constexpr std::array<const char*, 2> kScheduleFunds = {kSharesFund, kWelfareFund};

// A member as the dues see them: yyyy-mm-dd days, leftOn "" while in the group.
struct TDuesMember {
  int64_t id = 0;
  std::string_view joinedOn;
  std::string_view leftOn;
};

// What a member paid to each fund of kScheduleFunds, in cents.
using TFundCents = std::array<int64_t, kScheduleFunds.size()>;

class TDuesBook {
 public:
  // The dues of every schedule up to `today` (yyyy-mm-dd). The schedules' versions are oldest
  // first, their member lists in ascending order (as the store reads them).
  TDuesBook(const std::vector<TSchedule>& schedules, const std::vector<TExcusal>& excusals,
            const std::string& today);

  // The member's dues in every fund, oldest first within a fund, with what `paid` settled of
  // each, and the standing of every fund with a schedule.
  TMemberDues Dues(const TDuesMember& member, const TFundCents& paid) const;
  // Only the standings: what the arrears list needs, without a row per due.
  std::vector<TFundStanding> Standings(const TDuesMember& member, const TFundCents& paid) const;

 private:
  struct Due {
    int64_t scheduleId;
    std::string dueDate;
    std::string period;
    int64_t cents;
    int memberList;  // the version's list in member_lists_; -1 for every member
  };
  // Called for each due the member owes or is excused from, oldest first, with the cents their
  // payments settled of it.
  using DueVisit = std::function<void(const Due&, bool excused, int64_t settled)>;
  TFundStanding Walk(size_t fund, const TDuesMember& member, int64_t paid,
                     const DueVisit& visit) const;
  // Whether one of the member's excusals (null: none) covers the due.
  static bool Excused(const std::vector<TExcusal>* excusals, const Due& due);

  std::array<std::vector<Due>, kScheduleFunds.size()> dues_by_fund_;
  std::array<bool, kScheduleFunds.size()> scheduled_{};  // whether the fund has a schedule
  std::unordered_map<int64_t, std::vector<TExcusal>> excusals_;  // by member
  std::vector<std::vector<int64_t>> member_lists_;
};

}  // namespace tandaro::ledger
