// What the paged list readers are asked: a page (offset and length) and, per list, the filters
// that narrow it. An empty text or an absent id filters nothing; every filter given must hold.
// Texts arrive as the user typed them; the readers trim them and read them as the ledger stores
// its values (codes in capitals, phones in the 2547… form), and never paste them into SQL.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct TListPage {
  int64_t offset = 0;  // rows skipped, at least 0
  int64_t limit = 50;  // rows returned at most, at least 1
};

// Where the page's rows lie in a list of `size` rows worked out in memory: [first, last).
struct TPageSpan {
  size_t first = 0;
  size_t last = 0;
};
inline TPageSpan PageSpan(const TListPage& page, size_t size) {
  const size_t first = std::min(static_cast<size_t>(std::max<int64_t>(page.offset, 0)), size);
  return {first, first + std::min(static_cast<size_t>(std::max<int64_t>(page.limit, 0)), size - first)};
}

struct TReceiptFilter {
  std::optional<int64_t> memberId;
  std::string receiptNo;  // the whole number, in any letter case
  std::string refCode;    // the whole M-Pesa or bank code, in any letter case
  std::string fromDate;   // YYYY-MM-DD, inclusive, compared with the receipt's date
  std::string toDate;     // YYYY-MM-DD, inclusive
  std::string text;       // part of the receipt number or of the code, in any letter case
};

struct TLoanFilter {
  std::optional<int64_t> memberId;  // the borrower
  std::string status;               // "ACTIVE" or "CLEARED", in any letter case
  std::string text;                 // part of the loan number, borrower's number or name
};

struct TMeetingEntryFilter {
  std::optional<int64_t> memberId;
  std::string fromDate;  // YYYY-MM-DD, inclusive, compared with the meeting date
  std::string toDate;
  std::string text;  // part of the member's name, the kind, the status or the notes
};

struct TMerryRoundFilter {
  std::optional<int64_t> memberId;
  std::string cycleName;  // the whole cycle name, in any letter case
  std::string status;     // the whole status, in any letter case
  std::string text;       // part of the member's name, the cycle name or the notes
};

struct TMemberFilter {
  // Largest shareholding first (as the state document lists members), or by member number.
  enum class Order { kShares, kMemberNo };
  // Members still in the group, or those who left; all when unset.
  enum class Standing { kAll, kActive, kLeft };
  std::optional<int64_t> id;
  Standing standing = Standing::kAll;
  // Part of the member number (typed with or without "#" and spaces), the name, the national
  // id, or the phone as it is written in Kenya ("0712 345 679", "+254712345679", "712345679").
  std::string text;
  Order order = Order::kShares;
};

struct TUnmatchedFilter {
  std::string status;  // "OPEN", "MATCHED" or "DISMISSED", in any letter case
  std::string text;    // part of the code, the sender's name or the account typed
};

// The group's expenses, other income and transfers.
struct TMoneyEntryFilter {
  std::string kind;                  // "EXPENSE", "INCOME" or "TRANSFER", in any letter case
  std::optional<int64_t> accountId;  // entries that move money in or out of this account
  std::string fromDate;              // YYYY-MM-DD, inclusive, compared with the entry's date
  std::string toDate;                // YYYY-MM-DD, inclusive
};
