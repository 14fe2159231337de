// The group settings as data. One row per setting names it in JSON (the state document's
// "settings" object and the settings request), in the chama_settings table and in
// TChamaSettings, and says how a save cleans it. Loading, saving, the state document and the
// settings request all walk this one table, so a new setting is a row here beside its record
// member and its column.
#pragma once

#include <span>
#include <string>

#include "ledger/records.h"

namespace tandaro::ledger {

// The brand colour saved, and printed, while none is set.
inline constexpr const char* kDefaultBrandColor = "#7c3aed";

struct SettingField {
  enum class Kind { kText, kNumber };
  const char* json;    // member name in JSON
  const char* column;  // column of chama_settings
  Kind kind;
  std::string TChamaSettings::*text;  // the member for kText, else null
  double TChamaSettings::*number;     // the member for kNumber, else null
  // kNumber: a value below low, or not a number, is saved as low; one above high as high.
  double low;
  double high;
  // kText: saved in place of a text that is empty once trimmed.
  const char* whenEmpty;
  // Changed only by a group-type preset, never by the settings request.
  bool presetOnly;
};

// Every setting, in the order of the state document's "settings" object.
std::span<const SettingField> SettingsFields();

}  // namespace tandaro::ledger
