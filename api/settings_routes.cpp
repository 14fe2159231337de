// Endpoints for the group settings, the group-type presets and the member register.
#include "api/endpoint_support.h"
#include "http/request_members.h"
#include "api/uapi.h"
#include "ledger/settings_fields.h"
#include "ledger/udb.h"

using namespace tandaro::api;
using tandaro::ledger::SettingField;

// Applies the changes in a JSON body to the stored settings or the member register. Each handler
// parses the body with RequireObject and returns at once when that yields nothing. The two
// settings handlers load the stored settings, change the copy in memory and save it whole, so the
// load must come first or untouched fields would lose their values. When a save fails, its message
// goes back through Refuse.
void TChamaApiThread::HandlePreset(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TChamaSettings settings;
  db_.LoadSettings(settings);
  TChamaDB::ApplyGroupPreset(TextMember(*body, "groupType", "table_banking"), settings);
  std::string msg;
  if (!db_.SaveSettings(settings, msg)) return Refuse(msg, response);
  // Read back after the save, so the answer shows what the store now holds and not the copy edited
  // above.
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
  for (const SettingField& f : tandaro::ledger::SettingsFields()) {
    // A presetOnly field named in the body is passed over without an error, and the request can
    // still succeed.
    if (f.presetOnly) continue;
    // The kind decides which of the two member pointers to use. The current value goes in as the
    // fallback.
    if (f.kind == SettingField::Kind::kText)
      s.*f.text = TextMember(*body, f.json, s.*f.text);
    else
      s.*f.number = NumberMember(*body, f.json, s.*f.number);
  }
  std::string msg;
  if (!db_.SaveSettings(s, msg)) return Refuse(msg, response);
  SendJson("{\"ok\":true}", 200, response);
}

void TChamaApiThread::HandleMember(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  // Saving a number already on the register changes that member: an edit, not a new record.
  if (!request.may.edit && db_.HasMemberNo(TextMember(*body, "memberNo")))
    return tandaro::http::SendRoleRefusal(tandaro::http::kRestrictedMessage, response);
  int64_t memberId = 0;
  std::string msg;
  // One call serves a new member and an edit alike; memberId is filled by it and goes into the
  // answer.
  if (!db_.SaveMember(TextMember(*body, "memberNo"), TextMember(*body, "fullName"),
                      TextMember(*body, "nationalId"), TextMember(*body, "phoneNo"),
                      TextMember(*body, "nextOfKin"), NumberMember(*body, "openingShares"),
                      NumberMember(*body, "openingWelfare"), memberId, msg))
    return Refuse(msg, response);
  SendOkWithId("memberId", memberId, response);
}
