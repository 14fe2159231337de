// Working out dues from the schedules and settling them with a member's payments, oldest first.
#include "ledger/dues_book.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ledger/calendar_days.h"
#include "ledger/money_tolerance.h"

namespace tandaro::ledger {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Due day 31 from 2024-01-15 to 2024-03-10 gives 2024-01-31 and 2024-02-29; 2024-03-31 lies past
// the end and is dropped.
std::vector<std::string> MonthlyDates(int dueDay, const year_month_day& from,
                                      const year_month_day& to) {
  std::vector<std::string> dates;
  // Steps over year and month without a day, so a start on the 31st never produces a date that
  // does not exist.
  for (auto ym = from.year() / from.month(); ym <= to.year() / to.month();
       ym += std::chrono::months{1}) {
    const day last = (ym / std::chrono::last).day();
    const year_month_day due{ym.year(), ym.month(), std::min(day{static_cast<unsigned>(dueDay)}, last)};
    // The first and last months may be covered only in part, so each date is still checked against
    // both ends.
    if (due >= from && due <= to) dates.push_back(DayText(due));
  }
  return dates;
}

std::vector<std::string> WeeklyDates(int weekday, const year_month_day& from,
                                     const year_month_day& to) {
  std::vector<std::string> dates;
  sys_days d{from};
  const unsigned have = std::chrono::weekday{d}.iso_encoding();
  // Days forward to the first wanted weekday, counted Monday 1 to Sunday 7. From a Wednesday (3)
  // to a Monday (1) it is (1 + 7 - 3) % 7 = 5; a start already on the weekday gives 0 and is
  // itself a due date. Adding 7 first keeps the unsigned subtraction from wrapping.
  d += days{(static_cast<unsigned>(weekday) + 7 - have) % 7};
  for (; d <= sys_days{to}; d += days{7}) dates.push_back(DayText(year_month_day{d}));
  return dates;
}

}  // namespace

std::vector<std::string> VersionDueDates(const TScheduleVersion& v, const std::string& from,
                                         const std::string& to) {
  // Text comparison is enough because yyyy-mm-dd sorts in date order. An empty span is normal: a
  // version that takes effect after today, or is replaced on its own first day, has no dues.
  if (to < from) return {};
  if (v.frequency == kMonthly) return MonthlyDates(v.due_day, ParseDay(from), ParseDay(to));
  if (v.frequency == kWeekly) return WeeklyDates(v.due_day, ParseDay(from), ParseDay(to));
  std::vector<std::string> dates;
  // Any frequency other than monthly or weekly is read from the listed meeting dates, kept in the
  // order they are listed.
  for (const std::string& meeting : v.meeting_dates)
    if (meeting >= from && meeting <= to) dates.push_back(meeting);
  return dates;
}

// Lays the dues of all schedules out by fund once, without regard to any member; joining, leaving,
// member lists and excusals are applied later in Walk.
TDuesBook::TDuesBook(const std::vector<TSchedule>& schedules,
                     const std::vector<TExcusal>& excusals, const std::string& today) {
  for (const TSchedule& s : schedules) {
    const auto fund = std::find(kScheduleFunds.begin(), kScheduleFunds.end(), s.fund);
    if (fund == kScheduleFunds.end()) continue;
    const size_t f = static_cast<size_t>(fund - kScheduleFunds.begin());
    // Set before any due is found, so a fund whose schedule has no dues yet still gets a standing,
    // with its payments shown as paid ahead.
    scheduled_[f] = true;
    for (size_t i = 0; i < s.versions.size(); ++i) {
      const TScheduleVersion& v = s.versions[i];
      std::string last = today;
      // The day before the next version starts, so no day is charged under two versions: a
      // successor from 2024-07-01 ends this one on 2024-06-30.
      if (i + 1 < s.versions.size()) last = std::min(last, DayBefore(s.versions[i + 1].effective_from));
      if (!v.end_date.empty()) last = std::min(last, v.end_date);
      int list = -1;
      if (!v.member_ids.empty()) {
        list = static_cast<int>(member_lists_.size());
        member_lists_.push_back(v.member_ids);
      }
      for (std::string& date : VersionDueDates(v, v.effective_from, last)) {
        // The period must be taken before the date is moved into the due on the next line. A
        // monthly due is known by its yyyy-mm, the others by the full date.
        std::string period = v.frequency == kMonthly ? date.substr(0, 7) : date;
        dues_by_fund_[f].push_back(Due{s.id, std::move(date), std::move(period), Cents(v.amount_kes), list});
      }
    }
  }
  // Dues were added schedule by schedule. Walk settles oldest first and stops at the leaving day,
  // and both need this date order across schedules.
  for (auto& dues : dues_by_fund_) {
    std::stable_sort(dues.begin(), dues.end(), [](const Due& a, const Due& b) {
      return a.dueDate != b.dueDate ? a.dueDate < b.dueDate : a.scheduleId < b.scheduleId;
    });
  }
  for (const TExcusal& e : excusals) excusals_[e.member_id].push_back(e);
}

bool TDuesBook::Excused(const std::vector<TExcusal>* excusals, const Due& due) {
  return excusals && std::any_of(excusals->begin(), excusals->end(), [&](const TExcusal& e) {
           return e.schedule_id == due.scheduleId && e.from_date <= due.dueDate &&
                  due.dueDate <= e.to_date;
         });
}

// Payments run down the dues in order. With three dues of 500 and 700 paid, the parts are 500, 200
// and 0: arrears are 800, nothing is prepaid, and the second due is the oldest unpaid. With 1,700
// paid, all are settled and 200 is prepaid.
TFundStanding TDuesBook::Walk(size_t fund, const TDuesMember& member, int64_t paid,
                              const DueVisit& visit) const {
  TFundStanding standing;
  standing.fund = kScheduleFunds[fund];
  int64_t owed = 0, settled = 0;
  const auto found = excusals_.find(member.id);
  const std::vector<TExcusal>* excusals = found == excusals_.end() ? nullptr : &found->second;
  for (const Due& due : dues_by_fund_[fund]) {
    if (due.dueDate < member.joinedOn) continue;
    // The dues are in date order, so nothing after this one can apply either; the other tests skip
    // a single due and go on.
    if (!member.leftOn.empty() && due.dueDate > member.leftOn) break;
    if (due.memberList >= 0) {
      const std::vector<int64_t>& list = member_lists_[static_cast<size_t>(due.memberList)];
      if (!std::binary_search(list.begin(), list.end(), member.id)) continue;
    }
    const bool excused = Excused(excusals, due);
    int64_t part = 0;
    if (!excused) {
      // What is left of the payments, at most this due. The lower bound keeps a negative paid sum
      // from settling a negative part.
      part = std::clamp(paid - settled, int64_t{0}, due.cents);
      owed += due.cents;
      settled += part;
      // A partly settled due counts as unpaid, and only the first such due is kept.
      if (part < due.cents && standing.oldest_unpaid.empty()) {
        standing.oldest_unpaid = due.dueDate;
        standing.oldest_period = due.period;
      }
    }
    // Excused dues are reported too, with nothing settled, though they add nothing to what is
    // owed.
    if (visit) visit(due, excused, part);
  }
  standing.due_kes = Kes(owed);
  standing.paid_kes = Kes(paid);
  standing.arrears_kes = Kes(owed - settled);
  standing.prepaid_kes = Kes(std::max<int64_t>(paid - settled, 0));
  return standing;
}

// The empty visitor makes Walk skip the call for each due.
std::vector<TFundStanding> TDuesBook::Standings(const TDuesMember& member,
                                                const TFundCents& paid) const {
  std::vector<TFundStanding> standings;
  for (size_t f = 0; f < kScheduleFunds.size(); ++f)
    if (scheduled_[f]) standings.push_back(Walk(f, member, paid[f], {}));
  return standings;
}

// One walk per fund yields both the standing and the rows, so the two agree; the rows come out
// grouped by fund.
TMemberDues TDuesBook::Dues(const TDuesMember& member, const TFundCents& paid) const {
  TMemberDues out;
  out.member_id = member.id;
  for (size_t f = 0; f < kScheduleFunds.size(); ++f) {
    if (!scheduled_[f]) continue;
    out.funds.push_back(Walk(f, member, paid[f], [&](const Due& due, bool excused, int64_t part) {
      out.dues.push_back(TDue{due.scheduleId, kScheduleFunds[f], due.period, due.dueDate,
                              Kes(due.cents), Kes(part), excused});
    }));
  }
  return out;
}

}  // namespace tandaro::ledger
