// Fuzzes the reading of what the two SMS channels answer: the MSpace gateway's answer text and
// a GSM modem's reply after a message. The whole input is taken as each.
//
// Checked for the gateway: the answer for the request is a JSON object with a boolean "ok" and
// the channel "mspace". A listed answer (an object whose "message" is an array) counts at most
// as many accepted messages as it has, never more than the text mentions 111, is "ok" exactly
// when one was accepted, and carries the gateway's object unchanged in "mspaceResponse"; any
// other text is "ok" and quoted in "raw"; when it is valid UTF-8, as its first 240 characters
// (or all of it when shorter).
//
// Checked for the modem: a reply that says sent is final and has no error line ("ERROR",
// "+CMS ERROR…", "+CME ERROR…"); more of the reply never makes a final one unfinished; whatever
// came before it, the modem's "+CMGS" and "OK" lines read as sent unless an error line came
// earlier, and a "+CMS ERROR" line reads as final and not sent.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "http/json_envelope.h"
#include "suite/messaging/sms_senders.h"

using tandaro::fuzz::Check;
using tandaro::suite::TOrderedJson;
namespace messaging = tandaro::suite::messaging;

namespace {

constexpr size_t kRawLimit = 240;

bool IsValidUtf8(const std::string& text) {
  try {
    (void)TOrderedJson(text).dump();
    return true;
  } catch (const TOrderedJson::exception&) {
    return false;
  }
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void CheckMspace(const std::string& input) {
  const messaging::TMspaceReading reading = messaging::ReadMspaceAnswer(input);
  Check(TOrderedJson::accept(reading.answer), "the answer is not JSON", reading.answer);
  const TOrderedJson answer = TOrderedJson::parse(reading.answer);
  Check(answer.is_object() && answer.value("ok", TOrderedJson()).is_boolean() &&
            answer.value("channel", TOrderedJson()) == "mspace",
        "the answer lacks \"ok\" or its channel", reading.answer);
  const TOrderedJson gateway = TOrderedJson::parse(input, nullptr, false);
  const bool listed = gateway.is_object() && gateway.contains("message") &&
                      gateway["message"].is_array();
  Check(reading.listed == listed, "a listed answer read otherwise (or the reverse)", input);
  if (listed) {
    Check(reading.total == static_cast<long>(gateway["message"].size()) && reading.sent >= 0 &&
              reading.sent <= reading.total,
          "counts do not fit the list", reading.answer);
    Check(static_cast<size_t>(reading.sent) <= Occurrences(input, "111"),
          "more messages accepted than the text mentions 111", input);
    Check(answer["ok"] == (reading.sent >= 1) && answer["sentCount"] == reading.sent &&
              answer["totalCount"] == reading.total,
          "the answer does not state the counts", reading.answer);
    Check(answer["mspaceResponse"] == gateway, "the gateway's answer is not carried unchanged",
          reading.answer);
    return;
  }
  Check(answer["ok"] == true && answer.value("raw", TOrderedJson()).is_string(),
        "an unlisted answer is not \"ok\" with \"raw\"", reading.answer);
  // Bytes that are not UTF-8 reach the answer replaced, each by a character of its own.
  if (!IsValidUtf8(input)) return;
  const std::string raw = answer["raw"];
  Check(tandaro::fuzz::Chars(raw) <= kRawLimit, "\"raw\" holds more than 240 characters", raw);
  Check(input.compare(0, raw.size(), raw) == 0 &&
              (raw.size() == input.size() || tandaro::fuzz::Chars(raw) == kRawLimit),
          "\"raw\" is not the start of the text", raw);
}

// Whether a line of the reply, ended by CR or LF, is an error result: "ERROR" or one that
// starts "+CMS ERROR" or "+CME ERROR".
bool HasErrorLine(const std::string& reply) {
  const auto breakAt = [&](size_t i) { return reply[i] == '\r' || reply[i] == '\n'; };
  for (size_t begin = 0; begin < reply.size(); ++begin) {
    if (begin > 0 && !breakAt(begin - 1)) continue;
    size_t end = begin;
    while (end < reply.size() && !breakAt(end)) ++end;
    if (end == reply.size()) break;  // not ended yet
    const std::string line = reply.substr(begin, end - begin);
    if (line == "ERROR" || line.rfind("+CMS ERROR", 0) == 0 || line.rfind("+CME ERROR", 0) == 0)
      return true;
  }
  return false;
}

void CheckModem(const std::string& input) {
  const bool final = messaging::ModemReplyIsFinal(input);
  const bool sent = messaging::ModemReplySaysSent(input);
  if (sent) Check(final && !HasErrorLine(input), "sent despite an ERROR", input);
  for (const std::string& more : {std::string("\r\n"), std::string("ERROR"), input})
    if (final) Check(messaging::ModemReplyIsFinal(input + more), "more reply unfinishes", input);
  // The reply below ends the input's last line.
  const bool erred = HasErrorLine(input + "\r");
  const std::string accepted = input + "\r\n+CMGS: 7\r\n\r\nOK\r\n";
  Check(messaging::ModemReplyIsFinal(accepted) &&
            messaging::ModemReplySaysSent(accepted) == !erred,
        "the modem's OK is not read as sent", input);
  const std::string refused = input + "\r\n+CMS ERROR: 500\r\n";
  Check(messaging::ModemReplyIsFinal(refused) && !messaging::ModemReplySaysSent(refused),
        "the modem's ERROR is not read as not sent", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckMspace(input);
  CheckModem(input);
  return 0;
}
