// Read-only endpoints for the full registers, paged and filtered: receipts, loans, meeting
// entries, merry-go-round turns, members, parked M-Pesa payments, balance adjustments and the
// group's expenses, income and transfers. Each answers
// {"ok":true,"total":<rows matching>,"offset":n,"limit":n,"rows":[…]} with rows shaped as the
// state document's list of the same name (the money entries have no such list). Filters come
// from the query string; a filter left empty filters nothing, and unreadable paging numbers fall
// back to the first page of 50.
#include "api/endpoint_support.h"
#include "api/row_fields.h"
#include "api/uapi.h"
#include "base/text_util.h"
#include "ledger/udb.h"

using namespace tandaro::api;

namespace {

// Far longer than any name, code or note anyone searches for, and short enough that the
// escaped LIKE pattern stays well inside SQLite's pattern limit.
constexpr size_t kMaxQueryValueBytes = 1000;

// An id filter: none when the argument is absent or blank. Any other text that is no whole
// number reads as 0, which names no row.
std::optional<int64_t> ReadId(const THttpRequest& request, const char* name) {
  const std::string text = request.QueryValue(name);
  if (tandaro::text::Trim(text).empty()) return std::nullopt;
  return QueryInt(text);
}

bool IsIsoDate(const std::string& text) {
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// Answers 400 for a query the lists cannot read: a value too long to search for, or a date
// range bound not written YYYY-MM-DD.
bool RefuseUnreadable(const THttpRequest& request, THttpResponse& response) {
  for (const auto& [name, value] : request.query) {
    if (value.size() > kMaxQueryValueBytes) {
      Refuse("Please shorten the search (at most 1000 characters).", response);
      return true;
    }
  }
  for (const char* name : {"from", "to"}) {
    const std::string date = tandaro::text::Trim(request.QueryValue(name));
    if (!date.empty() && !IsIsoDate(date)) {
      Refuse("Please enter dates as YYYY-MM-DD.", response);
      return true;
    }
  }
  return false;
}

// Answers one list request: 400 for a query the lists cannot read, else the page that
// read(page, total) gives, each row written by writeRow(out, row).
template <typename ReadFn, typename WriteRowFn>
void AnswerList(const THttpRequest& request, THttpResponse& response, ReadFn read,
                WriteRowFn writeRow) {
  if (RefuseUnreadable(request, response)) return;
  const TListPage page = ReadListPage(request);
  int64_t total = 0;
  TRowCursor rows = read(page, total);
  TJsonWriter out;
  BeginListAnswer(out, total, page);
  out.Key("rows").BeginArray();
  for (; !rows.Eof(); rows.Next()) writeRow(out, rows);
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}

// Rows written from one of the row field tables.
auto RowsOf(std::span<const Field> fields) {
  return [fields](TJsonWriter& out, const TRowCursor& row) { WriteRow(out, row, fields); };
}

}  // namespace

void TChamaApiThread::HandleListReceipts(const THttpRequest& request, THttpResponse& response) {
  TReceiptFilter filter;
  filter.memberId = ReadId(request, "memberId");
  filter.receiptNo = request.QueryValue("receiptNo");
  filter.refCode = request.QueryValue("refCode");
  filter.fromDate = request.QueryValue("from");
  filter.toDate = request.QueryValue("to");
  filter.text = request.QueryValue("q");
  AnswerList(
      request, response,
      [&](const TListPage& page, int64_t& total) { return db_.ListReceipts(filter, page, total); },
      RowsOf(kReceiptFields));
}

void TChamaApiThread::HandleListLoans(const THttpRequest& request, THttpResponse& response) {
  TLoanFilter filter;
  filter.memberId = ReadId(request, "memberId");
  filter.status = request.QueryValue("status");
  filter.text = request.QueryValue("q");
  AnswerList(
      request, response,
      [&](const TListPage& page, int64_t& total) {
        return db_.ListLoans(filter, kNoGuarantorLabel, page, total);
      },
      RowsOf(kLoanFields));
}

void TChamaApiThread::HandleListMeetingEntries(const THttpRequest& request,
                                               THttpResponse& response) {
  TMeetingEntryFilter filter;
  filter.memberId = ReadId(request, "memberId");
  filter.fromDate = request.QueryValue("from");
  filter.toDate = request.QueryValue("to");
  filter.text = request.QueryValue("q");
  AnswerList(
      request, response,
      [&](const TListPage& page, int64_t& total) {
        return db_.ListMeetingEntries(filter, page, total);
      },
      RowsOf(kMeetingFineFields));
}

void TChamaApiThread::HandleListMerryRounds(const THttpRequest& request,
                                            THttpResponse& response) {
  TMerryRoundFilter filter;
  filter.memberId = ReadId(request, "memberId");
  filter.cycleName = request.QueryValue("cycle");
  filter.status = request.QueryValue("status");
  filter.text = request.QueryValue("q");
  AnswerList(
      request, response,
      [&](const TListPage& page, int64_t& total) {
        return db_.ListMerryRounds(filter, page, total);
      },
      RowsOf(kMerryRoundFields));
}

void TChamaApiThread::HandleListMembers(const THttpRequest& request, THttpResponse& response) {
  TMemberFilter filter;
  filter.id = ReadId(request, "id");
  filter.text = request.QueryValue("q");
  if (request.QueryValue("sort") == "memberNo") filter.order = TMemberFilter::Order::kMemberNo;
  if (const std::string standing = request.QueryValue("standing"); standing == "active")
    filter.standing = TMemberFilter::Standing::kActive;
  else if (standing == "left")
    filter.standing = TMemberFilter::Standing::kLeft;
  // The computed figures of a member row need the group's totals and settings.
  MemberFigures figures;
  AnswerList(
      request, response,
      [&](const TListPage& page, int64_t& total) {
        ReadMemberFigures(db_, figures);
        return db_.ListMembers(filter, page, total);
      },
      [&](TJsonWriter& out, const TRowCursor& row) {
        WriteMemberRow(out, row, figures, request.may);
      });
}

void TChamaApiThread::HandleListUnmatched(const THttpRequest& request, THttpResponse& response) {
  TUnmatchedFilter filter;
  filter.status = request.QueryValue("status");
  filter.text = request.QueryValue("q");
  AnswerList(
      request, response,
      [&](const TListPage& page, int64_t& total) { return db_.ListUnmatched(filter, page, total); },
      RowsOf(kParkedPaymentFields));
}

void TChamaApiThread::HandleListMemberAdjustments(const THttpRequest& request,
                                                  THttpResponse& response) {
  const std::optional<int64_t> memberId = ReadId(request, "memberId");
  AnswerList(
      request, response,
      [&](const TListPage& page, int64_t& total) {
        return db_.ListMemberAdjustments(memberId, page, total);
      },
      RowsOf(kMemberAdjustmentFields));
}

void TChamaApiThread::HandleListMoneyEntries(const THttpRequest& request,
                                             THttpResponse& response) {
  TMoneyEntryFilter filter;
  filter.kind = request.QueryValue("kind");
  filter.accountId = ReadId(request, "accountId");
  filter.fromDate = request.QueryValue("from");
  filter.toDate = request.QueryValue("to");
  AnswerList(
      request, response,
      [&](const TListPage& page, int64_t& total) {
        return db_.ListMoneyEntries(filter, page, total);
      },
      [&](TJsonWriter& out, const TRowCursor& row) { WriteMoneyEntryRow(out, row, request.may); });
}
