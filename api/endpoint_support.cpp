/*
 * Helpers the endpoint handlers share at both ends of a request: turning the body or query into
 * usable values, and writing the short success, refusal and list openings. A handler calls
 * RequireObject first and stops if it returns nothing, because the 400 is then already written.
 */
#include "api/endpoint_support.h"

#include <algorithm>

namespace tandaro::api {

const char* const kCheckDetails = "Please check the entered details and try again.";

std::optional<TJson> RequireObject(const THttpRequest& request, THttpResponse& response,
                                   const char* refusal) {
  std::optional<TJson> body = ParseJsonObject(request.body);
  if (!body) SendJson(FailureJson(refusal), 400, response);
  return body;
}

void Refuse(const std::string& message, THttpResponse& response) {
  SendJson(FailureJson(message), 400, response);
}

void SendOkWithId(const char* name, int64_t value, THttpResponse& response) {
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Member(name, value).EndObject();
  SendJson(out.Take(), 200, response);
}

TListPage ReadListPage(const THttpRequest& request) {
  constexpr int64_t kDefaultRows = 50;
  constexpr int64_t kMaxRows = 500;
  TListPage page;
  // A negative offset is raised to 0, so the list starts at its first row.
  page.offset = std::max<int64_t>(0, QueryInt(request.QueryValue("offset")));
  const int64_t limit = QueryInt(request.QueryValue("limit"));
  // For example, a limit of 0 or -5 gives 50, 20 stays 20, and 700 is cut to 500.
  page.limit = limit < 1 ? kDefaultRows : std::min(limit, kMaxRows);
  return page;
}

void BeginListAnswer(TJsonWriter& out, int64_t total, const TListPage& page) {
  out.BeginObject()
      .Member("ok", true)
      .Member("total", total)
      .Member("offset", page.offset)
      .Member("limit", page.limit);
}

TPaidFrom ReadPaidFrom(const TJson& body) {
  return {IntMember(body, "accountId"), TextMember(body, "paymentMode")};
}

}  // namespace tandaro::api
