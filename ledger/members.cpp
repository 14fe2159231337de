// Member register: saving a member and the two normalisations that make member numbers and
// phone numbers comparable (also used by the M-Pesa matching).
#include "ledger/amount_limit.h"
#include "ledger/input_rules.h"
#include "ledger/money_text.h"
#include "base/text_util.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::Trim;
using tandaro::text::UpperAscii;

// Trims, raises to capitals and drops # and spaces anywhere in the text, so "# chm 001" and
// "CHM001" give the same number. Other characters, such as hyphens, stay. SaveMember stores this
// form, so a lookup must first normalise what it is given.
std::string TChamaDB::NormalizeMemberNo(const std::string& memberNo) {
  std::string out;
  for (char c : UpperAscii(Trim(memberNo))) {
    if (c != '#' && c != ' ') out.push_back(c);
  }
  return out;
}

// Keeps the digits and gives Kenyan numbers the 254 prefix: 0700 000 000, 700000000 and +254 700
// 000 000 all become 254700000000. Other lengths or starts come back as bare digits without an
// error, so a result does not mean the number is valid; text without digits gives "".
std::string TChamaDB::NormalizePhone(const std::string& phoneNo) {
  std::string digits;
  for (char c : phoneNo) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  if (digits.size() == 10 && digits[0] == '0') return "254" + digits.substr(1);
  if (digits.size() == 9 && (digits[0] == '1' || digits[0] == '7')) return "254" + digits;
  return digits;
}

bool TChamaDB::HasMemberNo(const std::string& memberNo) {
  const std::string mno = NormalizeMemberNo(memberNo);
  if (mno.empty()) return false;
  auto q = conn_.Prepare("SELECT 1 FROM members WHERE member_no = :mno LIMIT 1;");
  q.Bind(":mno", mno).Open();
  return !q.Eof();
}

// Adds a member, or updates the one who already has this number. memberId stays 0 until the write
// has succeeded, so a refusal never hands back an id.
bool TChamaDB::SaveMember(const std::string& memberNo, const std::string& fullName,
                          const std::string& nationalId, const std::string& phoneNo,
                          const std::string& nextOfKin, double openingShares,
                          double openingWelfare, int64_t& memberId, std::string& msg) {
  memberId = 0;
  msg.clear();
  const std::string mno = NormalizeMemberNo(memberNo);
  if (mno.empty()) {
    msg = "Please enter the Member Number (e.g. CHM001).";
    return false;
  }
  const std::string name = Trim(fullName);
  if (name.empty()) {
    msg = "Please enter the Member Full Name.";
    return false;
  }
  std::string phone;
  if (!tandaro::ledger::ReadPhone(phoneNo, phone, msg)) return false;
  for (const auto& [amount, field] : {std::pair{openingShares, "Opening shares (KES)"},
                                      std::pair{openingWelfare, "Opening welfare (KES)"}}) {
    if (!tandaro::ledger::HasWholeCents(amount)) {
      msg = tandaro::ledger::CentsRefusal(field);
      return false;
    }
  }
  // NaN is no amount either: it opens at 0 like a negative one.
  if (!(openingShares >= 0)) openingShares = 0;
  if (!(openingWelfare >= 0)) openingWelfare = 0;
  if (!tandaro::ledger::WithinAmountLimit(openingShares) ||
      !tandaro::ledger::WithinAmountLimit(openingWelfare)) {
    msg = "Please enter opening amounts of at most " + FormatKES(tandaro::ledger::kMaxAmountKes) +
          ".";
    return false;
  }

  const std::string nid = Trim(nationalId);
  int64_t id = 0;
  const bool saved = tandaro::ledger::RunWrite(conn_, msg, [&] {
    // One person is one member: a national ID may belong to one member number only.
    if (!nid.empty()) {
      // Leaves out the member's own number, so saving the same person again is no clash. An empty
      // ID is not looked up, since several members may have none.
      auto q = conn_.Prepare(
          "SELECT member_no, full_name, national_id FROM members WHERE national_id = :nid COLLATE "
          "NOCASE AND "
          "member_no <> :mno LIMIT 1;");
      q.Bind(":nid", nid).Bind(":mno", mno).Open();
      if (!q.Eof()) {
        msg = "National ID " + q.Text("national_id") + " is already registered to " + q.Text("full_name") + " (" +
              q.Text("member_no") + ").";
        return false;
      }
    }
    // For a number already registered, only the name, ID, phone and next of kin change. Shares,
    // welfare and joining date are set by the first save alone, so opening amounts typed later are
    // ignored; AdjustMemberBalances changes a balance and keeps the reason.
    conn_.Prepare(
             "INSERT INTO members ( member_no, full_name, national_id, phone_no, next_of_kin,  "
             "shares_kes, welfare_kes, joined_at) VALUES ( :mno, :fn, :nid, :ph, :nok, :sh, :wf, "
             ":ts) ON CONFLICT(member_no) DO UPDATE SET  full_name=:fn, national_id=:nid, "
             "phone_no=:ph, next_of_kin=:nok;")
        .Bind(":mno", mno)
        .Bind(":fn", name)
        .Bind(":nid", nid)
        .Bind(":ph", phone)
        .Bind(":nok", Trim(nextOfKin))
        .Bind(":sh", openingShares)
        .Bind(":wf", openingWelfare)
        .Bind(":ts", tandaro::clock::NowText("%Y-%m-%d"))
        .Execute();
    // The id is read by number because an update through ON CONFLICT inserts no row, so the last
    // insert id need not belong to this member.
    auto q = conn_.Prepare("SELECT id FROM members WHERE member_no = :mno LIMIT 1;");
    q.Bind(":mno", mno).Open();
    if (!q.Eof()) id = q.Int("id");
    return true;
  });
  if (saved) memberId = id;
  return memberId > 0;
}
