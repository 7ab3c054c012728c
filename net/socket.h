// Sockets and data buffers: blocking IPv4 sockets, addresses with their text
// form, raw byte buffers with copy and string-encoding operations, and the
// script-level socket that owns a native one (its asynchronous side is in
// net/async.h).
//
// Byte operations clip their counts to the buffers involved; an address or
// offset outside its buffer or array copies nothing, so no caller can make a
// buffer read or write outside itself.
#pragma once

#include <netinet/in.h>

#include <atomic>

#include "net/async.h"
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

// --- Data buffers --------------------------------------------------------------------------------
class ZoDataBuffer : public Object {
 public:
  unsigned char* data = nullptr;  // from the C allocator
  int length = 0;

  ~ZoDataBuffer() override;

  // False if the buffer holds data; otherwise takes `bytes` (from the C
  // allocator) or allocates `length` bytes.
  virtual bool _New(int length, unsigned char* bytes = nullptr);
  // The bytes of a file read through the host; false if the buffer holds
  // data or the file cannot be read.
  virtual bool _Load(String path);
  // The same on a worker thread: copies the path first, and on success
  // stores this buffer as the thread's result.
  virtual bool _LoadAsync(const String& path, ZoThread* thread);
  virtual int Discard();
};

// Text encodings of the byte operations.
constexpr int REPLACEMENT_CHARACTER = 0xFFFD;
extern const char* const ENCODING_UTF8;
extern const char* const ENCODING_ASCII;

class c_DataBuffer : public ZoDataBuffer {
 public:
  // Raises "Allocate DataBuffer failed" if the buffer holds data. `direct`
  // is ignored.
  c_DataBuffer* m_new(int length, bool direct = false);
  c_DataBuffer* m_new2() { return this; }

  int p_PokeBytes(int address, Array<int> bytes, int offset, int count);
  // Bytes are sign-extended (-128..127).
  int p_PeekBytes(int address, Array<int> bytes, int offset, int count);
  Array<int> p_PeekBytes2(int address, int count);
  // Overlapping ranges in one buffer are copied without smearing.
  int p_CopyBytes(int address, c_DataBuffer* dst, int dstAddress, int count);
  // Writes as much of the encoded text as fits; returns the full encoded
  // length. Encodings "utf8" and "ascii"; any other raises
  // "Invalid string encoding:" and the name.
  int p_PokeString(int address, String text, String encoding);
  String p_PeekString(int address, int count, String encoding);
  String p_PeekString2(int address, String encoding);

  // The encodings on their own. A UTF-8 error anywhere makes the whole
  // result one character per byte, each byte 0..255 as the code.
  static String DecodeUtf8(const unsigned char* bytes, int count);
  // UTF-8 read character by character, for text from outside: what is not
  // a well-formed sequence (a stray byte, a cut, overlong or surrogate form)
  // becomes one REPLACEMENT_CHARACTER for its longest valid beginning, and so
  // does a well-formed character beyond the 16 bits a String holds.
  static String DecodeUtf8Replacing(const unsigned char* bytes, int count);
  static String DecodeAscii(const unsigned char* bytes, int count);
  static void EncodeUtf8(const String& text, std::string* out);
};

// --- The script-level socket ---------------------------------------------------------------------
// State bits.
constexpr int SOCKET_OPEN = 1;
constexpr int SOCKET_BOUND = 2;
constexpr int SOCKET_CONNECTED = 4;
constexpr int SOCKET_LISTENING = 8;

class c_Socket : public Object, public c_IAsyncEventSource {
 public:
  ZoSocket* m_sock = nullptr;
  int m_proto = 0;
  int m_state = 0;
  c_AsyncQueue* m_readQueue = nullptr;   // connect and receive
  c_AsyncQueue* m_writeQueue = nullptr;  // send

  // "stream", "server" or "datagram", else the runtime error "Illegal
  // socket protocol"; a socket that cannot be opened raises "Socket open
  // failed". Registers the socket with the event pump.
  c_Socket* m_new(String protocol);
  c_Socket* m_new2(ZoSocket* socket, int proto, int state);

  int p_IsOpen();
  int p_IsConnected();
  int p_IsListening();
  // Closes the socket and clears the state; queued operations stay queued
  // (they fail in their socket calls) and complete. While a worker may still
  // be in a call, the handle is only shut down; the event pump closes it
  // once both queues are idle, and then lets go of the socket.
  int p_Close();

  // The asynchronous side (net/async.cpp). Calls refused because of the
  // state do nothing, and their handler is never called.
  int p_Start();
  int p_ConnectAsync(String host, int port, c_IOnConnectComplete* onComplete);
  int p_SendAsync(c_DataBuffer* data, int offset, int count, c_IOnSendComplete* onComplete);
  int p_ReceiveAsync(c_DataBuffer* data, int offset, int count, c_IOnReceiveComplete* onComplete);
  int p_UpdateAsyncEvents() override;
  int p_OnConnectComplete2();
  // No worker is running and every queued operation has completed.
  bool p_IsIdle();

  void mark() override;
};
