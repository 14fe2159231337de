// Guarantor pledges (guarantees.h): recording them at issue, what stays pledged, and the cover
// that is free for a new loan.
#include "ledger/guarantees.h"

#include <cmath>

#include "ledger/money_text.h"
#include "ledger/udb.h"

namespace {

// What stays pledged of each pledge: released in the proportion the loan is repaid, and wholly
// once the loan is cleared or cancelled.
#define OUTSTANDING_PLEDGE                                                                    \
  "g.pledged_kes * CASE WHEN l.total_repayable_kes > 0 THEN l.balance_due_kes / "              \
  "l.total_repayable_kes ELSE 0 END"
// Ends inside the WHERE clause, so a query can go on with a further AND condition or with GROUP
// BY.
#define ACTIVE_PLEDGES " FROM loan_guarantees g JOIN loans l ON l.id = g.loan_id WHERE l.status = 'ACTIVE'"

// SUM over no rows is NULL; COALESCE turns it into 0 for a guarantor with no active pledges.
const char* const kOutstandingOf =
    "SELECT COALESCE(SUM(" OUTSTANDING_PLEDGE "), 0) AS pledged" ACTIVE_PLEDGES
    " AND g.guarantor_id = :gid;";
// A guarantor without a pledge on an active loan has no row here at all, rather than a row of 0.
const char* const kOutstandingByGuarantor =
    "SELECT g.guarantor_id AS gid, SUM(" OUTSTANDING_PLEDGE ") AS pledged" ACTIVE_PLEDGES
    " GROUP BY g.guarantor_id;";

#undef ACTIVE_PLEDGES
#undef OUTSTANDING_PLEDGE

}  // namespace

namespace tandaro::ledger {

// An aggregate without GROUP BY always yields exactly one row, so the sum is read without an end
// check.
double OutstandingPledges(TChamaDB& db, int64_t guarantorId) {
  auto q = db.Prepare(kOutstandingOf);
  q.Bind(":gid", guarantorId).Open();
  return q.Float("pledged");
}

// Splits the need in proportion to free cover. Each guarantor after the first is rounded to the
// cent and the first takes the rest, so the parts add up to the need: 100 over three equal covers
// gives 33.34, 33.33 and 33.33. The need is not compared with the total free cover here.
std::vector<double> SharePledges(double need, const std::vector<GuarantorCover>& guarantors) {
  double free = 0;
  for (const GuarantorCover& g : guarantors) free += g.Free();
  // Also covers an empty guarantor list, whose free cover is 0, so pledges[0] below exists. The
  // empty result makes WritePledges write nothing.
  if (!(need > 0) || !(free > 0)) return {};
  std::vector<double> pledges(guarantors.size(), 0);
  double given = 0;
  for (size_t i = 1; i < guarantors.size(); ++i) {
    pledges[i] = std::round(need * guarantors[i].Free() / free * 100) / 100;
    given += pledges[i];
  }
  pledges[0] = need - given;
  return pledges;
}

// The total has to stand before the breakdown in the text, so the breakdown is built apart while
// the total is summed.
std::string ShortCoverMessage(double need, const std::vector<GuarantorCover>& guarantors) {
  std::string msg = "INSUFFICIENT GUARANTOR COVER: " + FormatKES(need) +
                    " of the principal must be guaranteed, but the guarantors' free cover is ";
  double free = 0;
  std::string each;
  for (const GuarantorCover& g : guarantors) {
    free += g.Free();
    each += (each.empty() ? "" : "; ") + g.label + " " + FormatKES(g.Free()) + " free of " +
            FormatKES(g.shares) + " shares (" + FormatKES(g.pledged) +
            " pledged on other loans)";
  }
  return msg + FormatKES(free) + ": " + each + ".";
}

// Pledges and guarantors are matched by position, so both must be in the order given to
// SharePledges, and there must be a guarantor for every pledge.
void WritePledges(TChamaDB& db, int64_t loanId, const std::vector<GuarantorCover>& guarantors,
                  const std::vector<double>& pledges) {
  for (size_t i = 0; i < pledges.size(); ++i) {
    // A guarantor with no part in the cover gets no row.
    if (!(pledges[i] > 0)) continue;
    db.Prepare(
          "INSERT INTO loan_guarantees (loan_id, guarantor_id, pledged_kes) VALUES (:lid, :gid, "
          ":amt);")
        .Bind(":lid", loanId)
        .Bind(":gid", guarantors[i].id)
        .Bind(":amt", pledges[i])
        .Execute();
  }
}

}  // namespace tandaro::ledger

// Reads the whole group in one query. The result is emptied first, and only guarantors with a
// pledge on an active loan are set.
void TChamaDB::PledgedCover(TMemberAmounts& pledged) {
  pledged = TMemberAmounts{};
  for (auto q = OpenQuery(kOutstandingByGuarantor); !q.Eof(); q.Next())
    pledged.Set(q.Int("gid"), q.Float("pledged"));
}
