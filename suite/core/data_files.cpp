#include "suite/core/data_files.h"

#include <stdexcept>

#include "http/json_envelope.h"
#include "platform/paths.h"

namespace tandaro::suite {

TOrderedJson LoadDataFile(const TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                          const std::string& name, TOrderedJson fallback) {
  manager.CheckHeld(held);
  const auto text = tandaro::paths::ReadWholeFile(manager.DataDir() + name);
  if (!text) return fallback;
  TOrderedJson value = tandaro::http::ParseOutsideJson<TOrderedJson>(*text);
  if (value.type() != fallback.type()) return fallback;  // parse failures are "discarded"
  return value;
}

void SaveDataFile(const TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                  const std::string& name, const TOrderedJson& value) {
  manager.CheckHeld(held);
  // Text that is not valid UTF-8 is replaced rather than refused: a save must not fail on it.
  const std::string text =
      value.dump(2, ' ', false, TOrderedJson::error_handler_t::replace) + "\n";
  if (!tandaro::paths::WriteFileAtomically(manager.DataDir() + name, text))
    throw std::runtime_error("Cannot save " + name + " in the data folder.");
}

}  // namespace tandaro::suite
