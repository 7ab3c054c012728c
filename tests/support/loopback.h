// A TCP socket on the loopback for tests that play a server or need a free
// port, shared by the game's and the score server's tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace testsupport {

// A socket bound to 127.0.0.1 on a port the system chose, which `port`
// receives; -1 when none could be made.
inline int BindLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
    return -1;
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace testsupport
