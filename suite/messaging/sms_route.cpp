// The SMS request: who to send to, which path (MSpace or the modem), and the SMS log both
// senders write to.
#include <stdexcept>

#include "base/text_util.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "suite/messaging/integration_settings.h"
#include "suite/messaging/recent_log.h"
#include "suite/messaging/sms_senders.h"

namespace tandaro::suite::messaging {

// Call it without the manager lock, which PrependToLog takes. Only std::runtime_error is swallowed
// here; an exception of another type still reaches the caller.
void AppendSmsLog(TOrvaneManager& manager, const std::string& channel, const std::string& status,
                  const std::string& summary, int recipients) {
  constexpr size_t kSmsLogLimit = 50;
  try {
    PrependToLog(manager, kSmsLogFile,
                 TOrderedJson{{"createdAt", LogStamp()},
                              {"channel", channel},
                              {"recipients", recipients},
                              {"status", status},
                              {"summary", summary}},
                 kSmsLogLimit);
  } catch (const std::runtime_error&) {
  }
}

}  // namespace tandaro::suite::messaging

void TOrvaneManager::HandleSmsSend(const THttpRequest&, const TJson& body,
                                   THttpResponse& response) {
  using namespace tandaro::suite::messaging;
  using tandaro::http::TextMember;
  using tandaro::text::Trim;
  // "recipient" wins whenever the key is present, even with a blank value, which then ends in the
  // 422 below; "recipients" is read only when it is absent.
  const std::string recipients = Trim(body.contains("recipient") ? TextMember(body, "recipient")
                                                                 : TextMember(body, "recipients"));
  const std::string message = Trim(TextMember(body, "message"));
  if (recipients.empty() || message.empty()) {
    tandaro::http::SendJson(
        "{\"ok\":false,\"error\":\"Recipient phone number(s) and SMS message text are "
        "required.\"}",
        422, response);
    return;
  }
  tandaro::suite::TOrderedJson settings;
  {
    // The settings are copied out and the lock is released before sending: a send can take seconds
    // per recipient, and the senders' log entry takes the same lock again.
    TLock held = Lock();
    settings = LoadIntegrationSettings(*this, held);
  }
  std::string channel = tandaro::text::LowerAscii(Trim(TextMember(body, "channel")));
  if (channel.empty())
    channel = tandaro::text::LowerAscii(SettingText(settings, "defaultSmsChannel", "mspace"));
  // Only "modem" selects the serial line; any other channel name, a misspelt one included, goes to
  // MSpace. The answer pair holds the HTTP status first and the JSON text second, hence the
  // swapped order in SendJson.
  const TJsonAnswer answer = channel == "modem"
                                 ? ModemSend(*this, body, settings, recipients, message)
                                 : MspaceSend(*this, body, settings, recipients, message);
  tandaro::http::SendJson(answer.second, answer.first, response);
}
