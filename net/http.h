// URL parsing and the HTTP/1.0 client.
//
// A request opens one TCP connection, sends its head (and an optional body),
// reads the status line and header lines, collects the body until the server
// closes the connection, and then calls its completion handler once, on the
// main thread (from zo_asyncevent_UpdateAsyncEvents), whatever the outcome:
// m_status is -1 unless a well-formed status line arrived.
//
// A server cannot make a request last or grow without end: a request fails
// when the response head or body passes its limit, when the connection is not
// made within the connect time-out, or when the whole exchange outlasts the
// request's time-out. A failed request ends as a refused connection does:
// status -1, no response text. Its socket is closed and its workers end.
#pragma once

#include <vector>

#include "net/async.h"
#include "net/data_buffer.h"
#include "net/script_socket.h"
#include "runtime/runtime.h"

// --- URLs ----------------------------------------------------------------------------------------
// Splits scheme://user:password@domain:port/path?query#fragment. Nothing is
// lower-cased, decoded or validated; absent parts keep the defaults.
class c_Url : public Object {
 public:
  String m_defaultScheme;
  int m_defaultPort = 0;
  String m_urlText;
  String m_scheme;
  String m_username;
  String m_password;
  String m_domain;
  int m_port = 0;
  String m_path;      // begins with "/"
  String m_query;     // without the "?"
  String m_fragment;  // without the "#"

  c_Url* m_new(String url, String defaultScheme, int defaultPort);
  c_Url* m_new2() { return this; }
  int p_Set2(String url);
  // The path, then "?" and the query and "#" and the fragment when present.
  String p_FullPath();
  String p_Domain() { return m_domain; }
  int p_Port() { return m_port; }
};

// A plain HTTP address, http://host[:port][/path]: the host of letters,
// digits, '-', '_' and '.', the port 1..65535, the path of visible ASCII
// characters other than '?', '#' and '@', and no control character anywhere.
// Returns what is wrong in a few words ("has no host name"), or an empty text
// when the address is one. c_Url reads such an address as written, with any
// query added after it.
String zo_url_HttpAddressProblem(const String& address);

// --- The HTTP client -----------------------------------------------------------------------------
class c_HttpRequest;

class c_IOnHttpRequestComplete : public gc_interface {
 public:
  virtual int p_OnHttpRequestComplete(c_HttpRequest* request) = 0;
};

constexpr int HTTP_WRITE_BUFFER_BYTES = 4096;
constexpr int HTTP_READ_BUFFER_BYTES = 16384;

// --- Limits --------------------------------------------------------------------------------------
// The response head: its lines, and its bytes with line ends (room for one
// line as long as the receive buffer and some more).
constexpr int HTTP_HEAD_LINES_MAX = 100;
constexpr int HTTP_HEAD_BYTES_MAX = 2 * HTTP_READ_BUFFER_BYTES;
// A request's defaults, each changeable before p_Send: the body bytes kept
// (a score reply is a few hundred bytes), the time to connect (the name
// lookup comes before it and has the resolver's own time-outs) and the time
// for the whole exchange.
constexpr int HTTP_BODY_LIMIT_BYTES = 65536;
constexpr int HTTP_CONNECT_TIMEOUT_MS = 5000;
constexpr int HTTP_TIMEOUT_MS = 15000;

class c_HttpRequest : public Object,
                      public c_IOnConnectComplete,
                      public c_IOnSendComplete,
                      public c_IOnReceiveComplete {
 public:
  String m_method;
  c_Url* m_url = nullptr;
  c_IOnHttpRequestComplete* m_onComplete = nullptr;
  c_DataBuffer* m_body = nullptr;
  int m_bodyLength = 0;  // body bytes still to be sent
  int m_status = -1;
  c_StringStack* m_response = nullptr;  // none while the head is being read
  String m_responseText;
  int m_received = 0;                 // body bytes received
  c_StringStack* m_header = nullptr;  // request head lines, then response header lines
  c_Socket* m_connection = nullptr;
  c_DataBuffer* m_wbuf = nullptr;
  c_DataBuffer* m_rbuf = nullptr;

  // Where the next receive writes into m_rbuf: after the unfinished head
  // line that the buffer keeps at its start, or 0.
  int m_readOffset = 0;
  // The body's raw bytes: decoded as one text when the request finishes, so
  // a character split between two receives decodes as sent.
  std::vector<unsigned char> m_bodyBytes;
  int m_headBytes = 0;  // response head bytes read, line ends included

  int m_bodyLimit = HTTP_BODY_LIMIT_BYTES;
  int m_connectTimeoutMs = HTTP_CONNECT_TIMEOUT_MS;
  int m_timeoutMs = HTTP_TIMEOUT_MS;
  long long m_deadline = NO_DEADLINE;  // when the exchange fails (ZoSocket::Now)

  c_HttpRequest* m_new();
  c_HttpRequest* m_new2(String method, String url, c_IOnHttpRequestComplete* onComplete);
  // Keeps the limits and time-outs set before.
  int p_Open(String method, String url, c_IOnHttpRequestComplete* onComplete);
  // A response body longer than `bytes` fails the request.
  int p_SetBodyLimit(int bytes);
  // The connection must be made within connectMs and the whole exchange
  // must end within totalMs, both counted from p_Send.
  int p_SetTimeouts(int connectMs, int totalMs);
  // Connects and sends. A socket that cannot be opened (no file handle
  // left) fails the request at the next event pump instead of the program.
  int p_Send();
  // Sends `data` encoded ("utf8" or "ascii") as the body, with a
  // "Content-Type" line when mimeType is not empty and a "Content-Length" line.
  int p_Send2(String data, String mimeType, String encoding);
  String p_ResponseText() { return m_responseText; }
  // Closes the connection, joins the body and calls the handler.
  int p_Finish();
  // Drops what was read of the response (status -1, no text), then finishes.
  int p_Fail();

  int p_OnConnectComplete(bool connected, c_Socket* source) override;
  int p_OnSendComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) override;
  int p_OnReceiveComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) override;

  void mark() override;

 private:
  // Queues the next receive into m_rbuf from m_readOffset to its end.
  void ReceiveNext(int offset);
  // The head phase: scans the new bytes for complete lines.
  void ReadHead(int offset, int count);
  // The status line and the start of the body phase; false when malformed.
  bool StartBody();
  // The body phase: keeps the new bytes, within the body limit.
  void ReadBody(int offset, int count);
};
