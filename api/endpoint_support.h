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
#include "ledger/list_filters.h"
#include "ledger/money_records.h"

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

// The page a list request asks for by "offset" and "limit": unreadable numbers give the first
// page of 50, and no page is longer than 500 rows.
TListPage ReadListPage(const THttpRequest& request);

// Opens a paged list's answer: {"ok":true,"total":n,"offset":n,"limit":n, and the caller writes
// its "rows" and closes the object.
void BeginListAnswer(TJsonWriter& out, int64_t total, const TListPage& page);

// The account money paid out leaves, from the body's "accountId" and "paymentMode" (both
// optional: neither names the default cash account).
TPaidFrom ReadPaidFrom(const TJson& body);

// {"ok":true,"<name>":<value>}
void SendOkWithId(const char* name, int64_t value, THttpResponse& response);

}  // namespace tandaro::api
