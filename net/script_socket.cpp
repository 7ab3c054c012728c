#include "net/script_socket.h"

#include "runtime/gc.h"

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

// --- The socket's asynchronous side --------------------------------------------------------------
int c_Socket::p_Start() {
  gc_assign(m_readQueue, (new c_AsyncQueue)->m_new(this));
  gc_assign(m_writeQueue, (new c_AsyncQueue)->m_new(this));
  zo_asyncevent_AddAsyncEventSource(this);
  return 0;
}

int c_Socket::p_ConnectAsync(String host, int port, c_IOnConnectComplete* onComplete) {
  if ((m_state & (SOCKET_OPEN | SOCKET_CONNECTED | SOCKET_LISTENING)) != SOCKET_OPEN) return 0;
  m_readQueue->p_Enqueue((new c_AsyncConnectOp)->m_new(m_sock, host, port, onComplete));
  return 0;
}

int c_Socket::p_SendAsync(c_DataBuffer* data, int offset, int count, c_IOnSendComplete* onComplete) {
  if (!p_IsConnected()) return 0;
  m_writeQueue->p_Enqueue((new c_AsyncSendOp)->m_new(m_sock, data, offset, count, onComplete));
  return 0;
}

int c_Socket::p_ReceiveAsync(c_DataBuffer* data, int offset, int count, c_IOnReceiveComplete* onComplete) {
  if (!p_IsConnected()) return 0;
  m_readQueue->p_Enqueue((new c_AsyncReceiveOp)->m_new(m_sock, data, offset, count, onComplete));
  return 0;
}

int c_Socket::p_UpdateAsyncEvents() {
  m_readQueue->p_UpdateAsyncEvents();
  m_writeQueue->p_UpdateAsyncEvents();
  // Closed, and no worker will touch it again: its handle is released, the
  // pump lets it go, and the collector may take it once its owner does.
  if (!p_IsOpen() && p_IsIdle()) {
    if (m_sock) m_sock->Close();
    zo_asyncevent_RemoveAsyncEventSource(this);
  }
  return 0;
}

bool c_Socket::p_IsIdle() { return m_readQueue->p_IsIdle() && m_writeQueue->p_IsIdle(); }

int c_Socket::p_OnConnectComplete2() {
  m_state |= SOCKET_BOUND | SOCKET_CONNECTED;
  return 0;
}

void c_Socket::mark() {
  Object::mark();
  gc_mark_q(m_sock);
  gc_mark_q(m_readQueue);
  gc_mark_q(m_writeQueue);
}
