// Reading members of a request body with defaults: a member that is missing, or present with
// another JSON type, gives the default. For pairs such as "notes" / "note", read the first name
// with the second's value as its default, so the first name wins when both are present.
#pragma once

#include <cstdint>
#include <string>

#include "http/json_envelope.h"

namespace tandaro::http {

std::string TextMember(const TJson& body, const char* name, const std::string& fallback = "");
bool BoolMember(const TJson& body, const char* name, bool fallback = false);
double NumberMember(const TJson& body, const char* name, double fallback = 0);
// Any JSON number is accepted (a fraction is cut towards zero); one outside the 64-bit range
// gives the default.
int64_t IntMember(const TJson& body, const char* name, int64_t fallback = 0);

// A query-string value read as an integer: 0 when empty or not a whole number.
int64_t QueryInt(const std::string& text);

}  // namespace tandaro::http
