// The rules the page applies to what the treasurer types, kept here as well so that every caller
// of the ledger (the page, team sync, any other client of the API) meets the same checks with the
// same messages: a phone number as Kenyans write it, and money in whole cents.
#pragma once

#include <string>

namespace tandaro::ledger {

// Reads a phone number as typed: blank (no phone), a Kenyan mobile (07XX XXX XXX, 01XX XXX XXX,
// 2547XXXXXXXX or +254 and 9 figures) or a number outside Kenya written with + or 00 and 7 to 15
// figures. Spaces, dashes, dots and brackets are separators. On success `stored` holds the
// figures to keep (2547XXXXXXXX for a Kenyan mobile, "" for none); otherwise false with the
// page's message and `stored` empty.
bool ReadPhone(const std::string& typed, std::string& stored, std::string& msg);

// True when the amount has at most two decimal places (whole cents), allowing the binary error
// of a decimal read from text. NaN and infinities pass: the amount rules refuse them.
bool HasWholeCents(double amount);

// The refusal for an amount with more decimals than cents, naming the field as the page labels
// it: "<field>: At most 2 decimal places (cents)."
std::string CentsRefusal(const std::string& field);

// An amount of money the treasurer types: at least a cent, within the amount limit, in whole
// cents. False with the page's message otherwise ("Amount (KES)" names the field).
bool AmountAccepted(double amount, std::string& msg);

// Reads a calendar date typed as yyyy-mm-dd (a statement's completion time may follow it, or be
// written dd/mm/yyyy) into `date` as yyyy-mm-dd. False, `date` empty, for anything that is not
// a real date.
bool ReadCalendarDate(const std::string& typed, std::string& date);

// The date a payment is received on: `typed` read by ReadCalendarDate, today when it is blank.
// Refused, with the user's message, when it is no date, lies after today or before `joinedOn`
// (the member's joining date; "" for no such limit).
bool ReadPaymentDate(const std::string& typed, const std::string& joinedOn, std::string& date,
                     std::string& msg);

// The same rule for any day that has passed: `what` ends the refusal of a day after today
// ("a payment can be dated today at the latest.").
bool ReadPastDate(const std::string& typed, const std::string& joinedOn, const std::string& what,
                  std::string& date, std::string& msg);

// A reason kept with a correction: `why` trimmed by the caller, needed (else `needReason`) and
// no longer than the page takes (200 characters). False with the user's message otherwise.
bool ReasonAccepted(const std::string& why, const char* needReason, std::string& msg);

}  // namespace tandaro::ledger
