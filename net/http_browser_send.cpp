// How a request leaves a browser page, which may open no socket: the
// browser's XMLHttpRequest carries it to the server that served the page
// (of the address, only the path and the query are used), with the request's
// head lines, its body, its body limit and its time-out for the whole
// exchange (the browser makes the connection itself, so the connect time-out
// has no separate bound). As on the desktop, the request completes on the
// event pump: a response cut by the limit, a time-out or a network error
// ends it as a failure (status -1, no text).
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "net/http.h"
#include "runtime/gc.h"

namespace {

constexpr int EXCHANGE_RUNNING = 0;
constexpr int EXCHANGE_DONE = 1;

// Head lines that the browser writes itself and refuses from a page.
bool BrowserWritesLine(const String& line) {
  const String name = line.ToLower();
  return name.StartsWith("host:") || name.StartsWith("content-length:");
}

// Starts the exchange; returns its number.
EM_JS(int, ll_http_start,
      (const char* method, const char* path, const char* head, const unsigned char* body, int bodyLength, int limit,
       int timeoutMs),
      {
        var exchanges = Module.httpExchanges = Module.httpExchanges || {next : 1};
        var id = exchanges.next++;
        var exchange = exchanges[id] = {state : 0, status : -1, bytes : null};
        var xhr = new XMLHttpRequest();
        xhr.open(UTF8ToString(method), UTF8ToString(path));
        xhr.responseType = 'arraybuffer';
        xhr.timeout = timeoutMs;
        UTF8ToString(head).split('\n').forEach(function(line) {
          var colon = line.indexOf(':');
          if (colon > 0) xhr.setRequestHeader(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
        });
        function fail() { exchange.state = -1; }
        xhr.onprogress = function(event) {
          if (event.loaded > limit) {
            xhr.abort();
            fail();
          }
        };
        xhr.onload = function() {
          if (exchange.state != 0) return;
          if (xhr.response.byteLength > limit) return fail();
          exchange.status = xhr.status;
          exchange.bytes = new Uint8Array(xhr.response);
          exchange.state = 1;
        };
        xhr.onerror = xhr.ontimeout = xhr.onabort = function() {
          if (exchange.state == 0) fail();
        };
        xhr.send(bodyLength > 0 ? HEAPU8.slice(body, body + bodyLength) : null);
        return id;
      });

EM_JS(int, ll_http_state, (int id), { return Module.httpExchanges[id].state; });
EM_JS(int, ll_http_status, (int id), { return Module.httpExchanges[id].status; });
EM_JS(int, ll_http_length, (int id), { return Module.httpExchanges[id].bytes.length; });
EM_JS(void, ll_http_copy, (int id, unsigned char* into), { HEAPU8.set(Module.httpExchanges[id].bytes, into); });
EM_JS(void, ll_http_forget, (int id), { delete Module.httpExchanges[id]; });

// Watches one exchange from the event pump and ends its request there.
class c_BrowserExchange : public Object, public c_IAsyncEventSource {
 public:
  c_HttpRequest* m_request = nullptr;
  int m_id = 0;

  c_BrowserExchange* m_new(c_HttpRequest* request, int id) {
    gc_assign(m_request, request);
    m_id = id;
    return this;
  }

  int p_UpdateAsyncEvents() override {
    const int state = ll_http_state(m_id);
    if (state == EXCHANGE_RUNNING) return 0;
    zo_asyncevent_RemoveAsyncEventSource(this);
    if (state != EXCHANGE_DONE) {
      ll_http_forget(m_id);
      m_request->p_Fail();
      return 0;
    }
    m_request->m_status = ll_http_status(m_id);
    m_request->m_bodyBytes.resize(static_cast<std::size_t>(ll_http_length(m_id)));
    if (!m_request->m_bodyBytes.empty()) ll_http_copy(m_id, m_request->m_bodyBytes.data());
    m_request->m_received = static_cast<int>(m_request->m_bodyBytes.size());
    gc_ext_malloced(m_request->m_received);  // kept outside the collector until the request goes
    ll_http_forget(m_id);
    gc_assign(m_request->m_response, (new c_StringStack)->m_new());
    m_request->p_Finish();
    return 0;
  }

  void mark() override {
    Object::mark();
    gc_mark_q(m_request);
  }
};

}  // namespace

int c_HttpRequest::p_Send() {
  String head;
  for (int i = 1; i < m_header->p_Length2(); ++i) {
    const String line = m_header->p_Get(i);
    if (!BrowserWritesLine(line)) head = head + line + String("\n");
  }
  m_header->p_Clear();
  const std::string method = m_method.ToUtf8();
  const std::string path = m_url->p_FullPath().ToUtf8();
  const std::string lines = head.ToUtf8();
  const unsigned char* body = m_body ? m_body->data : nullptr;
  const int id = ll_http_start(method.c_str(), path.c_str(), lines.c_str(), body, m_body ? m_bodyLength : 0,
                               m_bodyLimit, m_timeoutMs);
  m_bodyLength = 0;
  zo_asyncevent_AddAsyncEventSource((new c_BrowserExchange)->m_new(this, id));
  return 0;
}
