// How a request leaves a desktop program: over a TCP connection of its own,
// made and read by the socket's workers (net/async.h). A browser page sends
// its requests through the browser instead (net/http_browser_send.cpp).
#include <algorithm>

#include "net/http.h"

int c_HttpRequest::p_Send() {
  // A socket left unopened makes the connect fail on the worker, which ends
  // the request through the usual path.
  ZoSocket* socket = new ZoSocket();
  socket->Open(PROTO_STREAM);
  const long long now = ZoSocket::Now();
  m_deadline = now + m_timeoutMs;
  socket->SetDeadline(std::min(now + m_connectTimeoutMs, m_deadline));
  gc_assign(m_connection, (new c_Socket)->m_new2(socket, PROTO_STREAM, SOCKET_OPEN));
  m_connection->p_ConnectAsync(m_url->p_Domain(), m_url->p_Port(), this);
  return 0;
}
