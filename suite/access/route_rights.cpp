/*
 * Answers questions about a route from one constant table, searched by method and path.
 * FindRouteRule does the search, and NeedOf and IsReplayable each reduce the row it finds to a
 * single value. When no row matches, both fall to the strict side: kSettings for the right, false
 * for replay. A route without a row is therefore held back rather than let through, and opening it
 * takes a row in the table. The table is fixed at compile time and nothing here changes it, so the
 * functions need no lock and may be called in any order.
 */
#include "suite/access/route_rights.h"

#include <algorithm>
#include <array>

namespace tandaro::suite::access {
namespace {

using enum TRouteNeed;

// Every route of the ledger and the framework. The staff requests (/api/orvane/rbac/) check
// their own rights and are listed as needing nothing from the gate.
constexpr std::array kRules = {
    // The ledger.
    TRouteRule{"GET", "/api/state", kNothing, false},
    TRouteRule{"POST", "/api/preset", kSettings, false},
    TRouteRule{"POST", "/api/settings", kSettings, false},
    TRouteRule{"POST", "/api/member", kRecord, true},  // a change of an existing one needs kEdit
    TRouteRule{"POST", "/api/member-adjust", kEdit, false},
    TRouteRule{"POST", "/api/member-leave", kEdit, false},
    TRouteRule{"POST", "/api/loan", kRecord, true},
    TRouteRule{"GET", "/api/loan-view", kNothing, false},
    TRouteRule{"POST", "/api/receipt", kRecord, true},
    TRouteRule{"GET", "/api/receipt-view", kNothing, false},
    TRouteRule{"POST", "/api/import-mpesa", kRecord, false},
    TRouteRule{"POST", "/api/statement-preview", kRecord, false},
    TRouteRule{"POST", "/api/statement-import", kRecord, false},
    // The statement imports kept, and one import's report: reads, as the parked payments are.
    TRouteRule{"GET", "/api/statement-imports", kNothing, false},
    TRouteRule{"GET", "/api/statement-import-report", kNothing, false},
    TRouteRule{"POST", "/api/assign-unmatched", kRecord, true},
    TRouteRule{"POST", "/api/unmatched-dismiss", kEdit, false},
    TRouteRule{"POST", "/api/template", kRecord, false},
    TRouteRule{"POST", "/api/merry-round", kRecord, true},
    TRouteRule{"POST", "/api/meeting-fine", kRecord, true},
    TRouteRule{"POST", "/api/meeting-pay", kRecord, false},
    TRouteRule{"POST", "/api/receipt-reverse", kEdit, false},
    TRouteRule{"POST", "/api/loan-cancel", kEdit, false},
    TRouteRule{"POST", "/api/meeting-reverse", kEdit, false},
    TRouteRule{"POST", "/api/merry-cancel", kEdit, false},
    TRouteRule{"GET", "/api/report-preview", kTotals, false},
    TRouteRule{"POST", "/api/export-reports", kExport, false},
    TRouteRule{"GET", "/api/list/receipts", kNothing, false},
    TRouteRule{"GET", "/api/list/loans", kNothing, false},
    TRouteRule{"GET", "/api/list/meeting-entries", kNothing, false},
    TRouteRule{"GET", "/api/list/merry-rounds", kNothing, false},
    TRouteRule{"GET", "/api/list/members", kNothing, false},
    TRouteRule{"GET", "/api/list/unmatched", kNothing, false},
    TRouteRule{"GET", "/api/list/member-adjustments", kNothing, false},
    // The group's accounts, expenses, other income and transfers.
    TRouteRule{"GET", "/api/accounts", kNothing, false},
    TRouteRule{"GET", "/api/list/money-entries", kNothing, false},
    TRouteRule{"POST", "/api/account", kSettings, false},
    TRouteRule{"POST", "/api/account-map", kSettings, false},
    TRouteRule{"POST", "/api/money-category", kSettings, false},
    TRouteRule{"POST", "/api/expense", kMoneyOut, false},
    TRouteRule{"POST", "/api/income", kRecord, false},
    TRouteRule{"POST", "/api/transfer", kMoneyOut, false},
    TRouteRule{"POST", "/api/money-reverse", kEdit, false},
    // Sets a statement's balance against the books' and answers both: the totals right, as the
    // accountant who reconciles has it. It changes no figure of the books.
    TRouteRule{"POST", "/api/reconcile", kTotals, false},
    // The group's money reports: nothing in them but amounts.
    TRouteRule{"GET", "/api/list/cash-book", kTotals, false},
    TRouteRule{"GET", "/api/income-expenditure", kTotals, false},
    TRouteRule{"GET", "/api/money-report", kTotals, false},
    // Contribution schedules and what members owe: the schedules are the group's terms, set
    // with the settings right; excusing a member is recorded like other entries. The reads
    // show amounts only with the totals right.
    TRouteRule{"GET", "/api/schedules", kNothing, false},
    TRouteRule{"POST", "/api/schedule", kSettings, false},
    TRouteRule{"POST", "/api/schedule-excusal", kRecord, false},
    TRouteRule{"GET", "/api/list/arrears", kNothing, false},
    TRouteRule{"GET", "/api/member-dues", kNothing, false},
    // Loan instalments: reads, amounts only with the totals right.
    TRouteRule{"GET", "/api/loan-instalments", kNothing, false},
    TRouteRule{"GET", "/api/list/overdue-loans", kNothing, false},
    // The framework.
    TRouteRule{"GET", "/api/orvane/rbac/config", kNothing, false},
    TRouteRule{"GET", "/api/orvane/info", kNothing, false},
    TRouteRule{"GET", "/api/orvane/customer-paystack/verify", kNothing, false},
    TRouteRule{"GET", "/api/orvane/customer-paypal/verify", kNothing, false},
    TRouteRule{"GET", "/api/orvane/hardware/scan", kNothing, false},
    TRouteRule{"POST", "/api/orvane/hardware/scan", kNothing, false},
    TRouteRule{"GET", "/api/orvane/sync/ping", kNothing, false},
    TRouteRule{"GET", "/api/orvane/sync/export", kExport, false},
    TRouteRule{"GET", "/api/orvane/backup/status", kNothing, false},
    TRouteRule{"GET", "/api/orvane/backup/download", kExport, false},
    TRouteRule{"GET", "/api/orvane/business-profile", kNothing, false},
    TRouteRule{"GET", "/api/orvane/customers", kNothing, false},
    TRouteRule{"DELETE", "/api/orvane/customers", kDelete, false},
    TRouteRule{"POST", "/api/orvane/check-update", kNothing, false},
    TRouteRule{"POST", "/api/orvane/restart-update", kRecord, false},
    TRouteRule{"POST", "/api/orvane/open-url", kNothing, false},
    TRouteRule{"POST", "/api/orvane/support-ticket", kRecord, false},
    TRouteRule{"POST", "/api/orvane/integrations", kSettings, false},
    TRouteRule{"POST", "/api/orvane/hardware/print", kRecord, false},
    TRouteRule{"POST", "/api/orvane/sms/send", kRecord, false},
    TRouteRule{"POST", "/api/orvane/customer-paystack/charge", kRecord, false},
    TRouteRule{"POST", "/api/orvane/customer-paypal/create", kRecord, false},
    TRouteRule{"POST", "/api/orvane/sync/import", kRecord, false},
    TRouteRule{"POST", "/api/orvane/sync/cloud-now", kSettings, false},
    TRouteRule{"POST", "/api/orvane/notify", kNothing, false},
    TRouteRule{"POST", "/api/orvane/backup/config", kSettings, false},
    TRouteRule{"POST", "/api/orvane/backup/pick-folder", kRecord, false},
    TRouteRule{"POST", "/api/orvane/backup/run-now", kSettings, false},
    TRouteRule{"POST", "/api/orvane/backup/restore", kSettings, false},
    TRouteRule{"POST", "/api/orvane/backup/cloud/status", kNothing, false},
    TRouteRule{"POST", "/api/orvane/backup/cloud/restore", kSettings, false},
    TRouteRule{"POST", "/api/orvane/backup/cloud/delete", kSettings, false},
    TRouteRule{"POST", "/api/orvane/business-profile", kSettings, false},
    TRouteRule{"POST", "/api/orvane/customers", kRecord, false},
    TRouteRule{"POST", "/api/orvane/messaging/send", kRecord, false},
    TRouteRule{"POST", "/api/orvane/provider-request", kRecord, false},
    TRouteRule{"POST", "/api/orvane/hardware/cash-drawer", kRecord, false},
    TRouteRule{"POST", "/api/orvane/error-report", kNothing, false},
    TRouteRule{"POST", "/api/orvane/rbac/login", kNothing, false},
    TRouteRule{"POST", "/api/orvane/rbac/logout", kNothing, false},
    TRouteRule{"POST", "/api/orvane/rbac/save", kNothing, false},
    TRouteRule{"POST", "/api/orvane/rbac/audit", kNothing, false},
};

}  // namespace

// Goes through the table from the top and stops at the first match, so a second row with the same
// method and path would have no effect. The pointer leads into the table itself, which lives as
// long as the program: callers may keep it and must not free it. The two arguments are only read
// during the call.
const TRouteRule* FindRouteRule(std::string_view method, std::string_view path) {
  const auto found = std::find_if(kRules.begin(), kRules.end(), [&](const TRouteRule& rule) {
    // Both parts are needed, because one path can have several rows: "/api/orvane/customers" gives
    // kNothing for GET, kRecord for POST and kDelete for DELETE. The comparison is exact, so
    // "get", a trailing slash or a query string left on the path finds no row.
    return rule.method == method && rule.path == path;
  });
  // The end iterator stands past the last row and must not be dereferenced, so it is turned into
  // null first.
  return found == kRules.end() ? nullptr : &*found;
}

// Judges the route alone and does not see the request's content. POST "/api/member" gives kRecord
// even when the request changes an existing member, which needs kEdit, so that further check has
// to be made where the content is known. The answer depends on the method too: GET "/api/state"
// has a row and gives kNothing, while POST "/api/state" has none and gives kSettings.
TRouteNeed NeedOf(std::string_view method, std::string_view path) {
  const TRouteRule* rule = FindRouteRule(method, path);
  // The fallback has to be a strict right: with kNothing here, a route left out of the table would
  // be open to every signed-in user.
  return rule ? rule->need : kSettings;
}

// Reads the row's own flag, which cannot be worked out from the need: "/api/receipt" and
// "/api/income" are both POST routes with kRecord, yet only the first may be replayed. A true
// answer says nothing about whether the caller holds the right for the route; that is what NeedOf
// is for.
bool IsReplayable(std::string_view method, std::string_view path) {
  const TRouteRule* rule = FindRouteRule(method, path);
  // The null test comes first, so a request without a row gives false and the flag is not read
  // through a null pointer. GET "/api/loan" ends here, since only its POST has a row.
  return rule && rule->replayable;
}

}  // namespace tandaro::suite::access
