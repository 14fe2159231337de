// Reading what a payment gateway answered: its JSON is taken only as far as it has the expected
// shape, and anything else reads as absent.
#pragma once

#include <string>

#include "suite/core/data_files.h"
#include "suite/core/http_client.h"

namespace tandaro::suite {

// The answer as a JSON object; null when there was no exchange or the answer is not an object.
TOrderedJson AnswerObject(const HttpResult& result);

// The member when it is an object; null otherwise (also when `value` is not an object).
TOrderedJson ObjectMember(const TOrderedJson& value, const char* name);

// The member when it is a string; the fallback otherwise (also when `value` is not an object).
std::string StringMember(const TOrderedJson& value, const char* name,
                         const std::string& fallback = "");

// The value as compact JSON text, invalid UTF-8 replaced.
std::string CompactJson(const TOrderedJson& value);

}  // namespace tandaro::suite
