// Shapes shared by the ledger endpoints: reading the body as a JSON object (or answering the
// endpoint's 400), refusals with the store's message, and small success answers.
#pragma once

#include <optional>
#include <string>

#include "http/http_types.h"
#include "http/json_envelope.h"
#include "http/json_writer.h"
#include "http/request_members.h"
#include "http/senders.h"

namespace tandaro::api {

// The ledger's endpoints are written in the HTTP layer's terms.
using namespace tandaro::http;

extern const char* const kCheckDetails;  // "Please check the entered details and try again."

// The body as a JSON object; when it is empty or not an object, answers 400 with the given text
// and returns nothing. Invalid JSON throws (the 500 of the request handler).
std::optional<TJson> RequireObject(const THttpRequest& request, THttpResponse& response,
                                   const char* refusal = kCheckDetails);

// 400 with the store operation's message.
void Refuse(const std::string& message, THttpResponse& response);

// {"ok":true,"<name>":<value>}
void SendOkWithId(const char* name, int64_t value, THttpResponse& response);

}  // namespace tandaro::api
