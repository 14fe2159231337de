#include "api/endpoint_support.h"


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

}  // namespace tandaro::api
