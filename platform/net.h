// Small network facts the launcher needs.
#pragma once

#include <cstdint>

namespace tandaro::net {

// Whether a TCP connection to 127.0.0.1 on the port succeeds (the socket is closed again).
bool ProbeLocalPort(uint16_t port);

}  // namespace tandaro::net
