// Feeds a response to an HTTP request's reader without any socket: the bytes
// go into the request's receive buffer where its next receive would put them,
// in pieces of the given sizes, as the worker would deliver them; the end of
// the bytes is the server's close. Shared by the reader tests and the fuzzer.
#pragma once

#include <cstring>
#include <functional>

#include "net/http.h"

class FeedRecorder : public Object, public c_IOnHttpRequestComplete {
 public:
  int calls = 0;
  int p_OnHttpRequestComplete(c_HttpRequest* request) override {
    ++calls;
    return 0;
  }
};

// A request that has "sent" its head on a connection that is not connected,
// so the receives it asks for are refused and the feeder plays the worker.
inline c_HttpRequest* OpenFedRequest(c_Socket* connection, c_IOnHttpRequestComplete* onComplete) {
  c_HttpRequest* request = (new c_HttpRequest)->m_new2(String("GET"), String("http://server/"), onComplete);
  gc_assign(request->m_connection, connection);
  request->p_OnConnectComplete(true, connection);
  return request;
}

// Delivers `bytes` in pieces: nextPiece() gives the size each receive may
// return at most (at least 1). Stops when the request finished.
inline void FeedResponse(c_HttpRequest* request, FeedRecorder* recorder, const unsigned char* bytes, size_t size,
                         const std::function<size_t()>& nextPiece) {
  size_t at = 0;
  while (recorder->calls == 0 && at < size) {
    c_DataBuffer* rbuf = request->m_rbuf;
    const int offset = request->m_readOffset;
    size_t room = size_t(rbuf->length - offset);
    size_t piece = nextPiece();
    if (piece > room) piece = room;
    if (piece > size - at) piece = size - at;
    if (piece == 0) break;
    std::memcpy(rbuf->data + offset, bytes + at, piece);
    at += piece;
    request->p_OnReceiveComplete(rbuf, offset, int(piece), request->m_connection);
  }
  if (recorder->calls == 0) {
    request->p_OnReceiveComplete(request->m_rbuf, request->m_readOffset, 0, request->m_connection);
  }
}
