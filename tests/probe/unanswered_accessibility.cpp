// The probe's cut of the accessibility bridge's connection (GTK), see the header.
#include "tests/probe/unanswered_accessibility.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace probe_gtk {

namespace {

// The accessibility bus's address, where the bridge looks for it: AT_SPI_BUS_ADDRESS, else the
// session bus's org.a11y.Bus.
std::string AccessibilityBusAddress() {
  if (const char* set = std::getenv("AT_SPI_BUS_ADDRESS")) return set;
  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!session) {
    g_clear_error(&error);
    return "";
  }
  GVariant* reply = g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(session);
  if (!reply) {
    g_clear_error(&error);
    return "";
  }
  const char* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  std::string result = address;
  g_variant_unref(reply);
  return result;
}

// The socket name in a D-Bus address "unix:path=P,..." or "unix:abstract=A,...", an abstract
// one with its leading NUL; "" for none.
std::string SocketName(const std::string& address) {
  for (const char* key : {"path=", "abstract="}) {
    std::size_t at = address.find(key);
    if (at == std::string::npos) continue;
    at += std::strlen(key);
    std::string value = address.substr(at, address.find_first_of(",;", at) - at);
    char* plain = g_uri_unescape_string(value.c_str(), nullptr);
    if (plain) value = plain;
    g_free(plain);
    return std::strcmp(key, "abstract=") == 0 ? std::string(1, '\0') + value : value;
  }
  return "";
}

// The name of the socket the descriptor is connected to, "" when it is no Unix socket.
std::string PeerName(int fd) {
  sockaddr_un peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
      peer.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
    return "";
  std::string name(peer.sun_path, length - offsetof(sockaddr_un, sun_path));
  if (!name.empty() && name[0] != '\0') name = name.c_str();  // a path, without its NULs
  return name;
}

}  // namespace

std::string StopAnsweringAccessibility() {
  std::string address = AccessibilityBusAddress();
  std::string bus = SocketName(address);
  if (bus.empty()) return "no accessibility bus address (\"" + address + "\")";
  // Listed first: the descriptors made below must not be looked at.
  std::vector<int> connected;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return "cannot list /proc/self/fd";
  while (dirent* entry = readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != dirfd(fds) && PeerName(fd) == bus) connected.push_back(fd);
  }
  closedir(fds);
  int cut = 0;
  for (int fd : connected) {
    int quiet[2];
    // Kept open for good, both: the bus keeps its peer, and the bridge's writes find room.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, quiet) != 0 ||
        fcntl(fd, F_DUPFD_CLOEXEC, 0) < 0 || dup2(quiet[0], fd) < 0)
      return std::string("cannot set the connection aside: ") + std::strerror(errno);
    ++cut;
  }
  return cut ? "" : "no connection to the accessibility bus (" + address + ")";
}

}  // namespace probe_gtk
