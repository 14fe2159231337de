// Small network facts the launcher and the server need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tandaro::net {

// Whether a TCP connection to 127.0.0.1 on the port succeeds (the socket is closed again).
bool ProbeLocalPort(uint16_t port);

// Whether a peer's socket address (a `struct sockaddr`) is an IPv4 loopback address
// (127.0.0.0/8). Null or any other family is not.
bool IsLoopbackPeer(const void* socketAddress);

// A peer's socket address as numeric text ("10.77.0.2", "::1"); "" for null or another family.
std::string PeerAddressText(const void* socketAddress);

// The address at which a phone on the same network reaches this computer: the first IPv4
// address of an interface that begins "192.168.", "10." or "172.", in the system's interface
// order; "127.0.0.1" when there is none.
std::string LanAddress();

// The numeric addresses of every interface of this computer, IPv4 and IPv6 ("10.77.0.1",
// "fe80::1"), in the system's interface order; empty when they cannot be listed.
std::vector<std::string> InterfaceAddresses();

// This computer's host name; "" when it cannot be read.
std::string HostName();

}  // namespace tandaro::net
