// Group settings: the one settings row, its validation on save, and the group-type presets.
#include <algorithm>

#include "base/text_util.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"

using tandaro::text::LowerAscii;
using tandaro::text::Trim;

namespace {

struct Preset {
  const char* key;
  const char* memberSingular;
  const char* memberPlural;
  const char* sharesLabel;
  const char* welfareLabel;
  const char* fineLabel;
  const char* sign1;
  const char* sign2;
  const char* sign3;
  double multiplier;
  double monthlyRate;
};

// The last row is the fallback for any unknown group type.
const Preset kPresets[] = {
    {"sacco", "SACCO Member", "SACCO Members", "Non-Withdrawable Shares & Deposits",
     "Benevolent / Sink Fund", "Entrance & Late Fines", "SACCO Chairman",
     "Supervisory Committee Chair", "SACCO Treasurer / Manager", 3.0, 1.0},
    {"investment_chama", "Partner", "Partners", "Investment Share Capital",
     "Project / Title-Deed Levy", "Late Remittance Penalty", "Group Chairperson",
     "Group Secretary", "Group Treasurer", 2.5, 3.0},
    {"welfare", "Welfare Member", "Welfare Members", "Member Savings Pool",
     "Bereavement & Hospital Fund", "Meeting & Reg Fees", "Welfare Chairperson",
     "Welfare Secretary", "Welfare Treasurer", 2.0, 2.0},
    {"diaspora", "Shareholder", "Shareholders", "Equity Units & Capital",
     "Admin & Legal Reserve", "Late Call Surcharge", "Board Chair", "Company Secretary",
     "Finance Director", 2.0, 1.5},
    {"table_banking", "Chama Member", "Chama Members", "Monthly Table Shares",
     "Welfare & Emergency Kitty", "Meeting Fines & Reg Fee", "Chairperson / Chairlady",
     "Chama Secretary", "Chama Treasurer", 3.0, 5.0},
};

// No group lends a hundred times a member's shares; far above that a loan limit overflows.
constexpr double kMaxLoanMultiplier = 100.0;

}  // namespace

void TChamaDB::ApplyGroupPreset(const std::string& groupType, TChamaSettings& s) {
  const std::string key = LowerAscii(Trim(groupType));
  const Preset* preset = &kPresets[std::size(kPresets) - 1];
  for (size_t i = 0; i + 1 < std::size(kPresets); ++i) {
    if (key == kPresets[i].key) preset = &kPresets[i];
  }
  s.group_type = preset->key;
  s.member_singular = preset->memberSingular;
  s.member_plural = preset->memberPlural;
  s.shares_label = preset->sharesLabel;
  s.welfare_label = preset->welfareLabel;
  s.fine_label = preset->fineLabel;
  s.sign1_title = preset->sign1;
  s.sign2_title = preset->sign2;
  s.sign3_title = preset->sign3;
  s.max_loan_multiplier = preset->multiplier;
  s.default_monthly_rate_pct = preset->monthlyRate;
}

void TChamaDB::LoadSettings(TChamaSettings& s) {
  s = TChamaSettings{};
  auto q = OpenQuery("SELECT * FROM chama_settings WHERE id = 1;");
  if (q.Eof()) return;
  s.group_name = q.Text("group_name");
  s.group_type = q.Text("group_type");
  s.motto = q.Text("motto");
  s.address_line = q.Text("address_line");
  s.phone_email = q.Text("phone_email");
  s.paybill_account_info = q.Text("paybill_account_info");
  s.max_loan_multiplier = q.Float("max_loan_multiplier");
  s.default_monthly_rate_pct = q.Float("default_monthly_rate_pct");
  s.reserve_retain_pct = q.Float("reserve_retain_pct");
  s.receipt_footer = q.Text("receipt_footer");
  s.logo_data_uri = q.Text("logo_data_uri");
  s.brand_color = q.Text("brand_color");
  s.member_singular = q.Text("member_singular");
  s.member_plural = q.Text("member_plural");
  s.shares_label = q.Text("shares_label");
  s.welfare_label = q.Text("welfare_label");
  s.fine_label = q.Text("fine_label");
  s.sign1_title = q.Text("sign1_title");
  s.sign2_title = q.Text("sign2_title");
  s.sign3_title = q.Text("sign3_title");
}

bool TChamaDB::SaveSettings(const TChamaSettings& s, std::string& msg) {
  msg.clear();
  if (Trim(s.group_name).empty()) {
    msg = "Please enter the Chama / SACCO Group Name.";
    return false;
  }
  // NaN compares false everywhere, so it is caught by the negated range tests below. The
  // multiplier's ceiling keeps shares times multiplier (every member's loan limit) finite.
  const double multiplier =
      !(s.max_loan_multiplier >= 1) ? 1.0 : std::min(s.max_loan_multiplier, kMaxLoanMultiplier);
  const double rate = !(s.default_monthly_rate_pct >= 0) ? 0.0 : s.default_monthly_rate_pct;
  const double reserve =
      !(s.reserve_retain_pct >= 0) ? 0.0 : std::min(s.reserve_retain_pct, 90.0);
  std::string color = Trim(s.brand_color);
  if (color.empty()) color = "#7c3aed";

  return tandaro::ledger::RunWrite(conn_, msg, [&] {
    auto st = conn_.Prepare(
        "INSERT INTO chama_settings ( id, group_name, group_type, motto, address_line, "
        "phone_email, paybill_account_info,  max_loan_multiplier, default_monthly_rate_pct, "
        "reserve_retain_pct, receipt_footer,  logo_data_uri, brand_color, member_singular, "
        "member_plural, shares_label,  welfare_label, fine_label, sign1_title, sign2_title, "
        "sign3_title) VALUES ( 1, :gnm, :gty, :mot, :adr, :phe, :pbi, :mlt, :rat, :ret, :ftr,  "
        ":lgo, :col, :msi, :mpl, :shl, :wfl, :fnl, :s1, :s2, :s3) ON CONFLICT(id) DO UPDATE SET "
        " group_name=:gnm, group_type=:gty, motto=:mot, address_line=:adr, phone_email=:phe,  "
        "paybill_account_info=:pbi, max_loan_multiplier=:mlt, default_monthly_rate_pct=:rat,  "
        "reserve_retain_pct=:ret, receipt_footer=:ftr, logo_data_uri=:lgo, brand_color=:col,  "
        "member_singular=:msi, member_plural=:mpl, shares_label=:shl, welfare_label=:wfl,  "
        "fine_label=:fnl, sign1_title=:s1, sign2_title=:s2, sign3_title=:s3;");
    st.Bind(":gnm", Trim(s.group_name))
        .Bind(":gty", Trim(s.group_type))
        .Bind(":mot", Trim(s.motto))
        .Bind(":adr", Trim(s.address_line))
        .Bind(":phe", Trim(s.phone_email))
        .Bind(":pbi", Trim(s.paybill_account_info))
        .Bind(":mlt", multiplier)
        .Bind(":rat", rate)
        .Bind(":ret", reserve)
        .Bind(":ftr", Trim(s.receipt_footer))
        .Bind(":lgo", Trim(s.logo_data_uri))
        .Bind(":col", color)
        .Bind(":msi", Trim(s.member_singular))
        .Bind(":mpl", Trim(s.member_plural))
        .Bind(":shl", Trim(s.shares_label))
        .Bind(":wfl", Trim(s.welfare_label))
        .Bind(":fnl", Trim(s.fine_label))
        .Bind(":s1", Trim(s.sign1_title))
        .Bind(":s2", Trim(s.sign2_title))
        .Bind(":s3", Trim(s.sign3_title));
    st.Execute();
    return true;
  });
}
