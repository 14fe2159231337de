/*
 * Reads the ledger's state over loopback HTTP and hands it on, alone or inside an answer, once it
 * has passed the checks.
 */
#include "suite/sync/local_state.h"

#include <string>
#include <utility>

#include "suite/core/http_client.h"

namespace tandaro::suite::sync {

std::optional<TOrderedJson> FetchLocalState(uint16_t port) {
  const HttpResult answer =
      HttpJson("GET", "http://127.0.0.1:" + std::to_string(port) + "/api/state", "");
  if (!answer.ok || answer.status != 200) return std::nullopt;
  // The false turns parse exceptions off: malformed text gives a discarded value, which
  // is_object() then refuses.
  TOrderedJson state = TOrderedJson::parse(answer.answer, nullptr, false);
  if (!state.is_object()) return std::nullopt;
  return state;
}

void AddLocalState(TOrderedJson& answer, uint16_t port) {
  if (auto state = FetchLocalState(port)) answer["state"] = std::move(*state);
}

}  // namespace tandaro::suite::sync
