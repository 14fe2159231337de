// Endpoints for the M-Pesa statement (upload, parked payments, template) and the merry-go-round
// and meeting registers.
#include "api/endpoint_support.h"
#include "http/request_members.h"
#include "api/uapi.h"
#include "base/text_util.h"
#include "ledger/money_text.h"
#include "ledger/udb.h"
#include "platform/paths.h"

using namespace tandaro::api;

namespace {

// The statement text with every line ending in CR LF, the last one included.
std::string WithCrLfLines(const std::string& text) {
  std::string out;
  // This only sizes the buffer: about one extra byte per 32 characters plus the last line's two. A
  // text of 3200 characters reserves 3302; one with shorter lines still works, as the string
  // grows.
  out.reserve(text.size() + text.size() / 32 + 2);
  size_t start = 0;
  while (start < text.size()) {
    // Either character ends a line, so files with LF, CR LF or lone CR endings all come out the
    // same. Blank lines are kept as blank lines.
    size_t end = text.find_first_of("\r\n", start);
    // A last line without an ending runs to the end of the text and gets its CR LF like the
    // others.
    if (end == std::string::npos) end = text.size();
    out.append(text, start, end - start);
    out += "\r\n";
    // A CR followed by LF is one ending, so both are stepped over. For "a", CR, LF, "b", end is 1
    // and moves to 2, and the next line starts at 3. Without this step the LF would be read as an
    // extra empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return out;
}

}  // namespace

// The import works from a file, so the upload is saved first and ImportMpesaCsv then reads the
// same path. The name is fixed, so each upload replaces the one before it.
void TChamaApiThread::HandleImportMpesa(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response, "Invalid M-Pesa CSV upload.");
  if (!body) return;
  const std::string csv = TextMember(*body, "csvContent");
  // Content of nothing but spaces and line breaks is turned away before the previously saved
  // upload is overwritten.
  if (tandaro::text::Trim(csv).empty())
    return SendJson("{\"ok\":false,\"error\":\"Selected CSV file is empty.\"}", 400, response);
  const std::string path = appDir_ + "imports/mpesa_upload.csv";
  // A failed write is thrown rather than refused: it is not something the caller can correct, and
  // HandleRequest turns the exception into a 500 answer.
  if (!tandaro::paths::WriteFileAtomically(path, WithCrLfLines(csv)))
    throw std::runtime_error("Could not save the uploaded statement to " + path);
  // The skipped count covers the duplicates among the rows listed in skippedRows, and the rest of
  // that list was refused. With 40 matched, 6 unmatched, 3 skipped and 5 rows listed, refused is 5
  // - 3 = 2 and rowsRead is 40 + 6 + 3 + 2 = 51.
  int64_t matched = 0, unmatched = 0, skipped = 0;
  std::vector<TStatementRowSkip> skippedRows;
  std::string msg;
  if (!db_.ImportMpesaCsv(path, matched, unmatched, skipped, msg, request.staffName,
                         &skippedRows))
    return Refuse(msg, response);
  // Every row read is accounted for: matched + unmatched + skippedDupes + refusedCount.
  const int64_t refused = static_cast<int64_t>(skippedRows.size()) - skipped;
  TJsonWriter out;
  out.BeginObject()
      .Member("ok", true)
      .Member("matchedCount", matched)
      .Member("unmatchedCount", unmatched)
      .Member("skippedDupes", skipped)
      .Member("refusedCount", refused)
      .Member("rowsRead", matched + unmatched + skipped + refused)
      .Key("skippedRows")
      .BeginArray();
  for (const TStatementRowSkip& row : skippedRows)
    out.BeginObject()
        .Member("line", row.line)
        .Member("code", row.code)
        .Member("reason", row.reason)
        .EndObject();
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}

// A body with any of the receipt form's amounts splits the payment over them; without them the
// whole payment goes to allocTarget.
void TChamaApiThread::HandleAssignUnmatched(const THttpRequest& request,
                                            THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  const TJson& b = *body;
  const int64_t unmatchedId = IntMember(b, "unmatchedId"), memberId = IntMember(b, "memberId");
  TChamaReceiptRecord receipt;
  std::string msg;
  // Presence decides, not the value: a body with "welfareKES":0 and no other amount still takes
  // the split path, and allocTarget is then ignored.
  const bool split = b.contains("sharesKES") || b.contains("welfareKES") ||
                     b.contains("loanRepayKES") || b.contains("finesKES");
  // Both calls fill the same receipt and msg, so one check below serves the two paths, and the
  // receipt is sent only after the payment has been assigned.
  const bool assigned =
      split ? db_.AssignUnmatchedSplit(unmatchedId, memberId,
                                       {NumberMember(b, "sharesKES"), NumberMember(b, "welfareKES"),
                                        NumberMember(b, "loanRepayKES"),
                                        NumberMember(b, "finesKES")},
                                       receipt, msg, request.staffName)
            : db_.AssignUnmatched(unmatchedId, memberId, TextMember(b, "allocTarget", "shares"),
                                  receipt, msg, request.staffName);
  if (!assigned) return Refuse(msg, response);
  SendReceiptDocuments(receipt, response);
}

void TChamaApiThread::HandleUnmatchedDismiss(const THttpRequest& request,
                                             THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  std::string msg;
  // Kept in a variable because the answer repeats the id of the payment that was dismissed.
  const int64_t id = IntMember(*body, "id");
  if (!db_.DismissUnmatched(id, TextMember(*body, "reason"), request.staffName, msg))
    return Refuse(msg, response);
  SendOkWithId("id", id, response);
}

// The template is written to the exports folder and the answer gives its path, not its content.
// WriteMpesaTemplate returns no message, so the error text is fixed here.
void TChamaApiThread::HandleTemplate(const THttpRequest&, THttpResponse& response) {
  const std::string path = appDir_ + "exports/chama_mpesa_template.csv";
  if (!db_.WriteMpesaTemplate(path))
    return SendJson("{\"ok\":false,\"error\":\"Could not save statement template.\"}", 500,
                    response);
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Member("filePath", path).EndObject();
  SendJson(out.Take(), 200, response);
}

void TChamaApiThread::HandleMerryRound(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  const TJson& b = *body;
  int64_t newId = 0;
  std::string msg;
  // Most members are accepted under two spellings. The inner call reads the snake_case name and
  // serves as the fallback for the camelCase one, so {"turnNo":4,"turn_no":2} gives 4 and
  // {"turn_no":2} alone gives 2.
  if (!db_.SaveMgrTurn(IntMember(b, "id"), TextMember(b, "cycleName", TextMember(b, "cycle_name")),
                       IntMember(b, "turnNo", IntMember(b, "turn_no")),
                       TextMember(b, "payoutDate", TextMember(b, "payout_date")),
                       IntMember(b, "memberId", IntMember(b, "member_id")),
                       TextMember(b, "memberName", TextMember(b, "member_name")),
                       NumberMember(b, "potAmountKES", NumberMember(b, "pot_amount_kes")),
                       TextMember(b, "status"), TextMember(b, "notes", TextMember(b, "note")),
                       newId, msg, ReadPaidFrom(b)))
    return Refuse(msg, response);
  SendOkWithId("id", newId, response);
}

// An entry identical to one typed minutes ago (member, kind, amount) is recorded only when the
// request says the treasurer confirmed it: the refusal names the earlier entry as repeatOf, so
// the page can ask.
void TChamaApiThread::HandleMeetingFine(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  const TJson& b = *body;
  const int64_t memberId = IntMember(b, "memberId", IntMember(b, "member_id"));
  const std::string memberName = TextMember(b, "memberName", TextMember(b, "member_name"));
  // Three steps: entryKind, then entry_kind, then the fixed kind, so a form that sends no kind
  // records a late arrival fine.
  const std::string kind = TextMember(b, "entryKind", TextMember(b, "entry_kind", "Late Arrival Fine"));
  const double amount = NumberMember(b, "amountKES", NumberMember(b, "amount_kes"));
  // A confirmed request skips the lookup altogether and goes straight to recording.
  if (!BoolMember(b, "confirmRepeat")) {
    // An id of 0 means that no recent twin was found. The lookup gets the same four values that
    // AddMeetingEntry gets below, so keep them in shared variables: a different reading here would
    // compare something other than what is recorded.
    if (const int64_t earlier = db_.RecentSameMeetingEntry(memberId, memberName, kind, amount)) {
      // Written out here rather than through Refuse because the answer needs the extra repeatOf
      // member beside the error text.
      TJsonWriter out;
      out.BeginObject()
          .Member("ok", false)
          .Member("error", "The same entry (" + tandaro::text::Trim(kind) + ", " +
                               FormatKES(amount) + ") was recorded for this member in the last "
                               "ten minutes, as entry " + std::to_string(earlier) +
                               ". Confirm to record it a second time.")
          .Member("repeatOf", earlier)
          .EndObject();
      return SendJson(out.Take(), 400, response);
    }
  }
  int64_t newId = 0;
  std::string msg;
  // The member's id and name are both handed over as read; nothing here checks that they belong
  // together.
  if (!db_.AddMeetingEntry(TextMember(b, "meetingDate", TextMember(b, "meeting_date")), memberId,
                           memberName, kind, amount, TextMember(b, "status"),
                           TextMember(b, "notes", TextMember(b, "note")), newId, msg,
                           request.staffName, ReadPaidFrom(b)))
    return Refuse(msg, response);
  SendOkWithId("id", newId, response);
}

// Paying a fine answers with receipt documents, as assigning a parked payment does, and not with a
// bare id. A body without paymentMode is taken as cash.
void TChamaApiThread::HandleMeetingPay(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TChamaReceiptRecord receipt;
  std::string msg;
  if (!db_.PayMeetingFine(IntMember(*body, "id"), TextMember(*body, "paymentMode", "Cash"),
                          TextMember(*body, "refCode"), receipt, msg,
                          request.staffName))
    return Refuse(msg, response);
  SendReceiptDocuments(receipt, response);
}
