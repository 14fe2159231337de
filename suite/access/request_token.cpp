/*
 * Finds a request's session token by trying header, query and JSON body in turn, stopping at the
 * first that is not blank.
 */
#include "suite/access/request_token.h"

#include "base/text_util.h"
#include "http/json_envelope.h"

namespace tandaro::suite::access {

std::string RequestToken(const THttpRequest& request) {
  if (std::string token = tandaro::text::Trim(request.Header(tandaro::http::kSessionHeader));
      !token.empty())
    return token;
  for (const auto& [name, value] : request.query) {
    if (!tandaro::text::EqualsIgnoreCaseAscii(name, "_orv_tok")) continue;
    const std::string token = tandaro::text::Trim(value);
    if (!token.empty()) return token;
    // With `_orv_tok=&_orv_tok=abc` the blank first member ends the query search, and the body is
    // tried instead of `abc`.
    break;
  }
  if (tandaro::text::Trim(request.body).empty()) return {};
  try {
    const auto body = tandaro::http::ParseJsonObject(request.body);
    if (body) {
      const auto found = body->find("_orvToken");
      if (found != body->end() && found->is_string())
        return tandaro::text::Trim(found->get_ref<const std::string&>());
    }
  } catch (const TJson::exception&) {
  }
  return {};
}

}  // namespace tandaro::suite::access
