// Native sockets: blocking IPv4 sockets and addresses with their text form
// (the script-level socket that owns one is in net/script_socket.h).
//
// A transfer whose range is not inside its buffer transfers nothing, so no
// caller can make a socket read or write outside a buffer.
#pragma once

#include <netinet/in.h>

#include <atomic>

#include "runtime/runtime.h"

class ZoDataBuffer;

// --- Addresses -----------------------------------------------------------------------------------
constexpr int HOST_NAME_MAX_LENGTH = 1023;

class ZoSocketAddress : public Object {
 public:
  sockaddr_in addr{};  // port and address in network byte order
  bool valid = false;  // host and port describe addr
  String host;         // dotted-quad text
  int port = 0;        // host byte order

  // IPv4, address and port 0, not valid, empty host.
  ZoSocketAddress();

  // Each Set clears valid.
  int Set(String host, int port);
  int Set(ZoSocketAddress* other);
  int Set(const sockaddr_in& address);
  // Fills host and port from addr when not valid.
  int Validate();
};

// Clears the address (IPv4, the low 16 bits of port, address 0) and, for a
// host of 1 to HOST_NAME_MAX_LENGTH characters, puts in the first IPv4 address
// the name lookup gives. Returns whether an address was found.
bool setsockaddr(sockaddr_in* address, const String& host, int port);

// --- Sockets -------------------------------------------------------------------------------------
constexpr int PROTO_STREAM = 1;
constexpr int PROTO_SERVER = 2;
constexpr int PROTO_DATAGRAM = 3;

// A socket's deadline when it has none: its calls wait as long as they take.
constexpr long long NO_DEADLINE = 0;

class ZoSocket : public Object {
 public:
  // Read by worker threads while the main thread may close it.
  std::atomic<int> sock{-1};
  int proto = 0;
  int acceptedSock = -1;
  // The moment (Now()) after which a blocking call gives up and reports
  // failure; NO_DEADLINE: never. Set on the main thread, read by the worker
  // at the start of each call, so a new deadline counts from the next call.
  std::atomic<long long> deadline{NO_DEADLINE};
  // Set by a call that gave up because the deadline came.
  std::atomic<bool> timedOut{false};
  // Set by Shutdown: every later call fails at once.
  std::atomic<bool> stopped{false};

  static bool started;
  // Starts the sockets library once (nothing is needed on POSIX systems).
  static void InitSockets();
  // Milliseconds of a clock that never jumps: the unit of deadlines.
  static long long Now();

  ZoSocket();                     // closed; starts the library
  explicit ZoSocket(int handle);  // wraps an open handle
  ~ZoSocket() override;           // closes the handle

  // All return 1 for true and 0 for false unless stated. Every call that
  // waits for the peer (Connect, Accept, Send, Receive, SendTo, ReceiveFrom)
  // waits at most until the deadline.
  int SetDeadline(long long moment);
  // TCP with no-delay for PROTO_STREAM and PROTO_SERVER, UDP for
  // PROTO_DATAGRAM; false if already open or for any other value.
  virtual int Open(int proto);
  // The close call's result, or the negative handle when not open. Only
  // when no worker is inside a call: its handle's number could pass to
  // another file at once.
  virtual int Close();
  // Ends every call on the socket, one a worker is blocked in too, and
  // fails later ones, but keeps the handle until Close.
  virtual int Shutdown();
  virtual int Bind(String host, int port);
  // False also when the socket is not open or the host has no address (an
  // unknown name must not silently become a connection to this machine).
  // The name lookup itself is bounded by the resolver's own time-outs.
  virtual int Connect(String host, int port);
  virtual int Listen(int backlog);
  virtual int Accept();
  // The socket taken by the last Accept, once; none when it failed or was
  // already taken.
  virtual ZoSocket* Accepted();
  // Bytes transferred, 0 for an orderly close on receive, -1 on error or
  // when the range is not inside the buffer. Sends never raise SIGPIPE.
  virtual int Send(ZoDataBuffer* buf, int offset, int count);
  virtual int Receive(ZoDataBuffer* buf, int offset, int count);
  virtual int SendTo(ZoDataBuffer* buf, int offset, int count, ZoSocketAddress* address);
  virtual int ReceiveFrom(ZoDataBuffer* buf, int offset, int count, ZoSocketAddress* address);
  virtual int GetLocalAddress(ZoSocketAddress* address);
  virtual int GetRemoteAddress(ZoSocketAddress* address);
};
