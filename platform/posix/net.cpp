/*
 * Answers questions about this computer's network: whether a local port accepts connections, what
 * address a peer has and which addresses the interfaces carry. LanAddress and InterfaceAddresses
 * both walk the list getifaddrs allocates and hand it to freeifaddrs afterwards; the second
 * formats its entries with PeerAddressText. No state is kept between calls.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tandaro::net {

bool ProbeLocalPort(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool IsLoopbackPeer(const void* socketAddress) {
  const auto* address = static_cast<const sockaddr*>(socketAddress);
  if (!address || address->sa_family != AF_INET) return false;
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
}

std::string PeerAddressText(const void* socketAddress) {
  const auto* address = static_cast<const sockaddr*>(socketAddress);
  if (!address) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return text;
  } else if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text)) return text;
  }
  return {};
}

std::string LanAddress() {
  std::string found = "127.0.0.1";
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    const std::string address = text;
    if (address.rfind("192.168.", 0) == 0 || address.rfind("10.", 0) == 0 ||
        address.rfind("172.", 0) == 0) {
      found = address;
      break;
    }
  }
  ::freeifaddrs(list);
  return found;
}

std::vector<std::string> InterfaceAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Null addresses and families other than IPv4 and IPv6 come back as "" and are dropped.
    const std::string address = PeerAddressText(entry->ifa_addr);
    if (!address.empty()) addresses.push_back(address);
  }
  ::freeifaddrs(list);
  return addresses;
}

std::string HostName() {
  char name[256] = {};
  // One byte less than the buffer is offered, so the zero-filled last byte still ends a name that
  // fills the rest.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace tandaro::net
