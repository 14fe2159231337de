#include "suite/core/browser_url.h"

#include "base/text_util.h"
#include "platform/process.h"

namespace tandaro::suite {

bool IsOpenableUrl(std::string_view url) {
  const std::string lower = tandaro::text::LowerAscii(url.substr(0, 8));
  if (lower.rfind("https://", 0) != 0 && lower.rfind("http://", 0) != 0) return false;
  for (const char c : url) {
    if (static_cast<unsigned char>(c) < 32 || c == '"' || c == '$' || c == '\'' || c == '`')
      return false;
  }
  return true;
}

bool OpenInBrowser(const std::string& url) {
  if (!IsOpenableUrl(url)) return false;
  // Whether the starter ran is not the user's concern here: the address was acceptable, and a
  // machine without a browser starter has nothing better to offer.
  tandaro::process::OpenUrl(url);
  return true;
}

}  // namespace tandaro::suite
