// Shared pieces of the fuzz targets: a scratch folder per process, a small ledger that every
// input starts from (so a crash file reproduces on its own), the framework manager over its own
// AppDir, and the check that turns a broken property into a crash libFuzzer can report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TOrvaneManager;

namespace tandaro::fuzz {

// A folder of this process under $TMPDIR (trailing "/"), removed when the process exits normally.
const std::string& ScratchDir();

// Makes `dbPath` a copy of the fixture ledger: settings, four members with phones, an active
// loan with a guarantor, receipts, two parked M-Pesa payments, a merry-go-round turn and a
// meeting fine. The fixture is built once per process through the store's own operations, and
// the first call fixes the clock at 2024-03-15 10:30 for the rest of the process.
void ResetLedger(const std::string& dbPath);

// The framework manager of this process, built on first use over the AppDir ScratchDir() +
// "suite/" with no ledger attached; the per-user key that seals secrets is kept in the scratch
// folder too, never in the user's own configuration.
TOrvaneManager& Manager();

// Prints what failed with the input's context and aborts, so libFuzzer saves the input.
[[noreturn]] void Fail(std::string_view what, std::string_view detail);
inline void Check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) Fail(what, detail);
}

// Counts UTF-8 characters the way the thermal text does (bytes that are not continuations).
size_t Chars(std::string_view text);

}  // namespace tandaro::fuzz
