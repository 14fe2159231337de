// The gate's refusal texts, as the staff-access tests expect them word for word.
#pragma once

namespace tandaro::test {

constexpr const char* kRestricted = "This action is restricted by your administrator.";
constexpr const char* kReadOnly =
    "Your account has read-only access and cannot create or modify records.";
constexpr const char* kNoExport =
    "Your account does not have permission to export or download data.";
constexpr const char* kSignIn = "Please sign in with your staff account to perform this action.";

}  // namespace tandaro::test
