// Endpoints of loan instalments: one loan's instalments with what was repaid against each, and
// the list of overdue loans. Amounts are shown only to a caller who may see the group's totals,
// as the group's money reads do.
#include "api/endpoint_support.h"
#include "api/uapi.h"
#include "ledger/loan_instalments.h"
#include "ledger/udb.h"
#include "platform/clock.h"

using namespace tandaro::api;

namespace {

// Adds its members to an object the caller has already opened and will close. The due date and day
// count go to every caller; only the overdue sum depends on the amounts flag.
void WriteLateness(TJsonWriter& out, const TLoanLateness& late, bool amounts) {
  out.Member("oldestDue", late.oldest_due).Member("daysOverdue", late.days_overdue);
  if (amounts) out.Member("overdueKES", late.overdue_kes);
}

}  // namespace

void TChamaApiThread::HandleLoanInstalments(const THttpRequest& request,
                                            THttpResponse& response) {
  TLoanRecord loan;
  // An unknown loan number is answered with 400 through Refuse, unlike HandleLoanView, which
  // answers 404.
  if (!db_.LoadLoan(request.QueryValue("no"), loan)) return Refuse("Loan not found.", response);
  const bool amounts = request.may.totals;
  // Worked out from the loaded loan alone, and used twice below: for the lateness figures and for
  // the rows.
  const std::vector<TInstalment> instalments = tandaro::ledger::LoanInstalments(loan);
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Member("loanNo", loan.loan_no).Member("status", loan.status);
  // A loan no longer running is behind on nothing.
  if (loan.status == "ACTIVE") {
    out.Key("overdue").BeginObject();
    // Lateness is measured against today's date from the clock, so the same loan can give
    // different figures tomorrow without any change to its record.
    WriteLateness(out, tandaro::ledger::LatenessOn(instalments, tandaro::clock::NowText("%Y-%m-%d")),
                  amounts);
    out.EndObject();
  }
  out.Key("instalments").BeginArray();
  for (const TInstalment& i : instalments) {
    out.BeginObject().Member("number", i.number).Member("dueDate", i.due_date);
    // Without the right to see totals the amount members are left out altogether, not sent as
    // zero, so a client must test for their presence.
    if (amounts) {
      out.Member("amountKES", i.amount_kes)
          .Member("principalKES", i.principal_kes)
          .Member("interestKES", i.interest_kes)
          .Member("paidKES", i.paid_kes);
    }
    out.EndObject();
  }
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}

void TChamaApiThread::HandleListOverdueLoans(const THttpRequest& request,
                                             THttpResponse& response) {
  const TListPage page = ReadListPage(request);
  const bool amounts = request.may.totals;
  int64_t total = 0;
  // Has to run before BeginListAnswer, which writes the total this call fills in.
  const std::vector<TOverdueLoan> rows = db_.OverdueLoans(page, total);
  TJsonWriter out;
  BeginListAnswer(out, total, page);
  out.Key("rows").BeginArray();
  for (const TOverdueLoan& r : rows) {
    out.BeginObject()
        .Member("loanNo", r.loan_no)
        .Member("memberId", r.member_id)
        .Member("memberNo", r.member_no)
        .Member("fullName", r.full_name);
    // Written straight into the row object, so oldestDue and daysOverdue sit beside the member's
    // fields here, while HandleLoanInstalments nests them under "overdue".
    WriteLateness(out, r.lateness, amounts);
    if (amounts) out.Member("balanceKES", r.balance_kes);
    out.EndObject();
  }
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}
