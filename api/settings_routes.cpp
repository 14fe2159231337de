// Endpoints for the group settings, the group-type presets and the member register.
#include "api/endpoint_support.h"
#include "http/request_members.h"
#include "api/uapi.h"
#include "ledger/udb.h"

using namespace tandaro::api;

void TChamaApiThread::HandlePreset(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TChamaSettings settings;
  db_.LoadSettings(settings);
  TChamaDB::ApplyGroupPreset(TextMember(*body, "groupType", "table_banking"), settings);
  std::string msg;
  if (!db_.SaveSettings(settings, msg)) return Refuse(msg, response);
  db_.LoadSettings(settings);
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Key("settings");
  BuildSettingsJson(out, settings);
  out.EndObject();
  SendJson(out.Take(), 200, response);
}

void TChamaApiThread::HandleSettings(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TChamaSettings s;
  db_.LoadSettings(s);
  // Each member present replaces its field; the member words change only through a preset.
  s.group_name = TextMember(*body, "groupName", s.group_name);
  s.group_type = TextMember(*body, "groupType", s.group_type);
  s.motto = TextMember(*body, "motto", s.motto);
  s.address_line = TextMember(*body, "addressLine", s.address_line);
  s.phone_email = TextMember(*body, "phoneEmail", s.phone_email);
  s.paybill_account_info = TextMember(*body, "paybillAccountInfo", s.paybill_account_info);
  s.max_loan_multiplier = NumberMember(*body, "maxLoanMultiplier", s.max_loan_multiplier);
  s.default_monthly_rate_pct =
      NumberMember(*body, "defaultMonthlyRatePct", s.default_monthly_rate_pct);
  s.reserve_retain_pct = NumberMember(*body, "reserveRetainPct", s.reserve_retain_pct);
  s.receipt_footer = TextMember(*body, "receiptFooter", s.receipt_footer);
  s.logo_data_uri = TextMember(*body, "logoDataURI", s.logo_data_uri);
  s.brand_color = TextMember(*body, "brandColor", s.brand_color);
  s.shares_label = TextMember(*body, "sharesLabel", s.shares_label);
  s.welfare_label = TextMember(*body, "welfareLabel", s.welfare_label);
  s.fine_label = TextMember(*body, "fineLabel", s.fine_label);
  s.sign1_title = TextMember(*body, "sign1Title", s.sign1_title);
  s.sign2_title = TextMember(*body, "sign2Title", s.sign2_title);
  s.sign3_title = TextMember(*body, "sign3Title", s.sign3_title);
  std::string msg;
  if (!db_.SaveSettings(s, msg)) return Refuse(msg, response);
  SendJson("{\"ok\":true}", 200, response);
}

void TChamaApiThread::HandleMember(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  int64_t memberId = 0;
  std::string msg;
  if (!db_.SaveMember(TextMember(*body, "memberNo"), TextMember(*body, "fullName"),
                      TextMember(*body, "nationalId"), TextMember(*body, "phoneNo"),
                      TextMember(*body, "nextOfKin"), NumberMember(*body, "openingShares"),
                      NumberMember(*body, "openingWelfare"), memberId, msg))
    return Refuse(msg, response);
  SendOkWithId("memberId", memberId, response);
}
