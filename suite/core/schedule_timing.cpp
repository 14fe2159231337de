#include "suite/core/schedule_timing.h"

#include <charconv>
#include <string>

#include "base/text_util.h"
#include "platform/environment.h"

namespace tandaro::suite {
namespace {

// The variable as a whole number of at least 1, or 0 when it is anything else.
int64_t PositiveSeconds(const char* name) {
  const std::string text = tandaro::text::Trim(tandaro::environment::Value(name).value_or(""));
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 1 ? value : 0;
}

}  // namespace

TScheduleTiming TScheduleTiming::FromEnvironment() {
  TScheduleTiming timing;
  if (const int64_t tick = PositiveSeconds("ORVANE_SCHEDULE_TICK_SECONDS"))
    timing.tick = std::chrono::seconds(tick);
  timing.backupIntervalSeconds = PositiveSeconds("ORVANE_BACKUP_INTERVAL_SECONDS");
  return timing;
}

}  // namespace tandaro::suite
