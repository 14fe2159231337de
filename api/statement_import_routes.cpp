// Importing a previewed statement: the same file again with the treasurer's decisions, every
// row judged again and stored in one transaction (TChamaDB::ImportStatement).
#include "api/endpoint_support.h"
#include "api/statement_upload.h"
#include "api/uapi.h"
#include "http/json_writer.h"
#include "http/request_members.h"
#include "ledger/udb.h"

using namespace tandaro::api;
using tandaro::ledger::TRowAction;
using tandaro::ledger::TStatementChoice;

namespace {

// The body's `choices`: [{receiptNo, memberId?, action?: "post"|"park"|"skip", split?:
// {sharesKES, welfareKES, loanRepayKES, finesKES}}]. False with a message for one that is not
// of that shape.
bool ReadChoices(const TJson& body, std::vector<TStatementChoice>& choices, std::string& msg) {
  // With no choices member the list stays empty and the import goes on without any decisions.
  if (!body.contains("choices")) return true;
  const TJson& list = body["choices"];
  if (!list.is_array()) {
    msg = "The decisions on the rows are not a list.";
    return false;
  }
  // The first bad item ends the reading, so msg describes one fault. Choices already added stay in
  // the vector, which the caller must not use after false.
  for (const TJson& item : list) {
    TStatementChoice choice;
    // The receipt number is read only once the item is known to be an object; the order of the two
    // tests matters.
    if (!item.is_object() || (choice.receiptNo = TextMember(item, "receiptNo")).empty()) {
      msg = "Each decision names the receipt number of its row.";
      return false;
    }
    const std::string action = TextMember(item, "action");
    choice.memberId = IntMember(item, "memberId");
    if (action == "park") {
      choice.action = TRowAction::kPark;
    } else if (action == "skip") {
      choice.action = TRowAction::kSkip;
    } else if (action == "post" || (action.empty() && choice.memberId != 0)) {
      // Reached by the action "post", or by a memberId with no action, so a receiptNo with
      // memberId 7 alone means post. The test below refuses "post" with member 0, and also a bare
      // memberId of -3, which is not zero and so gets this far.
      choice.action = TRowAction::kPost;
      if (choice.memberId <= 0) {
        msg = "Choose the member the payment " + choice.receiptNo + " belongs to.";
        return false;
      }
    } else if (!action.empty()) {
      // An empty action with memberId 0 takes none of the branches and leaves choice.action at its
      // initial value, so an item may carry a split alone.
      msg = "The decision \"" + action + "\" on " + choice.receiptNo +
            " is not one of post, park or skip.";
      return false;
    }
    // The split is read whatever the action is, so a parked or skipped row with a malformed split
    // is still refused.
    if (item.contains("split")) {
      const TJson& split = item["split"];
      if (!split.is_object()) {
        msg = "The split of " + choice.receiptNo + " is not a set of amounts.";
        return false;
      }
      choice.split = TPaymentParts{NumberMember(split, "sharesKES"),
                                   NumberMember(split, "welfareKES"),
                                   NumberMember(split, "loanRepayKES"),
                                   NumberMember(split, "finesKES")};
    }
    choices.push_back(std::move(choice));
  }
  return true;
}

}  // namespace

// Reads the decisions before the file, so a malformed decision is refused without reading the
// statement. Nothing is handed to the store until both have been read.
void TChamaApiThread::HandleStatementImport(const THttpRequest& request,
                                            THttpResponse& response) {
  auto body = RequireObject(request, response, "Invalid M-Pesa statement upload.");
  if (!body) return;
  std::vector<TStatementChoice> choices;
  std::string msg;
  if (!ReadChoices(*body, choices, msg)) return Refuse(msg, response);
  const auto table = ReadUploadedStatement(*body, response);
  // ReadUploadedStatement was given the response to fill, so there is no message to send here.
  if (!table) return;
  tandaro::ledger::TStatementImportSummary s;
  if (!db_.ImportStatement(table->rows, choices, TextMember(*body, "fileName"),
                           request.staffName, s, msg))
    return Refuse(msg, response);
  TJsonWriter out;
  // The counts under "skipped" form an object here, with s.skipped as "byChoice". WriteRecord in
  // the report routes writes the same counts flat, with "skipped" as a plain number, so a change
  // to one shape does not carry over to the other.
  out.BeginObject()
      .Member("ok", true)
      .Key("summary")
      .BeginObject()
      .Member("importId", s.importId)
      .Member("rowsRead", s.rowsRead)
      .Member("posted", s.posted)
      .Member("postedKES", s.postedKes)
      .Member("parked", s.parked)
      .Member("parkedKES", s.parkedKes)
      .Key("skipped")
      .BeginObject()
      .Member("byChoice", s.skipped)
      .Member("notMemberPayment", s.notMemberPayment)
      .Member("alreadyImported", s.alreadyImported)
      .Member("unreadable", s.unreadable)
      .EndObject()
      .EndObject()
      .EndObject();
  SendJson(out.Take(), 200, response);
}
