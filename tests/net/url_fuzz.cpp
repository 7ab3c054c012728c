// Fuzz target for the URL parser and the plain HTTP address check: any text
// splits into parts taken from it, with a path that begins with "/"; and an
// address the check accepts, with a query added as the score client adds
// one, is read back by the parser as exactly that host, port, path and query,
// and gives a request line of visible characters only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/http.h"
#include "runtime/runtime.h"
#include "tests/support/start_runtime.h"

namespace {

constexpr const char* QUERY = "Game=0523&Score=x";
constexpr int DEFAULT_PORT = 80;
constexpr int PORT_MAX = 65535;
constexpr int HOST_START = 7;  // after "http://"

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "URL invariant broken: %s\n", what);
  std::abort();
}

bool Within(const String& part, const String& text) { return part.IsEmpty() || text.Find(part) >= 0; }

void CheckAnyText(const String& text) {
  c_Url* url = (new c_Url)->m_new(text, String("http"), DEFAULT_PORT);
  Require(url->m_path.StartsWith(String("/")), "the path begins with /");
  Require(Within(url->m_username, text) && Within(url->m_password, text) && Within(url->m_domain, text) &&
              Within(url->m_query, text) && Within(url->m_fragment, text),
          "every part is taken from the text");
}

void CheckAcceptedAddress(const String& address) {
  if (!zo_url_HttpAddressProblem(address).IsEmpty()) return;
  c_Url* url = (new c_Url)->m_new(address + String("/Scores.php?") + String(QUERY), String("http"), DEFAULT_PORT);
  Require(url->m_scheme == String("http"), "scheme http");
  Require(url->m_username.IsEmpty() && url->m_password.IsEmpty(), "no user");
  const int hostEnd = HOST_START + url->m_domain.Length();
  Require(!url->m_domain.IsEmpty() && address.Slice(HOST_START, hostEnd) == url->m_domain &&
              (hostEnd == address.Length() || address[hostEnd] == ':' || address[hostEnd] == '/'),
          "the host as written");
  Require(url->m_port >= 1 && url->m_port <= PORT_MAX, "a port in range");
  Require(url->m_path.EndsWith(String("/Scores.php")), "the path as written");
  Require(url->m_query == String(QUERY) && url->m_fragment.IsEmpty(), "the query as added");
  const String line = url->p_FullPath();
  for (int i = 0; i < line.Length(); ++i) Require(line[i] > 32 && line[i] < 127, "a visible request line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartRuntime(zoInit_runtime);
  // One character per byte: every code 0..255 reaches the parser.
  std::u16string units(data, data + size);
  const String text(units.data(), static_cast<int>(units.size()));
  CheckAnyText(text);
  CheckAcceptedAddress(text);
  static int runs = 0;
  if (++runs % 256 == 0) gc_collect_all();
  return 0;
}
