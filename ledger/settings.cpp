// Group settings: the table of settings, the one settings row, its validation on save, and the
// group-type presets.
#include <algorithm>
#include <limits>
#include <vector>

#include "base/text_util.h"
#include "ledger/settings_fields.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"

using tandaro::ledger::SettingField;
using tandaro::text::LowerAscii;
using tandaro::text::Trim;

namespace {

// The rows of kPresets fill these fields by position, so a field added, removed or moved here
// needs the same change in each row. A key must be lower case without outer spaces, because
// ApplyGroupPreset trims and lowers its input before comparing.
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
// As a high bound this leaves the value alone: std::min(value, infinity) returns value, so only
// the floor applies.
constexpr double kNoCeiling = std::numeric_limits<double>::infinity();

// The three builders below fill SettingField by position and set the member pointer of the other
// kind to null, so a row's kind and its usable pointer cannot disagree. For a text the two bounds
// are unused zeros.
constexpr SettingField Text(const char* json, const char* column,
                            std::string TChamaSettings::*member, const char* whenEmpty = "") {
  return {json, column, SettingField::Kind::kText, member, nullptr, 0, 0, whenEmpty, false};
}
// Differs from Text only in setting presetOnly. SaveSettings does not look at that flag and writes
// these columns with the rest.
constexpr SettingField PresetText(const char* json, const char* column,
                                  std::string TChamaSettings::*member) {
  return {json, column, SettingField::Kind::kText, member, nullptr, 0, 0, "", true};
}
constexpr SettingField Number(const char* json, const char* column,
                              double TChamaSettings::*member, double low, double high) {
  return {json, column, SettingField::Kind::kNumber, nullptr, member, low, high, "", false};
}

using S = TChamaSettings;
// Column names go into the SQL text as they stand, so each must be a real column of
// chama_settings. The row order also fixes the order of the upsert's parameters.
const SettingField kFields[] = {
    Text("groupName", "group_name", &S::group_name),
    Text("groupType", "group_type", &S::group_type),
    Text("motto", "motto", &S::motto),
    Text("addressLine", "address_line", &S::address_line),
    Text("phoneEmail", "phone_email", &S::phone_email),
    Text("paybillAccountInfo", "paybill_account_info", &S::paybill_account_info),
    // The multiplier's ceiling keeps shares times multiplier (every member's loan limit) finite.
    Number("maxLoanMultiplier", "max_loan_multiplier", &S::max_loan_multiplier, 1,
           kMaxLoanMultiplier),
    Number("defaultMonthlyRatePct", "default_monthly_rate_pct", &S::default_monthly_rate_pct, 0,
           kNoCeiling),
    Number("reserveRetainPct", "reserve_retain_pct", &S::reserve_retain_pct, 0, 90),
    Text("receiptFooter", "receipt_footer", &S::receipt_footer),
    Text("logoDataURI", "logo_data_uri", &S::logo_data_uri),
    Text("brandColor", "brand_color", &S::brand_color, tandaro::ledger::kDefaultBrandColor),
    PresetText("memberSingular", "member_singular", &S::member_singular),
    PresetText("memberPlural", "member_plural", &S::member_plural),
    Text("sharesLabel", "shares_label", &S::shares_label),
    Text("welfareLabel", "welfare_label", &S::welfare_label),
    Text("fineLabel", "fine_label", &S::fine_label),
    Text("sign1Title", "sign1_title", &S::sign1_title),
    Text("sign2Title", "sign2_title", &S::sign2_title),
    Text("sign3Title", "sign3_title", &S::sign3_title),
    Number("dividendNetOfCosts", "dividend_net_of_costs", &S::dividend_net_of_costs, 0, 1),
};

// The upsert of the one settings row, written once from the table; each value binds as
// ":column", in the order of the table.
struct SettingsUpsert {
  std::string sql;
  // Kept beside the SQL so that SaveSettings can bind by index: params[i] belongs to kFields[i].
  std::vector<std::string> params;
};

// Built on the first call and kept for the life of the program, so the parameter names handed out
// as C strings stay valid. The text runs "INSERT INTO chama_settings (id, group_name, ...) VALUES
// (1, :group_name, ...) ON CONFLICT(id) DO UPDATE SET group_name = excluded.group_name, ...". The
// fixed id 1 makes a second save update the row instead of adding another.
const SettingsUpsert& Upsert() {
  static const SettingsUpsert upsert = [] {
    SettingsUpsert u;
    std::string columns, values, updates;
    for (const SettingField& f : kFields) {
      u.params.push_back(std::string(":") + f.column);
      columns += std::string(", ") + f.column;
      values += ", " + u.params.back();
      // The first assignment takes a space instead of a comma, as it follows SET directly; the
      // other two lists follow id and 1, so each of their items starts with a comma.
      updates += std::string(updates.empty() ? " " : ", ") + f.column + " = excluded." + f.column;
    }
    u.sql = "INSERT INTO chama_settings (id" + columns + ") VALUES (1" + values +
            ") ON CONFLICT(id) DO UPDATE SET" + updates + ";";
    return u;
  }();
  return upsert;
}

}  // namespace

std::span<const SettingField> tandaro::ledger::SettingsFields() { return kFields; }

// Overwrites the labels, signatory titles, loan multiplier and monthly rate in s, and leaves the
// rest, such as the group name and reserve percentage. Nothing is stored until the caller passes s
// to SaveSettings.
void TChamaDB::ApplyGroupPreset(const std::string& groupType, TChamaSettings& s) {
  const std::string key = LowerAscii(Trim(groupType));
  const Preset* preset = &kPresets[std::size(kPresets) - 1];
  // The last row is already selected, so the search stops before it. " SACCO " matches "sacco";
  // "club" matches nothing and keeps "table_banking".
  for (size_t i = 0; i + 1 < std::size(kPresets); ++i) {
    if (key == kPresets[i].key) preset = &kPresets[i];
  }
  // Stores the key of the chosen row, not the text passed in, so an unknown type is recorded as
  // the fallback.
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
  // Resetting first means that a missing row yields the record's defaults, not values left from an
  // earlier load.
  s = TChamaSettings{};
  auto q = OpenQuery("SELECT * FROM chama_settings WHERE id = 1;");
  if (q.Eof()) return;
  for (const SettingField& f : kFields) {
    // The kind must be tested first, since the pointer for the other kind is null.
    if (f.kind == SettingField::Kind::kText)
      s.*f.text = q.Text(f.column);
    else
      s.*f.number = q.Float(f.column);
  }
}

// Only an empty group name is refused, before any write begins; other values are cleaned on the
// way to the database. Because s is const, the caller's copy keeps the uncleaned values until
// LoadSettings reads the row back.
bool TChamaDB::SaveSettings(const TChamaSettings& s, std::string& msg) {
  msg.clear();
  if (Trim(s.group_name).empty()) {
    msg = "Please enter the Chama / SACCO Group Name.";
    return false;
  }
  return tandaro::ledger::RunWrite(conn_, msg, [&] {
    const SettingsUpsert& upsert = Upsert();
    auto st = conn_.Prepare(upsert.sql);
    for (size_t i = 0; i < std::size(kFields); ++i) {
      const SettingField& f = kFields[i];
      const char* param = upsert.params[i].c_str();
      if (f.kind == SettingField::Kind::kText) {
        const std::string text = Trim(s.*f.text);
        st.Bind(param, text.empty() ? std::string(f.whenEmpty) : text);
      } else {
        // NaN compares false everywhere, so the negated test saves it as the floor too.
        const double value = s.*f.number;
        // With bounds 0 and 90, a reserve of 95 is saved as 90, -5 as 0 and 12.5 unchanged.
        st.Bind(param, !(value >= f.low) ? f.low : std::min(value, f.high));
      }
    }
    st.Execute();
    return true;
  });
}
