// The two ways a text message leaves the program: the MSpace bulk-SMS gateway over HTTPS and a
// GSM modem on a serial port. Each answers an HTTP status and the JSON text of its answer and
// adds its outcome to the SMS log (data/orvane_sms_log.json, newest first, at most 50 entries).
// Both take the manager lock only to append to the log: call them without it.
#pragma once

#include <string>

#include "http/json_envelope.h"
#include "suite/core/data_files.h"

namespace tandaro::suite::messaging {

// Sends through MSpace with the credentials of the request (when given and not blank) or of the
// settings, by the configured method (POST_JSON, POST_XML or GET).
TOrvaneManager::TJsonAnswer MspaceSend(TOrvaneManager& manager, const TJson& request,
                                       const TOrderedJson& settings, const std::string& recipients,
                                       const std::string& message);

// Sends to each comma-separated recipient through the modem on the request's "modemPort" or
// the settings' one, recipient by recipient (at most 9 s each).
TOrvaneManager::TJsonAnswer ModemSend(TOrvaneManager& manager, const TJson& request,
                                      const TOrderedJson& settings, const std::string& recipients,
                                      const std::string& message);

// What the gateway's answer to a send says, and the answer for the request (status 200).
struct TMspaceReading {
  bool listed = false;  // an object whose "message" is an array, one element per message
  long sent = 0;        // its object elements whose integer "status" is 111
  long total = 0;       // the array's length
  std::string answer;   // the JSON answer text
};
// Reads the text of a gateway answer that came with a status below 400: a listed answer is
// "ok" when at least one message was accepted; any other text is "ok" and quoted in "raw".
TMspaceReading ReadMspaceAnswer(const std::string& text);

// How the modem's reply after a message's text reads: whether it holds the final result, and
// whether it says the message went out (an "OK" result line and no error result line:
// "ERROR", "+CMS ERROR: <n>" or "+CME ERROR: <n>", each ended by CR or LF).
bool ModemReplyIsFinal(const std::string& reply);
bool ModemReplySaysSent(const std::string& reply);

// Adds an entry to the SMS log. A log that cannot be written is passed over: the answer already
// tells the user what happened.
void AppendSmsLog(TOrvaneManager& manager, const std::string& channel, const std::string& status,
                  const std::string& summary, int recipients);

}  // namespace tandaro::suite::messaging
