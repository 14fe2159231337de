// The outbound client against a fake service on loopback: what goes on the wire (method, header
// order, body bytes), what comes back (status and answer), and where a call must fail (time
// limit, answer cap, empty JSON answer, failed download).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "base/text_util.h"
#include "platform/paths.h"
#include "suite/core/http_client.h"
#include "tests/fakes/fake_service.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::suite;
using tandaro::test::FakeAnswer;
using tandaro::test::FakeRequest;
using tandaro::test::FakeService;
using Clock = std::chrono::steady_clock;

namespace {

// Drives the real client against a fake HTTP service that the fixture starts for each test. A test
// first registers an answer for a method and path, then makes the call, and then looks at the
// result and at the request the fake recorded. An answer must be registered before the call that
// needs it, and recorded requests pile up within a test, so loops read the latest one. The time
// limits are shared by the client's calls, and the fixture sets them before each test and puts the
// defaults back after it.
FakeAnswer Body(int status, const std::string& body) {
  FakeAnswer answer;
  answer.status = status;
  answer.body = body;
  return answer;
}

class HttpClientTest : public ::testing::Test {
 protected:
  // Short limits keep a hanging call from holding up the run. A test may set others of its own,
  // since TearDown resets them whatever was set.
  void SetUp() override { SetHttpTimeLimits({2000, 2000}); }
  void TearDown() override { SetHttpTimeLimits({}); }

  std::string Url(const std::string& target) const { return fake_.BaseUrl() + target; }
  // EXPECT is used because ASSERT cannot appear in a function that returns a value. The test
  // therefore goes on after a wrong count, and an empty request is returned so that back() is not
  // called on an empty list.
  FakeRequest OnlyRequest() const {
    const auto requests = fake_.Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? FakeRequest{} : requests.back();
  }

  FakeService fake_;
};

}  // namespace

TEST_F(HttpClientTest, HeadersGoOutInOrderWithTheUserAgentAndBlankLinesSkipped) {
  fake_.Answer("POST", "/api/x", Body(200, "{}"));
  // The method is given in lower case and must arrive as POST. The blank and the empty header
  // entries between the two real ones must leave no line on the wire.
  const HttpResult result = HttpRequest("post", Url("/api/x"), "{\"a\":1}", "application/json",
                                        "application/json", {"X-One: 1", "   ", "", "X-Two: 2"});
  ASSERT_TRUE(result.ok) << result.answer;

  const FakeRequest sent = OnlyRequest();
  EXPECT_EQ(sent.method, "POST");
  std::vector<std::string> ours;
  // Headers that the transfer adds by itself, such as Host, are passed over, so the comparison
  // covers just the ones the client sets, in their order.
  for (const auto& [name, value] : sent.headers)
    if (name == "Accept" || name == "User-Agent" || name.rfind("X-", 0) == 0 ||
        name == "Content-Type")
      ours.push_back(name + ": " + value);
  EXPECT_EQ(ours, (std::vector<std::string>{"Accept: application/json",
                                            "User-Agent: OrvaneSuite/1.2.0 (linux64)", "X-One: 1",
                                            "X-Two: 2", "Content-Type: application/json"}));
  // The body gains a closing line break that the caller did not pass.
  EXPECT_EQ(sent.body, "{\"a\":1}\r\n");
}

TEST_F(HttpClientTest, BodyIsSentOnlyForOtherMethodsThanGetAndOnlyWhenNotEmpty) {
  // Every line break, be it "\r\n", "\r" or "\n", goes out as "\r\n", and a last line without one
  // gets it. So "a\nb" becomes "a\r\nb\r\n", while a text already ending in a break gains none.
  // When no body goes out, the content type is dropped too, although it was passed in.
  struct Case {
    const char* method;
    const char* body;
    const char* sentBody;
    const char* contentType;  // nullptr: no Content-Type header
  } cases[] = {
      {"GET", "{\"ignored\":true}", "", nullptr},
      {"get", "x", "", nullptr},
      {"POST", "", "", nullptr},
      {"POST", "a\nb", "a\r\nb\r\n", "text/plain"},
      {"POST", "a\r\nb\rc\n\n", "a\r\nb\r\nc\r\n\r\n", "text/plain"},
      {"PUT", "line", "line\r\n", "text/plain"},
      {"DELETE", "", "", nullptr},
  };
  for (const auto& c : cases) {
    // The row's index, taken from its address within the array, gives each case a path of its own.
    // Without it the three POST rows would share one.
    const std::string target = std::string("/m/") + c.method + "/" + std::to_string(&c - cases);
    const std::string method = tandaro::text::UpperAscii(c.method);
    fake_.Answer(method, target, Body(200, "ok"));
    const HttpResult result = HttpRequest(c.method, Url(target), c.body, "text/plain", "");
    EXPECT_TRUE(result.ok) << target << " " << result.answer;
    const FakeRequest sent = fake_.Requests().back();
    EXPECT_EQ(sent.method, method) << target;
    EXPECT_EQ(sent.body, c.sentBody) << target;
    EXPECT_EQ(sent.HasHeader("Content-Type"), c.contentType != nullptr) << target;
    if (c.contentType) {
      EXPECT_EQ(sent.Header("Content-Type"), c.contentType) << target;
    }
  }
}

TEST_F(HttpClientTest, StatusAndTrimmedAnswerComeBackAndErrorStatusesAreStillSuccess) {
  // The 201 row carries text shaped like a status marker; it must come back untouched and leave
  // the status at 201. The first row loses its outer blanks and line break.
  struct Case {
    int status;
    std::string body;
    std::string answer;
  } cases[] = {
      {200, "  {\"ok\":true}\r\n", "{\"ok\":true}"},
      {201, "text\n__ORV_HTTP__:999", "text\n__ORV_HTTP__:999"},
      {404, "{\"ok\":false}", "{\"ok\":false}"},
      {503, "down", "down"},
      {204, "", ""},
  };
  for (const auto& c : cases) {
    const std::string target = "/status/" + std::to_string(c.status);
    fake_.Answer("GET", target, Body(c.status, c.body));
    const HttpResult result = HttpRequest("GET", Url(target), "", "", "");
    // Here ok says that an answer arrived, not that the service agreed, so callers have to look at
    // the status for a 404 or 503.
    EXPECT_TRUE(result.ok) << target;
    EXPECT_EQ(result.status, c.status) << target;
    EXPECT_EQ(result.answer, c.answer) << target;
  }
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToFive) {
  // Hops 0 to 5 each point to the next, and hop 6 is the page. Starting at /hop/1 takes five
  // redirects, starting at /hop/0 takes six.
  for (int i = 0; i < 6; ++i)
    fake_.Answer("GET", "/hop/" + std::to_string(i),
                 FakeAnswer::Redirect("/hop/" + std::to_string(i + 1)));
  fake_.Answer("GET", "/hop/6", Body(200, "arrived"));

  const HttpResult five = HttpRequest("GET", Url("/hop/1"), "", "", "");
  EXPECT_TRUE(five.ok);
  EXPECT_EQ(five.status, 200);
  EXPECT_EQ(five.answer, "arrived");

  // One redirect too many makes the call fail with a reason in the answer, instead of handing back
  // the last redirect as a result.
  const HttpResult six = HttpRequest("GET", Url("/hop/0"), "", "", "");
  EXPECT_FALSE(six.ok);
  EXPECT_NE(six.answer.find("redirect"), std::string::npos) << six.answer;
}

TEST_F(HttpClientTest, TransferFailuresAreNotSuccessAndSayWhy) {
  // The fake waits 5 seconds, far beyond this limit. The check on elapsed time shows that the call
  // was given up early and did not simply fail once the answer came.
  SetHttpTimeLimits({300, 300});
  FakeAnswer slow = Body(200, "late");
  slow.delay = std::chrono::seconds(5);
  fake_.Answer("GET", "/slow", slow);
  const auto start = Clock::now();
  const HttpResult late = HttpRequest("GET", Url("/slow"), "", "", "");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(late.ok);
  EXPECT_NE(late.answer.find("timed out"), std::string::npos) << late.answer;

  std::string closedUrl;
  {
    // The service ends with this block, so the address was real but nothing listens on its port
    // any more, and the connection is refused at once.
    FakeService gone;
    closedUrl = gone.BaseUrl() + "/x";
  }
  const HttpResult refused = HttpRequest("GET", closedUrl, "", "", "");
  EXPECT_FALSE(refused.ok);
  // Status 0 means that no HTTP answer was received; the reason is then in the answer text.
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.answer.empty());

  const HttpResult local = HttpRequest("GET", "file:///etc/hostname", "", "", "");
  EXPECT_FALSE(local.ok) << "only http and https may be spoken";
}

TEST_F(HttpClientTest, AnswersLargerThanTheCapFail) {
  // 64 MiB twice through the fake: on a loaded machine that takes longer than the fixture's
  // short limits, which are for the tests about time.
  SetHttpTimeLimits({60000, 60000});
  FakeAnswer atCap;
  // The cap itself is still allowed, and one byte more is refused. The two sizes pin the limit
  // from both sides.
  atCap.streamedBytes = kMaxAnswerBytes;
  fake_.Answer("GET", "/at-cap", atCap);
  FakeAnswer overCap;
  overCap.streamedBytes = kMaxAnswerBytes + 1;
  fake_.Answer("GET", "/over-cap", overCap);

  const HttpResult fits = HttpRequest("GET", Url("/at-cap"), "", "", "");
  EXPECT_TRUE(fits.ok);
  EXPECT_EQ(fits.answer.size(), kMaxAnswerBytes);

  const HttpResult refused = HttpRequest("GET", Url("/over-cap"), "", "", "");
  EXPECT_FALSE(refused.ok);
  // The answer holds the message alone, not the part of the body that had already arrived.
  EXPECT_EQ(refused.answer, "The answer was larger than 64 MiB.");
}

TEST_F(HttpClientTest, HttpJsonSendsJsonAndFailsOnAnEmptyAnswer) {
  fake_.Answer("POST", "/json", Body(200, "{\"ok\":true}"));
  fake_.Answer("GET", "/empty-200", Body(200, ""));
  fake_.Answer("GET", "/empty-204", Body(204, ""));

  const HttpResult posted = HttpJson("POST", Url("/json"), "{}");
  EXPECT_TRUE(posted.ok);
  EXPECT_EQ(posted.answer, "{\"ok\":true}");
  // Read before the GET calls below, while the POST is still the latest request.
  const FakeRequest sent = fake_.Requests().back();
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
  EXPECT_EQ(sent.Header("Accept"), "application/json");

  // HttpRequest takes an empty 204 as success, but a caller of HttpJson expects something to
  // parse, so an empty answer fails whatever its status.
  EXPECT_FALSE(HttpJson("GET", Url("/empty-200"), "").ok);
  EXPECT_FALSE(HttpJson("GET", Url("/empty-204"), "").ok);
}

TEST_F(HttpClientTest, DownloadReplacesTheFileOnlyOnSuccess) {
  tandaro::test::TempDir dir;
  const std::string destination = dir.File("update.bin");
  // The 13 bytes start with a NUL and hold a line break and a byte that is not text, so trimming,
  // line-break changes or C string handling would show. The length is needed because of that first
  // NUL.
  const std::string bytes("\x00\x01 binary \r\n\xff", 13);
  fake_.Answer("GET", "/file", Body(200, bytes));
  fake_.Answer("GET", "/moved", FakeAnswer::Redirect("/file"));
  fake_.Answer("GET", "/missing", Body(404, "not here"));
  FakeAnswer slow = Body(200, "late");
  slow.delay = std::chrono::seconds(5);
  fake_.Answer("GET", "/slow", slow);

  // The download follows the redirect and stores the bytes of the target, not those of the
  // redirect.
  ASSERT_TRUE(DownloadFile(Url("/moved"), destination));
  EXPECT_EQ(tandaro::test::ReadWholeFile(destination), bytes);

  // Set after the good download, so the tighter limit bears on the failing ones. The 5 second
  // delay exceeds both values.
  SetHttpTimeLimits({2000, 300});
  // Unlike HttpRequest, a download treats a 404 as failure; otherwise the error page would replace
  // the file.
  EXPECT_FALSE(DownloadFile(Url("/missing"), destination));
  EXPECT_FALSE(DownloadFile(Url("/slow"), destination));
  EXPECT_EQ(tandaro::test::ReadWholeFile(destination), bytes) << "a failure keeps the old file";

  const std::string fresh = dir.File("fresh.bin");
  // With no earlier file to keep, a failed download must not create one, so the folder still holds
  // update.bin alone.
  EXPECT_FALSE(DownloadFile(Url("/missing"), fresh));
  EXPECT_EQ(tandaro::paths::FileNamesIn(dir.path()), std::vector<std::string>{"update.bin"})
      << "no partial or temporary file is left behind";
}
