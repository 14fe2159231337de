// Endpoints of the contribution schedules and what members owe under them: the schedules with
// their versions and excusals, creating and changing a schedule, excusing a member, the arrears
// list and one member's dues. Amounts are shown only to a caller who may see the group's
// totals, as the group's money reads do.
#include <algorithm>

#include "api/endpoint_support.h"
#include "api/uapi.h"
#include "ledger/udb.h"

using namespace tandaro::api;

namespace {

// A JSON array member of whole numbers or of texts; false when it is there and is not one.
bool ReadIds(const TJson& body, const char* name, std::vector<int64_t>& ids) {
  const auto found = body.find(name);
  // A member that was not sent counts as success and leaves ids untouched, which is how a schedule
  // change keeps its stored member list.
  if (found == body.end()) return true;
  // A JSON null is no array either, so it is refused and not read as "not sent".
  if (!found->is_array()) return false;
  // The vector may arrive filled with the stored list, so it is emptied before reading. Sending []
  // therefore clears the list, while leaving the member out keeps it.
  ids.clear();
  for (const TJson& item : *found) {
    // A number written as 3.0 is refused along with texts. The vector may by then hold the items
    // before the bad one, so a caller must drop it on false, as HandleSchedule does.
    if (!item.is_number_integer()) return false;
    ids.push_back(item.get<int64_t>());
  }
  return true;
}

// Follows the same rules as ReadIds for an absent member, a wrong type and an empty array. The
// texts are not checked as dates here.
bool ReadTexts(const TJson& body, const char* name, std::vector<std::string>& texts) {
  const auto found = body.find(name);
  if (found == body.end()) return true;
  if (!found->is_array()) return false;
  texts.clear();
  for (const TJson& item : *found) {
    if (!item.is_string()) return false;
    texts.push_back(item.get<std::string>());
  }
  return true;
}

// Without the right to amounts only amountKES is left out; the frequency, dates and members are
// still shown. Both lists are written even when empty, so the page can always loop over them.
void WriteVersion(TJsonWriter& out, const TScheduleVersion& v, bool amounts) {
  out.BeginObject().Member("id", v.id).Member("effectiveFrom", v.effective_from);
  if (amounts) out.Member("amountKES", v.amount_kes);
  out.Member("frequency", v.frequency).Member("dueDay", static_cast<int64_t>(v.due_day));
  out.Key("meetingDates").BeginArray();
  for (const std::string& date : v.meeting_dates) out.String(date);
  out.EndArray().Member("endDate", v.end_date).Key("memberIds").BeginArray();
  for (int64_t id : v.member_ids) out.Int(id);
  out.EndArray().Member("madeBy", v.made_by).Member("madeAt", v.made_at).EndObject();
}

// The oldest unpaid date and period go to every caller, so someone without the right to amounts
// can see how far back a debt goes but not how large it is.
void WriteStanding(TJsonWriter& out, const TFundStanding& f, bool amounts) {
  out.BeginObject().Member("fund", f.fund);
  if (amounts) {
    out.Member("dueKES", f.due_kes)
        .Member("paidKES", f.paid_kes)
        .Member("arrearsKES", f.arrears_kes)
        .Member("prepaidKES", f.prepaid_kes);
  }
  out.Member("oldestUnpaid", f.oldest_unpaid).Member("oldestPeriod", f.oldest_period).EndObject();
}

}  // namespace

void TChamaApiThread::HandleSchedules(const THttpRequest& request, THttpResponse& response) {
  const bool amounts = request.may.totals;
  // Read once before the loop, as the list covers all schedules; each schedule below picks out its
  // own by schedule_id.
  const std::vector<TExcusal> excusals = db_.ScheduleExcusals();
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Key("schedules").BeginArray();
  for (const TSchedule& s : db_.Schedules()) {
    out.BeginObject()
        .Member("id", s.id)
        .Member("fund", s.fund)
        .Member("startDate", s.start_date)
        .Key("versions")
        .BeginArray();
    for (const TScheduleVersion& v : s.versions) WriteVersion(out, v, amounts);
    out.EndArray().Key("excusals").BeginArray();
    for (const TExcusal& e : excusals) {
      if (e.schedule_id != s.id) continue;
      out.BeginObject()
          .Member("id", e.id)
          .Member("memberId", e.member_id)
          .Member("from", e.from_date)
          .Member("to", e.to_date)
          .Member("reason", e.reason)
          .Member("madeBy", e.made_by)
          .Member("madeAt", e.made_at)
          .EndObject();
    }
    out.EndArray().EndObject();
  }
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}

// An id of 0 sets up a new schedule and any other id changes a stored one. Both branches only
// prepare the input; the shared lines below lay the sent members over it and save.
void TChamaApiThread::HandleSchedule(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  // A change starts from the schedule's latest terms: only the members sent change.
  TScheduleInput in;
  in.scheduleId = IntMember(*body, "id");
  if (in.scheduleId != 0) {
    // Held in a local because found and latest point into this vector, which must outlive them.
    const std::vector<TSchedule> schedules = db_.Schedules();
    const auto found = std::find_if(schedules.begin(), schedules.end(),
                                    [&](const TSchedule& s) { return s.id == in.scheduleId; });
    // A schedule without versions has no terms to start from, and calling back() on an empty
    // vector is undefined, so it is refused like an unknown id.
    if (found == schedules.end() || found->versions.empty())
      return Refuse("Schedule not found.", response);
    // Taking the last element as the latest relies on Schedules returning each schedule's versions
    // from oldest to newest.
    const TScheduleVersion& latest = found->versions.back();
    in.amountKes = latest.amount_kes;
    in.frequency = latest.frequency;
    in.dueDay = latest.due_day;
    in.meetingDates = latest.meeting_dates;
    in.endDate = latest.end_date;
    in.memberIds = latest.member_ids;
    // The start of the new terms is not copied from the latest version: it has to come from
    // effectiveFrom. A fund sent with a change is not read, so it can't move a schedule to another
    // fund this way.
    in.fromDate = TextMember(*body, "effectiveFrom");
  } else {
    in.fund = TextMember(*body, "fund");
    in.fromDate = TextMember(*body, "startDate");
  }
  in.amountKes = NumberMember(*body, "amountKES", in.amountKes);
  in.frequency = TextMember(*body, "frequency", in.frequency);
  // The value is limited while still 64 bits wide, because the cast to int could otherwise turn
  // 4294967297 into 1. The range is wider than the days of a month on purpose of passing on odd
  // input: 45 stays 45 and reaches SaveSchedule as typed, and 4294967297 becomes 99.
  in.dueDay = static_cast<int>(std::clamp<int64_t>(IntMember(*body, "dueDay", in.dueDay), -1, 99));
  in.endDate = TextMember(*body, "endDate", in.endDate);
  // These run after the stored lists were copied in, so each list is either kept whole or replaced
  // whole. Any bad item refuses the request before anything is saved.
  if (!ReadIds(*body, "memberIds", in.memberIds) ||
      !ReadTexts(*body, "meetingDates", in.meetingDates))
    return Refuse(kCheckDetails, response);
  in.who = request.staffName;
  int64_t id = 0;
  std::string msg;
  if (!db_.SaveSchedule(in, id, msg)) return Refuse(msg, response);
  SendOkWithId("id", id, response);
}

void TChamaApiThread::HandleScheduleExcusal(const THttpRequest& request,
                                            THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TExcusalInput in;
  in.memberId = IntMember(*body, "memberId");
  in.scheduleId = IntMember(*body, "scheduleId");
  in.fromDate = TextMember(*body, "from");
  in.toDate = TextMember(*body, "to");
  in.reason = TextMember(*body, "reason");
  // As with money entries, the name comes from the request's staff and not from the body.
  in.who = request.staffName;
  int64_t id = 0;
  std::string msg;
  if (!db_.ExcuseMember(in, id, msg)) return Refuse(msg, response);
  SendOkWithId("id", id, response);
}

void TChamaApiThread::HandleListArrears(const THttpRequest& request, THttpResponse& response) {
  const std::string sort = request.QueryValue("sort");
  // An unknown sort is refused rather than replaced by the default, so a misspelt value doesn't
  // return a list in an unexpected order. An empty one is allowed and means by amount.
  if (!sort.empty() && sort != "amount" && sort != "age")
    return Refuse("Sort the arrears by amount or by age.", response);
  const TListPage page = ReadListPage(request);
  const bool amounts = request.may.totals;
  int64_t total = 0;
  TArrearsTotals totals;
  // Besides the rows for this page, the call fills total for the paging answer and totals for the
  // arrears sum.
  const std::vector<TMemberArrears> rows = db_.ArrearsList(
      sort == "age" ? TArrearsOrder::kAge : TArrearsOrder::kAmount, page, total, totals);
  TJsonWriter out;
  // Opens the answer's object, so members can be added straight after it and the closing EndObject
  // below belongs to it.
  BeginListAnswer(out, total, page);
  if (amounts) out.Member("totalArrearsKES", totals.arrears_kes);
  out.Key("rows").BeginArray();
  for (const TMemberArrears& r : rows) {
    out.BeginObject()
        .Member("memberId", r.member_id)
        .Member("memberNo", r.member_no)
        .Member("fullName", r.full_name);
    if (amounts) out.Member("arrearsKES", r.arrears_kes).Member("prepaidKES", r.prepaid_kes);
    out.Member("oldestUnpaid", r.oldest_unpaid).EndObject();
  }
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}

// Gives one member's position twice over: a standing per fund, then the single dues. The member is
// looked up first, so an unknown one is refused before any JSON is built.
void TChamaApiThread::HandleMemberDues(const THttpRequest& request, THttpResponse& response) {
  TMemberDues dues;
  if (!db_.MemberDues(QueryInt(request.QueryValue("memberId")), dues))
    return Refuse("Please select a registered Chama member first.", response);
  const bool amounts = request.may.totals;
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Member("memberId", dues.member_id);
  out.Key("funds").BeginArray();
  for (const TFundStanding& f : dues.funds) WriteStanding(out, f, amounts);
  out.EndArray().Key("dues").BeginArray();
  for (const TDue& d : dues.dues) {
    // A due's id is put together from its schedule and due date, so schedule 7 and 2025-03-05 give
    // "7:2025-03-05". It is a text, unlike the numeric ids of schedules and excusals.
    out.BeginObject()
        .Member("id", std::to_string(d.schedule_id) + ":" + d.due_date)
        .Member("scheduleId", d.schedule_id)
        .Member("fund", d.fund)
        .Member("period", d.period)
        .Member("dueDate", d.due_date);
    // The excused flag is written outside this check, so a caller without the right to amounts
    // still sees which dues were waived.
    if (amounts) out.Member("amountKES", d.amount_kes).Member("paidKES", d.paid_kes);
    out.Member("excused", d.excused).EndObject();
  }
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}
