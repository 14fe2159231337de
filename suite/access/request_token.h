// Where a request carries its staff session: the token the request gate resolves, and the one a
// step acting on the caller's behalf (a team-sync replay) hands on with each request it makes.
#pragma once

#include <string>

#include "http/http_types.h"

namespace tandaro::suite::access {

// The session header's value (http::kSessionHeader, the page's way), else the query's "_orv_tok"
// (the first member of that name in any case; its value as decoded), else, when that is blank,
// the body's "_orvToken" when the body is a JSON object; trimmed, "" when none is there.
std::string RequestToken(const THttpRequest& request);

}  // namespace tandaro::suite::access
