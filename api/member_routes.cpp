// Endpoints that change a member after registration: correcting an opening balance by a visible
// adjustment, and a member leaving the group. Both are recorded against the signed-in staff
// member when there is one.
#include "api/endpoint_support.h"
#include "api/uapi.h"
#include "ledger/udb.h"

using namespace tandaro::api;

void TChamaApiThread::HandleMemberAdjust(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  std::string msg;
  if (!db_.AdjustMemberBalances(TextMember(*body, "memberNo"), NumberMember(*body, "sharesKES"),
                                NumberMember(*body, "welfareKES"), TextMember(*body, "reason"),
                                request.staffName, msg))
    return Refuse(msg, response);
  SendJson("{\"ok\":true}", 200, response);
}

void TChamaApiThread::HandleMemberLeave(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  std::string msg;
  if (!db_.MemberLeave(TextMember(*body, "memberNo"), TextMember(*body, "reason"),
                       TextMember(*body, "leftOn"), request.staffName, msg))
    return Refuse(msg, response);
  SendJson("{\"ok\":true}", 200, response);
}
