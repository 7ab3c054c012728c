#include "net/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/platform.h"
#include "runtime/gc.h"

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

// --- Data buffers --------------------------------------------------------------------------------
ZoDataBuffer::~ZoDataBuffer() { std::free(data); }

// The bytes lie outside the collector, which sees only the small object:
// they are counted, so that collections come as often as buffers are made
// (bytes handed in were counted by whoever allocated them).
bool ZoDataBuffer::_New(int size, unsigned char* bytes) {
  if (data) return false;
  if (size < 0) size = 0;
  if (!bytes) gc_ext_malloced(size);
  data = bytes ? bytes : static_cast<unsigned char*>(std::malloc(size_t(size) + 1));
  length = size;
  return true;
}

bool ZoDataBuffer::_Load(String path) {
  if (data) return false;
  int size = 0;
  unsigned char* bytes = zo_platform_LoadData(path, &size);
  if (!bytes) return false;
  return _New(size, bytes);
}

bool ZoDataBuffer::_LoadAsync(const String& path, ZoThread* thread) {
  String privatePath = ZoThread::Strdup(path);
  if (data) return false;
  int size = 0;
  unsigned char* bytes = zo_platform_LoadData(privatePath, &size);
  if (!bytes) return false;
  _New(size, bytes);
  thread->SetResult(this);
  return true;
}

int ZoDataBuffer::Discard() {
  std::free(data);
  data = nullptr;
  length = 0;
  return 0;
}

// --- Script-level data buffers -------------------------------------------------------------------
const char* const ENCODING_UTF8 = "utf8";
const char* const ENCODING_ASCII = "ascii";

namespace {

constexpr int ONE_BYTE_LIMIT = 0x80;
constexpr int TWO_BYTE_LIMIT = 0x800;
constexpr int CONTINUATION_MASK = 0xC0;
constexpr int CONTINUATION_BITS = 0x80;
constexpr int SIX_BITS = 0x3F;

enum class Encoding { Utf8, Ascii };

// The encoding named by `name`; any other name is a runtime error.
Encoding EncodingNamed(const String& name) {
  if (name == String(ENCODING_UTF8)) return Encoding::Utf8;
  if (name == String(ENCODING_ASCII)) return Encoding::Ascii;
  zoError(String("Invalid string encoding:") + name);
}

// Clips `count` to the bytes from `address` to the end of the buffer; a
// negative result means nothing to copy.
int ClipToBuffer(const ZoDataBuffer* buf, int address, int count) {
  if (address < 0 || address > buf->length) return -1;
  return count > buf->length - address ? buf->length - address : count;
}

int Minimum(int a, int b) { return a < b ? a : b; }

bool IsContinuation(unsigned char b) { return (b & CONTINUATION_MASK) == CONTINUATION_BITS; }

}  // namespace

c_DataBuffer* c_DataBuffer::m_new(int size, bool direct) {
  if (data) zoError("Allocate DataBuffer failed");
  _New(size);
  return this;
}

int c_DataBuffer::p_PokeBytes(int address, Array<int> bytes, int offset, int count) {
  count = ClipToBuffer(this, address, count);
  if (offset < 0) return 0;
  count = Minimum(count, bytes.Length() - offset);
  for (int i = 0; i < count; ++i) data[address + i] = static_cast<unsigned char>(bytes[offset + i]);
  return 0;
}

int c_DataBuffer::p_PeekBytes(int address, Array<int> bytes, int offset, int count) {
  count = ClipToBuffer(this, address, count);
  if (offset < 0) return 0;
  count = Minimum(count, bytes.Length() - offset);
  for (int i = 0; i < count; ++i) bytes[offset + i] = static_cast<signed char>(data[address + i]);
  return 0;
}

Array<int> c_DataBuffer::p_PeekBytes2(int address, int count) {
  count = ClipToBuffer(this, address, count);
  Array<int> bytes(count > 0 ? count : 0);
  p_PeekBytes(address, bytes, 0, count);
  return bytes;
}

int c_DataBuffer::p_CopyBytes(int address, c_DataBuffer* dst, int dstAddress, int count) {
  count = ClipToBuffer(this, address, count);
  if (!dst || dstAddress < 0 || dstAddress > dst->length) return 0;
  count = Minimum(count, dst->length - dstAddress);
  if (count <= 0) return 0;
  // memmove copies forward or backward as the overlap needs.
  std::memmove(dst->data + dstAddress, data + address, size_t(count));
  return 0;
}

int c_DataBuffer::p_PokeString(int address, String text, String encoding) {
  std::string encoded;
  if (EncodingNamed(encoding) == Encoding::Utf8) {
    EncodeUtf8(text, &encoded);
  } else {
    for (int i = 0; i < text.Length(); ++i) encoded.push_back(char(text[i] & 0xFF));
  }
  int count = ClipToBuffer(this, address, int(encoded.size()));
  if (count > 0) std::memcpy(data + address, encoded.data(), size_t(count));
  return int(encoded.size());
}

String c_DataBuffer::p_PeekString(int address, int count, String encoding) {
  Encoding chosen = EncodingNamed(encoding);
  count = ClipToBuffer(this, address, count);
  if (count <= 0) return String();
  return chosen == Encoding::Utf8 ? DecodeUtf8(data + address, count) : DecodeAscii(data + address, count);
}

String c_DataBuffer::p_PeekString2(int address, String encoding) {
  return p_PeekString(address, length - address, encoding);
}

void c_DataBuffer::EncodeUtf8(const String& text, std::string* out) {
  for (int i = 0; i < text.Length(); ++i) {
    int c = text[i];
    if (c < ONE_BYTE_LIMIT) {
      out->push_back(char(c));
    } else if (c < TWO_BYTE_LIMIT) {
      out->push_back(char(0xC0 | (c >> 6)));
      out->push_back(char(CONTINUATION_BITS | (c & SIX_BITS)));
    } else {
      out->push_back(char(0xE0 | (c >> 12)));
      out->push_back(char(CONTINUATION_BITS | ((c >> 6) & SIX_BITS)));
      out->push_back(char(CONTINUATION_BITS | (c & SIX_BITS)));
    }
  }
}

String c_DataBuffer::DecodeUtf8(const unsigned char* bytes, int count) {
  std::u16string text;
  text.reserve(size_t(count));
  for (int i = 0; i < count;) {
    unsigned char b0 = bytes[i];
    if (b0 < ONE_BYTE_LIMIT) {
      text.push_back(b0);
      i += 1;
    } else if ((b0 & 0xE0) == 0xC0 && i + 1 < count && IsContinuation(bytes[i + 1])) {
      text.push_back(char16_t(((b0 & 0x1F) << 6) | (bytes[i + 1] & SIX_BITS)));
      i += 2;
    } else if ((b0 & 0xF0) == 0xE0 && i + 2 < count && IsContinuation(bytes[i + 1]) && IsContinuation(bytes[i + 2])) {
      text.push_back(char16_t(((b0 & 0x0F) << 12) | ((bytes[i + 1] & SIX_BITS) << 6) | (bytes[i + 2] & SIX_BITS)));
      i += 3;
    } else {
      return DecodeAscii(bytes, count);
    }
  }
  return String(text.data(), int(text.size()));
}

namespace {

// The lead bytes of well-formed UTF-8 and the range each allows for the byte
// after it (later bytes are plain continuations, 0x80..0xBF).
struct Utf8Lead {
  unsigned char first, last;  // lead bytes
  int trailing;               // continuation bytes that follow
  unsigned char low, high;    // the second byte's range
};
constexpr Utf8Lead UTF8_LEADS[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};
constexpr int LARGEST_CHARACTER = 0xFFFF;  // a String's characters are 16 bits

const Utf8Lead* LeadOf(unsigned char b) {
  for (const Utf8Lead& lead : UTF8_LEADS) {
    if (b >= lead.first && b <= lead.last) return &lead;
  }
  return nullptr;
}

}  // namespace

String c_DataBuffer::DecodeUtf8Replacing(const unsigned char* bytes, int count) {
  std::u16string text;
  text.reserve(size_t(count));
  for (int i = 0; i < count;) {
    const unsigned char b0 = bytes[i++];
    if (b0 < ONE_BYTE_LIMIT) {
      text.push_back(b0);
      continue;
    }
    const Utf8Lead* lead = LeadOf(b0);
    if (!lead) {
      text.push_back(REPLACEMENT_CHARACTER);
      continue;
    }
    // The lead's payload bits, then six bits per continuation byte.
    int code = b0 & (0x3F >> lead->trailing);
    int missing = lead->trailing;
    unsigned char low = lead->low, high = lead->high;
    while (missing > 0 && i < count && bytes[i] >= low && bytes[i] <= high) {
      code = (code << 6) | (bytes[i++] & SIX_BITS);
      --missing;
      low = CONTINUATION_BITS;
      high = 0xBF;
    }
    const bool whole = missing == 0 && code <= LARGEST_CHARACTER;
    text.push_back(whole ? char16_t(code) : char16_t(REPLACEMENT_CHARACTER));
  }
  return String(text.data(), int(text.size()));
}

String c_DataBuffer::DecodeAscii(const unsigned char* bytes, int count) {
  std::u16string text(bytes, bytes + count);
  return String(text.data(), int(text.size()));
}

// --- The script-level socket ---------------------------------------------------------------------
c_Socket* c_Socket::m_new(String protocol) {
  int number = 0;
  if (protocol == String("stream")) {
    number = PROTO_STREAM;
  } else if (protocol == String("server")) {
    number = PROTO_SERVER;
  } else if (protocol == String("datagram")) {
    number = PROTO_DATAGRAM;
  } else {
    zoError("Illegal socket protocol");
  }
  ZoSocket* socket = new ZoSocket();
  if (!socket->Open(number)) zoError("Socket open failed");
  gc_assign(m_sock, socket);
  m_proto = number;
  m_state = SOCKET_OPEN;
  p_Start();
  return this;
}

c_Socket* c_Socket::m_new2(ZoSocket* socket, int proto, int state) {
  gc_assign(m_sock, socket);
  m_proto = proto;
  m_state = state;
  p_Start();
  return this;
}

int c_Socket::p_IsOpen() { return (m_state & SOCKET_OPEN) != 0; }
int c_Socket::p_IsConnected() { return (m_state & SOCKET_CONNECTED) != 0; }
int c_Socket::p_IsListening() { return (m_state & SOCKET_LISTENING) != 0; }

int c_Socket::p_Close() {
  if (m_sock && p_IsIdle()) {
    m_sock->Close();
  } else if (m_sock) {
    m_sock->Shutdown();
  }
  m_state = 0;
  return 0;
}

void c_Socket::mark() {
  Object::mark();
  gc_mark_q(m_sock);
  gc_mark_q(m_readQueue);
  gc_mark_q(m_writeQueue);
}
