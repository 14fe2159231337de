// Filling a response: a JSON answer, or a file streamed from disk. Every answer closes its
// connection and tells the browser to revalidate (fonts may be kept for a day).
#pragma once

#include <string>

#include "http/http_types.h"

namespace tandaro::http {

extern const char* const kJsonType;  // "application/json; charset=utf-8"

// Status, the JSON type, the common headers and the text as the body.
void SendJson(std::string text, int status, THttpResponse& response);

// Streams the file with the given type when it is a regular file; otherwise a plain 404.
void SendFile(const std::string& filePath, const std::string& contentType,
              THttpResponse& response);

// {"ok":false,"error":"Requested action is not available."} with 404: the answer for a method
// and path that nothing serves.
void SendUnknownAction(THttpResponse& response);

// The refusal of a change the caller's role does not allow.
inline constexpr const char* kRestrictedMessage =
    "This action is restricted by your administrator.";

// {"ok":false,"rbacDenied":true,"error":<message>} with 403: a staff role's refusal.
void SendRoleRefusal(const char* message, THttpResponse& response);

}  // namespace tandaro::http
