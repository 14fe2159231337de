// Internal to the ledger store: the columns every reader of member rows selects, so that a row
// says whether the member has left the group wherever it is read from: the member's own columns
// and left_on (the day they left, "" for a member still in the group).
#pragma once

#define MEMBER_COLUMNS                                                                       \
  " members.*, COALESCE((SELECT d.left_on FROM member_departures d WHERE d.member_id ="     \
  " members.id), '') AS left_on"
