#include "net/http.h"

#include <algorithm>

#include "runtime/gc.h"

namespace {

constexpr int LINE_FEED = 10;
constexpr int HIGHEST_BLANK = 32;  // trimmed from both ends of head lines
constexpr int MIN_STATUS_PARTS = 3;
constexpr int BODY_BYTES_PER_CHARACTER = 3;  // the most UTF-8 needs for one character

// The line without characters of codes up to 32 at either end.
String TrimBlanks(const String& line) {
  // Trimming every code up to 32 also removes the carriage return of a CRLF line, so "HTTP/1.0 200
  // OK\r" becomes "HTTP/1.0 200 OK".
  int from = 0;
  int to = line.Length();
  while (from < to && line[from] <= HIGHEST_BLANK) ++from;
  while (to > from && line[to - 1] <= HIGHEST_BLANK) --to;
  return line.Slice(from, to);
}

// The first occurrence of `text` at or after `start`, or -1 when there is
// none before `end`.
int FindBefore(const String& url, const char* text, int start, int end) {
  int at = url.Find(String(text), start);
  return at >= 0 && at < end ? at : -1;
}

}  // namespace

// --- URLs ----------------------------------------------------------------------------------------
c_Url* c_Url::m_new(String url, String defaultScheme, int defaultPort) {
  m_defaultScheme = defaultScheme;
  m_defaultPort = defaultPort;
  p_Set2(url);
  return this;
}

int c_Url::p_Set2(String url) {
  // All parts are reset to their defaults first, so a part that is missing from this text keeps
  // the default rather than an earlier URL's value.
  m_urlText = url;
  m_scheme = m_defaultScheme;
  m_username = String();
  m_password = String();
  m_domain = String();
  m_port = m_defaultPort;
  m_path = String("/");
  m_query = String();
  m_fragment = String();

  const int length = url.Length();
  int q = url.Find(String("?"));
  const int h = url.Find(String("#"));
  // In "a#b?c", the "?" comes after "#", so there is no query and the host part ends at "#".
  if (q >= 0 && h >= 0 && q >= h) q = -1;  // a "?" inside the fragment
  const int e = q >= 0 ? q : (h >= 0 ? h : length);

  int s = 0;
  // The separators are searched for only before e, so a "://", "@" or ":" in the query or fragment
  // is ignored.
  const int k = FindBefore(url, "://", 0, e);
  if (k >= 0) {
    m_scheme = url.Slice(0, k);
    s = k + 3;
  }

  const int a = FindBefore(url, "@", s, e);
  if (a >= 0) {
    const int c = FindBefore(url, ":", s, a);
    if (c >= 0) {
      m_username = url.Slice(s, c);
      m_password = url.Slice(c + 1, a);
    } else {
      m_username = url.Slice(s, a);
    }
    s = a + 1;
  }

  int c = FindBefore(url, ":", s, e);
  const int p = FindBefore(url, "/", s, e);
  // In "host/a:b", the first colon lies after the first slash, so the domain is "host" with the
  // default port and the path is "/a:b".
  if (c >= 0 && p >= 0 && c > p) c = -1;  // the colon belongs to the path
  if (c >= 0) {
    m_domain = url.Slice(s, c);
    m_port = url.Slice(c + 1, p >= 0 ? p : e).ToInt();
  } else {
    m_domain = url.Slice(s, p >= 0 ? p : e);
  }
  if (p >= 0) m_path = url.Slice(p, e);

  if (q >= 0) m_query = h >= 0 ? url.Slice(q + 1, h) : url.Slice(q + 1);
  if (h >= 0) m_fragment = url.Slice(h + 1);
  return 0;
}

String c_Url::p_FullPath() {
  String path = m_path;
  // Empty parts are left out, so "/a" with query "x=1" and no fragment gives "/a?x=1".
  if (!m_query.IsEmpty()) path = path + String("?") + m_query;
  if (!m_fragment.IsEmpty()) path = path + String("#") + m_fragment;
  return path;
}

// --- Plain HTTP addresses ------------------------------------------------------------------------
namespace {

constexpr const char* HTTP_PREFIX = "http://";
constexpr int HTTP_PREFIX_LENGTH = 7;
constexpr int PORT_MAX = 65535;
constexpr int LAST_CONTROL = 31;
constexpr int DELETE_CHARACTER = 127;

bool IsControl(int c) { return c <= LAST_CONTROL || c == DELETE_CHARACTER; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHostCharacter(int c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.';
}
// Visible ASCII that c_Url keeps inside the path.
bool IsPathCharacter(int c) { return c > ' ' && c < DELETE_CHARACTER && c != '?' && c != '#' && c != '@'; }

// True when text[from..to) is a decimal number from 1 to PORT_MAX.
bool IsPort(const String& text, int from, int to) {
  if (from == to) return false;
  int value = 0;
  for (int i = from; i < to; ++i) {
    if (!IsDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
    if (value > PORT_MAX) return false;
  }
  // Accumulation stops as soon as the value passes 65535, so long digit strings cannot overflow.
  // "0" and "65536" are both rejected.
  return value >= 1;
}

}  // namespace

String zo_url_HttpAddressProblem(const String& address) {
  const int length = address.Length();
  for (int i = 0; i < length; ++i) {
    if (IsControl(address[i])) return String("holds a control character");
  }
  // The checks run in order and the first problem found is returned; an empty String means the
  // address passed every check.
  if (!address.StartsWith(String(HTTP_PREFIX))) return String("does not begin with http://");
  int at = HTTP_PREFIX_LENGTH;
  const int hostStart = at;
  while (at < length && IsHostCharacter(address[at])) ++at;
  if (at == hostStart) return String("has no host name");
  if (at - hostStart > HOST_NAME_MAX_LENGTH) return String("has a host name that is too long");
  if (at < length && address[at] != ':' && address[at] != '/') {
    return String("has a host name with a character other than letters, digits, '-', '_' and '.'");
  }
  if (at < length && address[at] == ':') {
    const int portStart = ++at;
    while (at < length && address[at] != '/') ++at;
    if (!IsPort(address, portStart, at)) return String("has a port that is not a number from 1 to 65535");
  }
  for (; at < length; ++at) {
    // Every character after the host and port must be visible ASCII other than '?', '#' and '@',
    // so an address with a query or fragment is rejected.
    if (!IsPathCharacter(address[at])) {
      return String("has a path with a space, '?', '#', '@' or a character outside ASCII");
    }
  }
  return String();
}

// --- The HTTP client -----------------------------------------------------------------------------
c_HttpRequest* c_HttpRequest::m_new() {
  gc_assign(m_wbuf, (new c_DataBuffer)->m_new(HTTP_WRITE_BUFFER_BYTES));
  gc_assign(m_rbuf, (new c_DataBuffer)->m_new(HTTP_READ_BUFFER_BYTES));
  return this;
}

c_HttpRequest* c_HttpRequest::m_new2(String method, String url, c_IOnHttpRequestComplete* onComplete) {
  m_new();
  p_Open(method, url, onComplete);
  return this;
}

int c_HttpRequest::p_Open(String method, String url, c_IOnHttpRequestComplete* onComplete) {
  m_method = method;
  // The default scheme is "http" and the default port is 80.
  gc_assign(m_url, (new c_Url)->m_new(url, String("http"), 80));
  gc_assign(m_onComplete, onComplete);
  m_body = nullptr;
  m_bodyLength = 0;
  m_status = -1;
  m_response = nullptr;
  m_responseText = String();
  m_received = 0;
  m_readOffset = 0;
  // All response state is reset, so one request object can be opened again after it finishes.
  m_bodyBytes.clear();
  m_headBytes = 0;
  m_deadline = NO_DEADLINE;
  gc_assign(m_header, (new c_StringStack)->m_new());
  m_header->p_Push4(method + String(" ") + m_url->p_FullPath() + String(" HTTP/1.0"));
  // The Host line carries the domain only, without the port.
  m_header->p_Push4(String("Host: ") + m_url->p_Domain());
  return 0;
}

int c_HttpRequest::p_SetBodyLimit(int bytes) {
  m_bodyLimit = bytes;
  return 0;
}

int c_HttpRequest::p_SetTimeouts(int connectMs, int totalMs) {
  m_connectTimeoutMs = connectMs;
  m_timeoutMs = totalMs;
  return 0;
}

int c_HttpRequest::p_Send2(String data, String mimeType, String encoding) {
  // The buffer reserves 3 bytes per character. For example, "hé" gets 6 bytes and encodes to 3 in
  // UTF-8, and the returned 3 becomes the Content-Length.
  gc_assign(m_body, (new c_DataBuffer)->m_new(BODY_BYTES_PER_CHARACTER * data.Length()));
  m_bodyLength = m_body->p_PokeString(0, data, encoding);
  if (!mimeType.IsEmpty()) m_header->p_Push4(String("Content-Type: ") + mimeType);
  m_header->p_Push4(String("Content-Length: ") + String(m_bodyLength));
  return p_Send();
}

int c_HttpRequest::p_Finish() {
  if (m_connection) m_connection->p_Close();
  if (m_response) {
    // Invalid UTF-8 is decoded with replacement characters rather than rejected.
    m_response->p_Push4(String::FromUtf8Replacing(m_bodyBytes.data(), m_bodyBytes.size()));
    m_bodyBytes.clear();
    m_responseText = m_response->p_Join(String());
  }
  if (m_onComplete) m_onComplete->p_OnHttpRequestComplete(this);
  return 0;
}

int c_HttpRequest::p_Fail() {
  // The handler then sees status -1, and because m_response is null p_Finish builds no text.
  m_status = -1;
  m_response = nullptr;
  m_bodyBytes.clear();
  return p_Finish();
}

int c_HttpRequest::p_OnConnectComplete(bool connected, c_Socket* source) {
  // A failed connect finishes with the status of -1 set by p_Open and no response.
  if (!connected) return p_Finish();
  source->m_sock->SetDeadline(m_deadline);
  m_header->p_Push4(String());
  // With two empty lines joined by CRLF, the head ends in a blank line: "GET / HTTP/1.0\r\nHost:
  // h\r\n\r\n".
  m_header->p_Push4(String());
  String head = m_header->p_Join(String("\r\n"));
  // A head longer than the usual buffer gets a buffer of its own size.
  if (head.Length() > m_wbuf->length) {
    gc_assign(m_wbuf, (new c_DataBuffer)->m_new(head.Length()));
  }
  int headLength = m_wbuf->p_PokeString(0, head, String(ENCODING_ASCII));
  // m_header is cleared here because it now collects the response's head lines.
  m_header->p_Clear();
  m_connection->p_SendAsync(m_wbuf, 0, headLength, this);
  // Receiving starts at once, alongside the send, because the socket's sends and receives run on
  // separate queues.
  ReceiveNext(0);
  return 0;
}

int c_HttpRequest::p_OnSendComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) {
  if (m_bodyLength != 0) {
    m_connection->p_SendAsync(m_body, 0, m_bodyLength, this);
    // The body goes out once, after the head's send completes; zeroing the length makes the body's
    // own completion send nothing more.
    m_bodyLength = 0;
  }
  return 0;
}

int c_HttpRequest::p_OnReceiveComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) {
  // 0: the server closed the connection; -1: a failed receive ends it too,
  // as a failure when the time ran out.
  if (count < 0 && source->m_sock->timedOut.load()) return p_Fail();
  if (count <= 0) return p_Finish();
  // m_response is null until the head has been read, so it tells the head phase from the body
  // phase.
  if (m_response) {
    ReadBody(offset, count);
  } else {
    ReadHead(offset, count);
  }
  return 0;
}

void c_HttpRequest::ReceiveNext(int offset) {
  m_readOffset = offset;
  // Each receive asks for the whole buffer after offset, so carried-over head bytes are kept in
  // front of the new bytes.
  m_connection->p_ReceiveAsync(m_rbuf, offset, m_rbuf->length - offset, this);
}

void c_HttpRequest::ReadHead(int offset, int count) {
  const unsigned char* bytes = m_rbuf->data;
  const int end = offset + count;
  // Scanning starts at the new bytes, but lineStart is 0 because an unfinished line carried from
  // the last receive sits at the start of the buffer.
  int lineStart = 0;
  for (int i = offset; i < end; ++i) {
    if (bytes[i] != LINE_FEED) continue;
    // The head size counts each complete line together with its line feed.
    m_headBytes += i + 1 - lineStart;
    String line = TrimBlanks(String::FromLatin1(bytes + lineStart, size_t(i - lineStart)));
    lineStart = i + 1;
    if (!line.IsEmpty()) {
      // The size and line limits are checked before a line is kept, so a head that reaches
      // HTTP_HEAD_LINES_MAX lines fails on the next non-blank line.
      if (m_headBytes > HTTP_HEAD_BYTES_MAX || m_header->p_Length2() == HTTP_HEAD_LINES_MAX) {
        p_Fail();
        return;
      }
      m_header->p_Push4(line);
      continue;
    }
    // A blank line ends the head. If no lines came before it, or the status line is bad, the
    // request finishes with status -1; otherwise any bytes after the blank line are passed on as
    // the first body bytes.
    if (m_header->p_Length2() == 0 || !StartBody()) {
      p_Finish();
    } else {
      ReadBody(lineStart, end - lineStart);
    }
    return;
  }
  const int unfinished = end - lineStart;
  // A head line that fills the whole buffer cannot be read.
  if (unfinished >= m_rbuf->length || m_headBytes + unfinished > HTTP_HEAD_BYTES_MAX) {
    p_Fail();
    return;
  }
  // The unfinished line is moved to the buffer's start, with overlap handled by p_CopyBytes, and
  // the next receive appends after it.
  m_rbuf->p_CopyBytes(lineStart, m_rbuf, 0, unfinished);
  ReceiveNext(unfinished);
}

bool c_HttpRequest::StartBody() {
  Array<String> parts = m_header->p_Get(0).ToUpper().Split(String(" "));
  if (parts.Length() < MIN_STATUS_PARTS || !parts[0].StartsWith(String("HTTP/"))) return false;
  // For example, "HTTP/1.1 404 Not Found" splits into ["HTTP/1.1", "404", "NOT", "FOUND"], which
  // gives status 404.
  m_status = parts[1].ToInt();
  gc_assign(m_response, (new c_StringStack)->m_new());
  return true;
}

void c_HttpRequest::ReadBody(int offset, int count) {
  m_received += count;
  // The limit applies to the total body received so far, and crossing it discards everything
  // collected.
  if (m_received > m_bodyLimit) {
    p_Fail();
    return;
  }
  m_bodyBytes.insert(m_bodyBytes.end(), m_rbuf->data + offset, m_rbuf->data + offset + count);
  gc_ext_malloced(count);  // kept outside the collector until the request goes
  // The body bytes are copied out, so the whole read buffer is free for the next receive.
  ReceiveNext(0);
}

void c_HttpRequest::mark() {
  Object::mark();
  gc_mark_q(m_url);
  gc_mark_q(m_onComplete);
  gc_mark_q(m_body);
  gc_mark_q(m_response);
  gc_mark_q(m_header);
  gc_mark_q(m_connection);
  gc_mark_q(m_wbuf);
  gc_mark_q(m_rbuf);
}
