// The GSM modem sender: one AT exchange per recipient on the serial line, in text mode. The
// message goes out as the bytes the user typed; only Ctrl-Z, which ends a message on the line,
// is taken out of it.
#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "base/text_util.h"
#include "http/request_members.h"
#include "platform/serial_port.h"
#include "suite/core/data_files.h"
#include "suite/core/helpers.h"
#include "suite/messaging/integration_settings.h"
#include "suite/messaging/sms_senders.h"

namespace tandaro::suite::messaging {
namespace {

using std::chrono::milliseconds;

constexpr char kCtrlZ = 26;
constexpr milliseconds kLineLimit{3000};
constexpr milliseconds kTextModePause{300};
constexpr milliseconds kNumberPause{350};
constexpr milliseconds kPerRecipientLimit{9000};

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (const char c : text) {
    if (c == ',') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// The modem's final result line; an echo of the text cannot pass for it.
bool SaysOk(const std::string& reply) { return reply.find("\nOK\r") != std::string::npos; }

// Whether a whole line of the reply (ended by CR or LF) is an error result: "ERROR", or
// "+CMS ERROR: <n>" / "+CME ERROR: <n>". The word inside a modem's echo of the message text
// ("Loan ERROR corrected") is not one: such a message did go out.
bool SaysError(const std::string& reply) {
  size_t start = 0;
  for (size_t i = 0; i < reply.size(); ++i) {
    if (reply[i] != '\r' && reply[i] != '\n') continue;
    const std::string_view line(reply.data() + start, i - start);
    if (line == "ERROR" || line.starts_with("+CMS ERROR") || line.starts_with("+CME ERROR"))
      return true;
    start = i + 1;
  }
  return false;
}

// One message to one number: text mode, the number, the text ended by Ctrl-Z, then the modem's
// verdict. Sent when the modem answers OK after the text and no line says ERROR.
bool SendOne(const std::string& port, const std::string& number, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kPerRecipientLimit;
  const auto left = [&] {
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(
                                         deadline - std::chrono::steady_clock::now()));
  };
  const auto never = [](const std::string&) { return false; };
  tandaro::serial::TSerialPort line(port);
  if (!line.IsOpen()) return false;
  std::string ignored;
  if (!line.Write("AT+CMGF=1\r", kLineLimit)) return false;
  line.ReadUntil(ignored, kTextModePause, never);
  if (!line.Write("AT+CMGS=\"" + number + "\"\r", std::min(kLineLimit, left()))) return false;
  line.ReadUntil(ignored, kNumberPause, never);
  if (SaysError(ignored)) return false;
  if (!line.Write(text + kCtrlZ, std::min(kLineLimit, left()))) return false;
  std::string reply;
  line.ReadUntil(reply, std::min(kLineLimit, left()), ModemReplyIsFinal);
  return ModemReplySaysSent(reply);
}

}  // namespace

bool ModemReplyIsFinal(const std::string& reply) { return SaysOk(reply) || SaysError(reply); }

bool ModemReplySaysSent(const std::string& reply) { return SaysOk(reply) && !SaysError(reply); }

TOrvaneManager::TJsonAnswer ModemSend(TOrvaneManager& manager, const TJson& request,
                                      const TOrderedJson& settings, const std::string& recipients,
                                      const std::string& message) {
  std::string port = tandaro::text::Trim(tandaro::http::TextMember(request, "modemPort"));
  if (port.empty()) port = SettingText(settings, "modemPort");
  if (port.empty()) {
    return {422, DumpJson({{"ok", false},
                       {"error",
                        "No modem port is selected. Click \"Scan Connected Hardware Now\" and "
                        "choose your GSM modem's port first."}})};
  }
  std::string text = message;
  text.erase(std::remove(text.begin(), text.end(), kCtrlZ), text.end());

  const std::vector<std::string> pieces = SplitAtCommas(recipients);
  const int total = static_cast<int>(pieces.size());
  int sent = 0;
  for (const std::string& piece : pieces) {
    const std::string number = NormalizeMsisdn(piece);
    if (!number.empty() && SendOne(port, number, text)) ++sent;
  }
  if (sent == 0) {
    return {422, DumpJson({{"ok", false},
                       {"error", "The GSM modem on " + port +
                                     " did not respond to AT+CMGS. Check the SIM card and "
                                     "signal."}})};
  }
  const std::string counts = std::to_string(sent) + "/" + std::to_string(total);
  AppendSmsLog(manager, "GSM Modem (" + port + ")", "Sent",
               counts + " message(s) sent through the modem", total);
  const TOrderedJson answer = {{"ok", true},
                               {"channel", "modem"},
                               {"sentCount", sent},
                               {"totalCount", total},
                               {"message", "GSM modem sent " + counts + " SMS via " + port + "."}};
  return {200, DumpJson(answer)};
}

}  // namespace tandaro::suite::messaging
