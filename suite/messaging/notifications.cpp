// Notifications: every one is kept in the in-app alert list (data/orvane_notifications.json,
// newest first, at most 25) and, when desktop notifications are on or the caller insists, shown
// on the desktop.
#include <stdexcept>

#include "base/text_util.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "platform/desktop_notice.h"
#include "suite/messaging/integration_settings.h"
#include "suite/messaging/recent_log.h"

namespace {

constexpr size_t kNotificationLimit = 25;
constexpr int kDesktopNoticeMs = 4500;

}  // namespace

// Returns whether the desktop notice was shown, not whether the entry was logged. A body that is
// blank after trimming ends the call before anything is logged. Logging comes before the test of
// the setting, so with desktop notifications off the entry is still kept and the result is false.
bool TOrvaneManager::Notify(const std::string& title, const std::string& body, bool force,
                            const std::string& kind) {
  using namespace tandaro::suite::messaging;
  std::string shownTitle = tandaro::text::Trim(title);
  const std::string shownBody = tandaro::text::Trim(body);
  if (shownTitle.empty()) shownTitle = appName_;
  if (shownBody.empty()) return false;
  bool enabled = true;
  {
    // The block ends the lock before PrependToLog below, which takes the manager lock itself and
    // must not be called with it held.
    TLock held = Lock();
    enabled = SettingFlag(LoadIntegrationSettings(*this, held), "notificationsEnabled", true);
  }
  try {
    PrependToLog(
        *this, tandaro::suite::kNotificationsFile,
        tandaro::suite::TOrderedJson{
            {"createdAt", LogStamp()}, {"title", shownTitle}, {"body", shownBody}, {"kind", kind}},
        kNotificationLimit);
  } catch (const std::runtime_error&) {
    // The desktop notice still goes out; only the in-app copy is lost.
  }
  if (!force && !enabled) return false;
  return tandaro::desktop::ShowNotice(appName_, shownTitle, shownBody, kDesktopNoticeMs);
}

void TOrvaneManager::HandleNotify(const THttpRequest&, const TJson& body, THttpResponse& response) {
  using tandaro::http::TextMember;
  const auto text = [&](const char* name, const std::string& fallback) {
    return tandaro::text::Trim(TextMember(body, name, fallback));
  };
  // Only a JSON true forces the notice; the string "true" or the number 1 counts as false, and the
  // type test keeps get<bool> from throwing.
  const auto force = body.find("force");
  const bool delivered = Notify(
      text("title", appName_), text("body", "Desktop & mobile notification channel active."),
      force != body.end() && force->is_boolean() && force->get<bool>(), text("kind", "info"));
  // The answer is joined by hand from fixed pieces and holds none of the request's text, so
  // nothing in it needs JSON escaping.
  tandaro::http::SendJson(
      std::string("{\"ok\":true,\"osDelivered\":") + (delivered ? "true" : "false") +
          ",\"message\":\"Notification logged" +
          (delivered ? " and dispatched to OS notification center" : " in app alert center") +
          ".\"}",
      200, response);
}
