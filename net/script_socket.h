// The script-level socket: owns a native socket and runs its blocking calls
// on worker threads, one queue for connect and receive and one for send, whose
// completions the event pump delivers on the main thread (net/async.h).
#pragma once

#include "net/async.h"
#include "net/socket.h"
#include "runtime/runtime.h"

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

  // Calls refused because of the state do nothing, and their handler is
  // never called.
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
