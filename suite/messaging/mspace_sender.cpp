// The MSpace bulk-SMS sender: the request in its three forms and the reading of the gateway's
// answer (status 111 marks an accepted message).
#include <cstdio>

#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/request_members.h"
#include "suite/core/data_files.h"
#include "suite/core/helpers.h"
#include "suite/core/http_client.h"
#include "suite/messaging/integration_settings.h"
#include "suite/messaging/sms_senders.h"

namespace tandaro::suite::messaging {
namespace {

constexpr const char* kChannelLabel = "MSpace Bulk SMS v2";
constexpr size_t kRawLimit = 240;
constexpr int kAcceptedStatus = 111;

// The request's value when it is given and not blank, else the saved one.
std::string Credential(const TJson& request, const TOrderedJson& settings, const char* name) {
  const std::string given = tandaro::text::Trim(tandaro::http::TextMember(request, name));
  return given.empty() ? SettingText(settings, name) : given;
}

// At most `limit` characters from the start, never cutting a UTF-8 sequence.
std::string FirstCharacters(const std::string& text, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so they are not counted and the cut
    // can only fall before a lead byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The cut comes where one character too many starts: with limit 2, "aéb" is the bytes a, C3,
    // A9, b, the count is 2 at index 3, and "aé" is returned.
    if (characters++ == limit) return text.substr(0, i);
  }
  return text;
}

// The format must take exactly two longs (%ld). snprintf cuts the result at 199 characters, which
// both formats used here stay below even with the longest values.
std::string Printf(const char* format, long a, long b) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

}  // namespace

// Makes one request for the whole recipient list. A missing credential gives 422 with nothing sent
// or logged, a failed exchange 502, and anything else 200 with the JSON from ReadMspaceAnswer; so
// a gateway that lists its messages but accepts none still gives 200, with "ok" false in the body.
TOrvaneManager::TJsonAnswer MspaceSend(TOrvaneManager& manager, const TJson& request,
                                       const TOrderedJson& settings, const std::string& recipients,
                                       const std::string& message) {
  const std::string key = Credential(request, settings, "mspaceApiKey");
  const std::string username = Credential(request, settings, "mspaceUsername");
  const std::string senderId = Credential(request, settings, "mspaceSenderId");
  // Upper-casing lets "post_xml" match. Any value other than GET or POST_XML, an empty one
  // included, takes the JSON form in the last branch.
  const std::string method =
      tandaro::text::UpperAscii(Credential(request, settings, "mspaceMethod"));
  if (key.empty() || username.empty() || senderId.empty())
    return {422,
            "{\"ok\":false,\"error\":\"Enter your MSpace Username, Secret Key, and Sender ID "
            "first.\"}"};
  const std::string endpoint =
      manager.Addresses().MspaceEndpoint(SettingText(settings, "mspaceEndpoint"));

  HttpResult result;
  if (method == "GET") {
    result =
        HttpRequest("GET",
                    endpoint + "/apikey=" + UrlEncode(key) + "/username=" + UrlEncode(username) +
                        "/senderId=" + UrlEncode(senderId) + "/recipient=" + recipients +
                        "/message=" + UrlEncode(message),
                    "", "", "application/json");
  } else if (method == "POST_XML") {
    const std::string xml = "<sms><username>" + XmlEscape(username) + "</username><senderId>" +
                            XmlEscape(senderId) + "</senderId><recipient>" + XmlEscape(recipients) +
                            "</recipient><message>" + XmlEscape(message) + "</message></sms>";
    result = HttpRequest("POST", endpoint, xml, "application/xml", "application/xml",
                         {"apikey: " + key});
  } else {
    const TOrderedJson json = {{"username", username},
                               {"senderId", senderId},
                               {"recipient", recipients},
                               {"message", message}};
    result = HttpRequest("POST", endpoint, DumpJson(json), "application/json", "application/json",
                         {"apikey: " + key});
  }

  // The status counts only when the exchange itself succeeded; otherwise 0 is reported. A 404 is
  // logged as "Failed (HTTP 404)", an exchange that failed as "Failed (HTTP 0)".
  if (!result.ok || result.status <= 0 || result.status >= 400) {
    const long status = result.ok ? result.status : 0;
    AppendSmsLog(manager, kChannelLabel, "Failed (HTTP " + std::to_string(status) + ")",
                 "Check endpoint URL, lowercase apikey header, username & senderId.", 1);
    const TOrderedJson answer = {
        {"ok", false},
        {"httpStatus", status},
        {"error", "Could not send via MSpace (error " + std::to_string(status) +
                      "). Check your Username, Secret Key, and Sender ID."}};
    return {502, DumpJson(answer)};
  }

  const TMspaceReading reading = ReadMspaceAnswer(result.answer);
  // One accepted message is enough: 2 of 3 logs "Sent (111)", 0 of 3 logs "Rejected". The logged
  // recipient count is the length of the gateway's array, not of the list that was sent.
  if (reading.listed) {
    AppendSmsLog(manager, kChannelLabel, reading.sent >= 1 ? "Sent (111)" : "Rejected",
                 Printf("%ld/%ld message(s) accepted by MSpace v2", reading.sent, reading.total),
                 static_cast<int>(reading.total));
  } else {
    AppendSmsLog(manager, kChannelLabel, "Dispatched", "MSpace response received", 1);
  }
  return {200, reading.answer};
}

TMspaceReading ReadMspaceAnswer(const std::string& text) {
  TMspaceReading reading;
  const TOrderedJson parsed = tandaro::http::ParseOutsideJson<TOrderedJson>(text);
  // The order of these tests matters: parsed is const, and operator[] on a const object needs the
  // key to exist, so contains comes first.
  if (parsed.is_object() && parsed.contains("message") && parsed["message"].is_array()) {
    const auto& messages = parsed["message"];
    reading.listed = true;
    reading.total = static_cast<long>(messages.size());
    for (const auto& entry : messages) {
      // An element that is not an object yields end() and so fails the next test, like one without
      // a status. A status given as a string is not counted: [{"status":111},{"status":"111"},5]
      // gives sent 1, total 3.
      const auto status = entry.is_object() ? entry.find("status") : entry.end();
      if (status != entry.end() && status->is_number_integer() &&
          status->get<long>() == kAcceptedStatus)
        ++reading.sent;
    }
    const TOrderedJson answer = {
        {"ok", reading.sent >= 1},
        {"channel", "mspace"},
        {"sentCount", reading.sent},
        {"totalCount", reading.total},
        {"mspaceResponse", parsed},
        {"message",
         Printf("MSpace Bulk SMS v2 dispatched: %ld/%ld recipient(s) confirmed (status 111).",
                reading.sent, reading.total)}};
    reading.answer = DumpJson(answer);
    return reading;
  }
  // Without a list, sent and total stay 0 and listed stays false, which makes MspaceSend log
  // "Dispatched" for 1 recipient.
  const TOrderedJson answer = {{"ok", true},
                               {"channel", "mspace"},
                               {"message", "Message sent via MSpace."},
                               {"raw", FirstCharacters(text, kRawLimit)}};
  reading.answer = DumpJson(answer);
  return reading;
}

}  // namespace tandaro::suite::messaging
