// Requests answered in-process by a server that was never started: routing, the request lock and
// the answer, without sockets, so a benchmark times the ledger's own work.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class TChamaApiThread;

namespace tandaro::bench {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Answers GET path?query through HandleRequest and returns how long it took, in ms; the answer's
// size goes to *bytes when given. Throws std::runtime_error naming the answer when its status is
// not 200.
double TimedGet(TChamaApiThread& server, const std::string& path, const QueryPairs& query,
                size_t* bytes = nullptr);
// The same for POST path with a JSON body.
double TimedPost(TChamaApiThread& server, const std::string& path, std::string body,
                 size_t* bytes = nullptr);

}  // namespace tandaro::bench
