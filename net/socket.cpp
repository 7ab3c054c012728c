#include "net/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "net/data_buffer.h"

namespace {

constexpr int PORT_MASK = 0xFFFF;
constexpr int NO_DELAY_ON = 1;
constexpr long long MS_PER_SECOND = 1000;
constexpr long long US_PER_MS = 1000;

// True when [offset, offset + count) lies inside the buffer's bytes.
bool InsideBuffer(const ZoDataBuffer* buf, int offset, int count) {
  return buf && offset >= 0 && count >= 0 && offset <= buf->length && count <= buf->length - offset;
}

// Accepts only a native IPv4 address answer, never reads past `size`.
void StoreAddress(ZoSocketAddress* address, const sockaddr_in& from, socklen_t size) {
  sockaddr_in copy{};
  copy.sin_family = AF_INET;
  if (size >= socklen_t(sizeof copy)) copy = from;
  address->Set(copy);
}

// Lets the next blocking call on `handle` wait only until `deadline`: the
// socket's own time-outs (which also bound a connect) get the time left.
// False when the deadline has passed already.
bool WaitAtMostUntil(int handle, long long deadline) {
  if (deadline == NO_DEADLINE) return true;
  const long long left = deadline - ZoSocket::Now();
  if (left <= 0) return false;
  timeval limit{};
  limit.tv_sec = time_t(left / MS_PER_SECOND);
  limit.tv_usec = suseconds_t(left % MS_PER_SECOND * US_PER_MS);
  ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return true;
}

// Runs call(handle), a blocking call, within the socket's deadline: -1, and
// the socket marked as timed out, when the deadline came first.
template <class Call>
int WithinDeadline(ZoSocket* socket, Call call) {
  if (socket->stopped.load()) return -1;
  const int handle = socket->sock.load();
  const long long deadline = socket->deadline.load();
  if (!WaitAtMostUntil(handle, deadline)) {
    socket->timedOut.store(true);
    return -1;
  }
  const int result = call(handle);
  // A time-out ends a transfer with EAGAIN and a connect with EINPROGRESS.
  if (result < 0 && deadline != NO_DEADLINE && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS)) {
    socket->timedOut.store(true);
  }
  return result;
}

// The host text as the C library wants it: the low 8 bits of each character.
// Reads the characters only, so a worker may call it on a text it shares.
std::string HostBytes(const String& host) {
  std::string bytes(size_t(host.Length()), '\0');
  for (int i = 0; i < host.Length(); ++i) bytes[size_t(i)] = char(host[i] & 0xFF);
  return bytes;
}

}  // namespace

// --- Addresses -----------------------------------------------------------------------------------
bool setsockaddr(sockaddr_in* address, const String& host, int port) {
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(uint16_t(port & PORT_MASK));
  if (host.Length() == 0 || host.Length() > HOST_NAME_MAX_LENGTH) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* answer = nullptr;
  if (getaddrinfo(HostBytes(host).c_str(), nullptr, &hints, &answer) != 0 || !answer) return false;
  bool found = false;
  for (addrinfo* a = answer; a && !found; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    address->sin_addr = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    found = true;
  }
  freeaddrinfo(answer);
  return found;
}

ZoSocketAddress::ZoSocketAddress() {
  ZoSocket::InitSockets();
  addr.sin_family = AF_INET;
}

int ZoSocketAddress::Set(String hostName, int portNumber) {
  setsockaddr(&addr, hostName, portNumber);
  valid = false;
  return 0;
}

int ZoSocketAddress::Set(ZoSocketAddress* other) {
  addr = other->addr;
  valid = false;
  return 0;
}

int ZoSocketAddress::Set(const sockaddr_in& address) {
  addr = address;
  valid = false;
  return 0;
}

int ZoSocketAddress::Validate() {
  if (valid) return 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&addr.sin_addr.s_addr);
  host = String(int(b[0])) + String(".") + String(int(b[1])) + String(".") + String(int(b[2])) + String(".") +
         String(int(b[3]));
  port = ntohs(addr.sin_port);
  valid = true;
  return 0;
}

// --- Sockets -------------------------------------------------------------------------------------
bool ZoSocket::started = false;

void ZoSocket::InitSockets() { started = true; }

long long ZoSocket::Now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int ZoSocket::SetDeadline(long long moment) {
  const long long before = deadline.exchange(moment);
  const int handle = sock.load();
  // Calls wait as long as they take again: zero time-outs mean no limit.
  if (moment == NO_DEADLINE && before != NO_DEADLINE && handle >= 0) {
    const timeval none{};
    ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
  }
  return 0;
}

ZoSocket::ZoSocket() { InitSockets(); }

ZoSocket::ZoSocket(int handle) : sock(handle) {}

ZoSocket::~ZoSocket() { Close(); }

int ZoSocket::Open(int protocol) {
  if (sock.load() >= 0 || protocol < 1) return 0;
  int handle = -1;
  if (protocol == PROTO_STREAM || protocol == PROTO_SERVER) {
    handle = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (handle >= 0) {
      int on = NO_DELAY_ON;
      ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
  } else if (protocol == PROTO_DATAGRAM) {
    handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  } else {
    return 0;
  }
  if (handle < 0) return 0;
  sock.store(handle);
  proto = protocol;
  return 1;
}

int ZoSocket::Close() {
  int handle = sock.exchange(-1);
  if (handle < 0) return handle;
  // As Shutdown: a call still waiting for the peer ends now.
  ::shutdown(handle, SHUT_RDWR);
  return ::close(handle);
}

int ZoSocket::Shutdown() {
  stopped.store(true);
  const int handle = sock.load();
  return handle < 0 ? handle : ::shutdown(handle, SHUT_RDWR);
}

int ZoSocket::Bind(String host, int port) {
  sockaddr_in address;
  setsockaddr(&address, host, port);
  return ::bind(sock.load(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

int ZoSocket::Connect(String host, int port) {
  if (sock.load() < 0 || stopped.load()) return 0;
  sockaddr_in address;
  if (!setsockaddr(&address, host, port) || address.sin_addr.s_addr == INADDR_ANY) return 0;
  return WithinDeadline(this, [&](int handle) {
           return ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
         }) == 0;
}

int ZoSocket::Listen(int backlog) { return ::listen(sock.load(), backlog) == 0; }

int ZoSocket::Accept() {
  acceptedSock = WithinDeadline(this, [](int handle) { return ::accept(handle, nullptr, nullptr); });
  return acceptedSock >= 0;
}

ZoSocket* ZoSocket::Accepted() {
  if (acceptedSock < 0) return nullptr;
  ZoSocket* accepted = new ZoSocket(acceptedSock);
  acceptedSock = -1;
  return accepted;
}

int ZoSocket::Send(ZoDataBuffer* buf, int offset, int count) {
  if (!InsideBuffer(buf, offset, count)) return -1;
  return WithinDeadline(
      this, [&](int handle) { return int(::send(handle, buf->data + offset, size_t(count), MSG_NOSIGNAL)); });
}

int ZoSocket::Receive(ZoDataBuffer* buf, int offset, int count) {
  if (!InsideBuffer(buf, offset, count)) return -1;
  return WithinDeadline(this, [&](int handle) { return int(::recv(handle, buf->data + offset, size_t(count), 0)); });
}

int ZoSocket::SendTo(ZoDataBuffer* buf, int offset, int count, ZoSocketAddress* address) {
  if (!InsideBuffer(buf, offset, count)) return -1;
  return WithinDeadline(this, [&](int handle) {
    return int(::sendto(handle, buf->data + offset, size_t(count), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&address->addr), sizeof address->addr));
  });
}

int ZoSocket::ReceiveFrom(ZoDataBuffer* buf, int offset, int count, ZoSocketAddress* address) {
  if (!InsideBuffer(buf, offset, count)) return -1;
  sockaddr_in from{};
  socklen_t size = sizeof from;
  int got = WithinDeadline(this, [&](int handle) {
    return int(::recvfrom(handle, buf->data + offset, size_t(count), 0, reinterpret_cast<sockaddr*>(&from), &size));
  });
  StoreAddress(address, from, size);
  return got;
}

int ZoSocket::GetLocalAddress(ZoSocketAddress* address) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (::getsockname(sock.load(), reinterpret_cast<sockaddr*>(&local), &size) != 0) size = 0;
  StoreAddress(address, local, size);
  return 0;
}

int ZoSocket::GetRemoteAddress(ZoSocketAddress* address) {
  sockaddr_in remote{};
  socklen_t size = sizeof remote;
  if (::getpeername(sock.load(), reinterpret_cast<sockaddr*>(&remote), &size) != 0) size = 0;
  StoreAddress(address, remote, size);
  return 0;
}
