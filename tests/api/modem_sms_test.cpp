// The GSM modem sender against a fake modem on a pseudo-terminal (tests/support/fake_modem.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/api/api_client.h"
#include "tests/support/fake_modem.h"

using namespace tandaro::test;

// Sends texts through the SMS endpoint into a fake modem, then checks both the answer's counts and
// what the modem took. FakeModem's first argument names the number it refuses, the second the
// number it leaves unanswered; either way the text is received but not counted as sent. Numbers
// reach the modem in +254 form, so 0712345678 arrives as +254712345678. An empty piece between
// commas counts in the total alone: four pieces, three texts, two sent.
TEST(ModemSms, SendsEachRecipientAndCountsASilentModemAsNotSent) {
  FakeModem modem("", "+254700000002");
  TestServer ts;
  const std::string text = "Habari Wanjiru's group: ada ya € 100\x1A done";
  const ApiAnswer a = ApiPost(ts, "/api/orvane/sms/send",
                              {{"recipient", "0712345678,,254700000002,+254 711 000 111"},
                               {"message", text},
                               {"channel", "Modem"},
                               {"modemPort", modem.Port()}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["sentCount"], 2);
  EXPECT_EQ(a.json["totalCount"], 4);
  // Ctrl-Z (0x1A) ends the text of an AT+CMGS message, so one inside the message has to be dropped
  // or the text would stop there. The rest, the euro sign included, arrives unchanged.
  const std::string sent = "Habari Wanjiru's group: ada ya € 100 done";
  EXPECT_EQ(modem.Received(),
            (std::vector<std::string>{"+254712345678|" + sent, "+254700000002|" + sent,
                                      "+254711000111|" + sent}));
  const OJson log = ApiGet(ts, "/api/orvane/info").json["smsLogs"][0];
  EXPECT_EQ(log["channel"], "GSM Modem (" + modem.Port() + ")");
  EXPECT_EQ(log["recipients"], 4);
}

// An echoing modem sends the text back before its result: the word ERROR in the text is not the
// modem's verdict, and a refusal after it still reads as not sent.
TEST(ModemSms, AnEchoedTextIsNotTheModemsVerdict) {
  FakeModem modem("+254700000002", "", /*echo=*/true);
  TestServer ts;
  const ApiAnswer a = ApiPost(ts, "/api/orvane/sms/send",
                              {{"recipient", "0712345678,0700000002"},
                               {"message", "Loan ERROR corrected: +CMS ERROR was ours"},
                               {"channel", "modem"},
                               {"modemPort", modem.Port()}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["sentCount"], 1);
  EXPECT_EQ(a.json["totalCount"], 2);
  // Both texts reached the modem, so the count of one comes from reading the second text's
  // refusal, not from skipping that recipient.
  EXPECT_EQ(modem.Received().size(), 2u);
}

TEST(ModemSms, NothingSentOrNoModemIsRefused) {
  FakeModem modem("+254712345678", "");
  TestServer ts;
  const std::string error =
      "The GSM modem on %s did not respond to AT+CMGS. Check the SIM card and signal.";
  for (const std::string& port : {modem.Port(), std::string("/etc/passwd"), std::string("COM1")}) {
    std::string expected = error;
    expected.replace(expected.find("%s"), 2, port);
    ExpectRefusal(ApiPost(ts, "/api/orvane/sms/send",
                          {{"recipient", "0712345678"},
                           {"message", "x"},
                           {"channel", "modem"},
                           {"modemPort", port}}),
                  422, expected);
  }
  // Only the pass with the real port handed over a text; the other two paths got the same answer
  // without reaching this modem.
  EXPECT_EQ(modem.Received().size(), 1u);
}
