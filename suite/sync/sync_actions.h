// Team sync's replay: a batch of actions that a companion device, or the team's cloud queue,
// asks this ledger to carry out against its own API. Each action is a JSON object
// {"method", "path", "body"} and becomes one request to http://127.0.0.1:<own port> marked as a
// replay (http::kReplayHeader), where it passes the request gate and the ledger's request lock
// like any other request.
//
// An action is refused, never sent, when it is not one of the ledger's recording routes that team
// sync may replay (access/route_rights.h: receipts, new members, loans, meeting entries,
// merry-go-round turns, M-Pesa assignments), or not plainly a request of the local API:
//   - the method (default "POST", trimmed, upper-cased) is not GET, POST, PUT or DELETE;
//   - the path (trimmed) does not begin "/api/", or before its "?" holds anything but letters,
//     digits, "-", "_" and single "/" (so no "..", ".", "%", "\", "//", blanks or control
//     characters reach the URL, and what is checked is what the server routes);
//   - the query holds a character outside those a URL query may carry, or a member name with "%"
//     or "+" (so a session member cannot hide behind an encoding).
// An action never speaks for a session of its own: "_orv_tok" members of its query and an
// "_orvToken" member of its body are dropped, and the replay carries only the token given, in
// the session header (http::kSessionHeader), never in its address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http/json_envelope.h"

namespace tandaro::suite::sync {

// One request as it is replayed.
struct TReplayRequest {
  std::string method;  // GET, POST, PUT or DELETE
  std::string target;  // path and query
  std::string body;    // the body's JSON text, or its text as sent; "{}" when it has none
  // Whole header lines: the replay mark, and the session header when a token is given (none for
  // a token that a header line cannot carry as it is: one with a control character).
  std::vector<std::string> headers;
};

// The request the action asks for, carrying the session token ("" for none), or nothing when the
// action is skipped by the rules above.
std::optional<TReplayRequest> ReplayRequestFor(const TJson& action, const std::string& token);

// What a replay did: how many actions were answered with a 2xx status, and the refused ones —
// not sent by the rules above, or refused by the gate (401, 403) — each as
// {"action": <the action as given>, "reason": <why>}, in order. Actions that failed otherwise
// (bad input, no answer) are in neither.
struct TReplayOutcome {
  int applied = 0;
  TJson refused = TJson::array();
};

// Replays the actions in order, each only after the one before has been answered. Anything but
// an array replays nothing. Blocks on the network: call it with no lock held.
TReplayOutcome ApplySyncActions(const TJson& actions, uint16_t port, const std::string& token);

// The refused actions of an outcome as the answers list them: {"method", "path", "reason"}.
TJson RefusedForAnswer(const TReplayOutcome& outcome);

}  // namespace tandaro::suite::sync
