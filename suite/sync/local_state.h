// The ledger's state document as team sync hands it on: fetched from this program's own server
// (GET http://127.0.0.1:<port>/api/state) the way any client reads it, so it is built under the
// ledger's request lock like every other read.
#pragma once

#include <cstdint>
#include <optional>

#include "suite/core/data_files.h"

namespace tandaro::suite::sync {

// The state document, members in the server's order; nothing when the server cannot be
// reached, or answers with a status other than 200 (an error envelope is not the state) or with
// anything but a JSON object. Blocks on the network: call it with no lock held.
std::optional<TOrderedJson> FetchLocalState(uint16_t port);

// Adds the state document to the answer as "state"; leaves the answer as it is when the state
// cannot be read.
void AddLocalState(TOrderedJson& answer, uint16_t port);

}  // namespace tandaro::suite::sync
