// URL parsing and the HTTP response reader, without sockets: responses are
// fed to the reader in chosen pieces (tests/net/http_feed.h).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "http_feed.h"
#include "net/http.h"
#include "runtime/runtime.h"

namespace {

std::string Utf8(const String& text) { return text.ToUtf8(); }
// Invalid UTF-8 is replaced rather than rejected, so the address cases can hold raw non-ASCII
// bytes.
String Text(const char* utf8) {
  return String::FromUtf8Replacing(reinterpret_cast<const unsigned char*>(utf8), std::char_traits<char>::length(utf8));
}

// --- URLs ----------------------------------------------------------------------------------------
struct UrlCase {
  const char* url;
  const char* scheme;
  const char* username;
  const char* password;
  const char* domain;
  int port;
  const char* path;
  const char* query;
  const char* fragment;
  const char* fullPath;
};

// Names each failing case by its URL instead of dumping every field.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class UrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlTest, SplitsIntoItsParts) {
  const UrlCase& c = GetParam();
  // "http" and 80 are the scheme and port used when the URL gives none, as the cases without a
  // scheme show.
  c_Url* url = (new c_Url)->m_new(String(c.url), String("http"), 80);
  EXPECT_EQ(Utf8(url->m_urlText), c.url);
  EXPECT_EQ(Utf8(url->m_scheme), c.scheme);
  EXPECT_EQ(Utf8(url->m_username), c.username);
  EXPECT_EQ(Utf8(url->m_password), c.password);
  EXPECT_EQ(Utf8(url->p_Domain()), c.domain);
  EXPECT_EQ(url->p_Port(), c.port);
  EXPECT_EQ(Utf8(url->m_path), c.path);
  EXPECT_EQ(Utf8(url->m_query), c.query);
  EXPECT_EQ(Utf8(url->m_fragment), c.fragment);
  EXPECT_EQ(Utf8(url->p_FullPath()), c.fullPath);
}

// The table also covers edge cases: a "?" after "#" stays in the fragment, and a ":" in the path
// is not a port. Text after "?" may hold "://" and "@" without being read as scheme or user. A
// port that is not a number gives 0, and an empty URL gives every default.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlTest,
    ::testing::Values(UrlCase{"ftp://user:pw@server:8080/a/b?x=1#top", "ftp", "user", "pw", "server", 8080, "/a/b",
                              "x=1", "top", "/a/b?x=1#top"},
                      UrlCase{"scores.example", "http", "", "", "scores.example", 80, "/", "", "", "/"},
                      UrlCase{"http://server/p#frag?x", "http", "", "", "server", 80, "/p", "", "frag?x", "/p#frag?x"},
                      UrlCase{"http://server/a:b", "http", "", "", "server", 80, "/a:b", "", "", "/a:b"},
                      UrlCase{"http://bob@server:81", "http", "bob", "", "server", 81, "/", "", "", "/"},
                      UrlCase{"server?q=a://b@c", "http", "", "", "server", 80, "/", "q=a://b@c", "", "/?q=a://b@c"},
                      UrlCase{"http://server:x/", "http", "", "", "server", 0, "/", "", "", "/"},
                      UrlCase{"", "http", "", "", "", 80, "/", "", "", "/"}));

// Plain HTTP addresses: accepted ones as written, the others with what is
// wrong named.
struct AddressCase {
  const char* address;
  const char* problem;  // a word of the problem; "" when accepted
};

TEST(HttpAddressTest, OnlyPlainHttpAddressesPass) {
  const AddressCase cases[] = {
      {"http://scores.example", ""},
      {"http://scores.example:8523/", ""},
      {"http://10.0.0.7:1/a/b-c_d.php~x%20", ""},
      {"http://my_host-1.example:65535", ""},
      {"http://h:08523", ""},
      {"https://scores.example", "http://"},
      {"HTTP://scores.example", "http://"},
      {"scores.example", "http://"},
      {"http://", "no host"},
      {"http://:80", "no host"},
      {"http:///path", "no host"},
      {"http://user@host", "host name"},
      {"http://ho st", "host name"},
      {"http://h\xc3\xb4st", "host name"},
      {"http://host:0", "port"},
      {"http://host:99999", "port"},
      {"http://host:", "port"},
      {"http://host:8x/", "port"},
      {"http://host:-80", "port"},
      {"http://host/a b", "path"},
      {"http://host/p?q=1", "path"},
      {"http://host/p#f", "path"},
      {"http://host/@other", "path"},
      {"http://host/\xc3\xa9", "path"},
      {"http://host/a\r\nX-Injected: 1", "control"},
      {"http://host\t", "control"},
      {"http://host/\x7f", "control"},
  };
  for (const AddressCase& c : cases) {
    const std::string problem = Utf8(zo_url_HttpAddressProblem(Text(c.address)));
    if (c.problem[0] == '\0') {
      EXPECT_EQ(problem, "") << c.address;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.address << ": " << problem;
    }
  }
  // A host name one byte over HOST_NAME_MAX_LENGTH is refused.
  const std::string longName(HOST_NAME_MAX_LENGTH + 1, 'h');
  EXPECT_NE(Utf8(zo_url_HttpAddressProblem(Text(("http://" + longName).c_str()))), "");
}

TEST(HttpOpenTest, RequestHeadHoldsTheRequestLineAndHost) {
  // Given a bare host, the head gets path "/" and an HTTP/1.0 request line. The status starts at
  // -1 with no response, and each buffer has its fixed size.
  c_HttpRequest* r = (new c_HttpRequest)->m_new2(String("GET"), String("host.example"), nullptr);
  ASSERT_EQ(r->m_header->p_Length2(), 2);
  EXPECT_EQ(Utf8(r->m_header->p_Get(0)), "GET / HTTP/1.0");
  EXPECT_EQ(Utf8(r->m_header->p_Get(1)), "Host: host.example");
  EXPECT_EQ(r->m_status, -1);
  EXPECT_EQ(r->m_response, nullptr);
  EXPECT_EQ(r->m_wbuf->length, HTTP_WRITE_BUFFER_BYTES);
  EXPECT_EQ(r->m_rbuf->length, HTTP_READ_BUFFER_BYTES);
}

// --- The response reader -------------------------------------------------------------------------
struct Outcome {
  int calls;
  int status;
  std::string text;
  std::vector<std::string> header;
  int received;
};

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zoInit_runtime();
    zoInit_net();
    // The connection is not connected, so receives the request asks for are refused and
    // FeedResponse delivers the bytes in their place.
    connection = (new c_Socket)->m_new2(new ZoSocket(), PROTO_STREAM, 0);
  }

  // Each call uses a fresh recorder and request, then copies out what the reader produced.
  Outcome Feed(const std::string& response, const std::function<size_t()>& nextPiece) {
    FeedRecorder* recorder = new FeedRecorder();
    c_HttpRequest* r = OpenFedRequest(connection, recorder);
    FeedResponse(r, recorder, reinterpret_cast<const unsigned char*>(response.data()), response.size(), nextPiece);
    Outcome outcome{recorder->calls, r->m_status, Utf8(r->p_ResponseText()), {}, r->m_received};
    for (int i = 0; i < r->m_header->p_Length2(); ++i) {
      outcome.header.push_back(Utf8(r->m_header->p_Get(i)));
    }
    return outcome;
  }
  Outcome FeedWhole(const std::string& response) {
    // Each piece asks for a whole read buffer; FeedResponse cuts it to the room left.
    return Feed(response, [] { return size_t(HTTP_READ_BUFFER_BYTES); });
  }

  c_Socket* connection = nullptr;
};

TEST_F(ReaderTest, WholeResponse) {
  // A lowercase "http/1.1" is read, and header lines lose their outer spaces. A bare "\n" ends a
  // line, and the body keeps its "\r\n". received counts the body's 4 + 2 + 4 = 10 bytes.
  Outcome o = FeedWhole("http/1.1 200 OK\r\n  Server: x \r\nA:b\n\r\nbody\r\ntext");
  EXPECT_EQ(o.calls, 1);
  EXPECT_EQ(o.status, 200);
  EXPECT_EQ(o.header, (std::vector<std::string>{"http/1.1 200 OK", "Server: x", "A:b"}));
  EXPECT_EQ(o.text, "body\r\ntext");
  EXPECT_EQ(o.received, 10);
}

TEST_F(ReaderTest, EverySplitOfTheResponseReadsTheSame) {
  // The body has multi-byte UTF-8 characters, so small pieces split characters across receives,
  // and the text must not change.
  const std::string response = "HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
  Outcome whole = FeedWhole(response);
  EXPECT_EQ(whole.text, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
  for (size_t piece = 1; piece <= 7; ++piece) {
    Outcome split = Feed(response, [piece] { return piece; });
    EXPECT_EQ(split.status, whole.status) << piece;
    EXPECT_EQ(split.header, whole.header) << piece;
    EXPECT_EQ(split.text, whole.text) << piece;
    EXPECT_EQ(split.received, whole.received) << piece;
  }
  // A fixed seed makes the random piece sizes of 1 to 9 the same on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    Outcome split = Feed(response, [&random] { return size_t(1 + random() % 9); });
    EXPECT_EQ(split.text, whole.text);
    EXPECT_EQ(split.header, whole.header);
  }
}

TEST_F(ReaderTest, InvalidUtf8InTheBodySpoilsOnlyItsOwnCharacters) {
  // A stray byte, and a four-byte character a text cannot hold.
  Outcome o = FeedWhole("HTTP/1.0 200 OK\r\n\r\nA\xE9 Jos\xC3\xA9 \xF0\x9F\x98\x80!");
  // The stray 0xE9 and the whole four-byte character each become one U+FFFD (EF BF BD), while the
  // valid é between them is kept.
  EXPECT_EQ(o.text, "A\xEF\xBF\xBD Jos\xC3\xA9 \xEF\xBF\xBD!");
}

// What a server may send is bounded: a response past a limit ends the request
// as failed, without its text and before the server stops sending.
struct LimitCase {
  const char* name;
  std::string response;
  int bodyLimit;
  int status;  // -1: failed
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// Each line is "X: " plus lineBytes - 5 bytes plus "\r\n", exactly lineBytes long. For example,
// HeadWith(1, 10) adds "X: hhhhh\r\n".
std::string HeadWith(int lines, size_t lineBytes) {
  std::string head = "HTTP/1.0 200 OK\r\n";
  for (int i = 0; i < lines; ++i) head += "X: " + std::string(lineBytes - 5, 'h') + "\r\n";
  return head + "\r\n";
}

class ReaderLimitTest : public ReaderTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ReaderLimitTest, ResponsePastALimitFails) {
  const LimitCase& c = GetParam();
  FeedRecorder* recorder = new FeedRecorder();
  c_HttpRequest* r = OpenFedRequest(connection, recorder);
  r->p_SetBodyLimit(c.bodyLimit);
  // The response, then more than any limit: the request must end inside it.
  const std::string endless = c.response + std::string(4 * HTTP_HEAD_BYTES_MAX, 'x');
  const std::string& fed = c.status == -1 ? endless : c.response;
  FeedResponse(r, recorder, reinterpret_cast<const unsigned char*>(fed.data()), fed.size(),
               [] { return size_t(1000); });
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_EQ(r->m_status, c.status);
  if (c.status == -1) {
    EXPECT_EQ(Utf8(r->p_ResponseText()), "");
    // A failed request also closes its connection.
    EXPECT_EQ(r->m_connection->p_IsOpen(), 0);
  }
}

const int BODY = 1000;
// The status line counts as one of the HTTP_HEAD_LINES_MAX lines.
const int HEADER_LINES = HTTP_HEAD_LINES_MAX - 1;  // with the status line
// HeadAtMostBytes and HeadOfTooManyBytes use 1000-byte lines, one fewer and one more than
// HTTP_HEAD_BYTES_MAX / 1000. EndlessHeaderLine never ends its line, and the filler keeps
// extending it.
INSTANTIATE_TEST_SUITE_P(
    Limits, ReaderLimitTest,
    ::testing::Values(LimitCase{"BodyAtItsLimit", HeadWith(1, 10) + std::string(BODY, 'b'), BODY, 200},
                      LimitCase{"BodyPastItsLimit", HeadWith(1, 10) + std::string(BODY + 1, 'b'), BODY, -1},
                      LimitCase{"DefaultBodyLimit", HeadWith(1, 10) + std::string(HTTP_BODY_LIMIT_BYTES, 'b'),
                                HTTP_BODY_LIMIT_BYTES, 200},
                      LimitCase{"MostHeaderLines", HeadWith(HEADER_LINES, 10), BODY, 200},
                      LimitCase{"OneHeaderLineTooMany", HeadWith(HEADER_LINES + 1, 10), BODY, -1},
                      LimitCase{"HeadAtMostBytes", HeadWith(HTTP_HEAD_BYTES_MAX / 1000 - 1, 1000), BODY, 200},
                      LimitCase{"HeadOfTooManyBytes", HeadWith(HTTP_HEAD_BYTES_MAX / 1000 + 1, 1000), BODY, -1},
                      LimitCase{"EndlessHeaderLine", "HTTP/1.0 200 OK\r\nX: ", BODY, -1}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST_F(ReaderTest, HeadLinesUpToTheBufferAreReadAndLongerOnesEndTheRequest) {
  // The longest line: the buffer must keep room for the byte after it.
  const std::string fits(HTTP_READ_BUFFER_BYTES - 3, 'v');
  Outcome ok = Feed("HTTP/1.0 200 OK\r\nX:" + fits + "\n\r\nb", [] { return size_t(1000); });
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.text, "b");

  const std::string tooLong(HTTP_READ_BUFFER_BYTES, 'v');
  // A line of HTTP_READ_BUFFER_BYTES bytes plus "\r\n" does not fit, so the request ends as
  // failed, with no text.
  Outcome cut = Feed("HTTP/1.0 200 OK\r\n" + tooLong + "\r\n\r\nb", [] { return size_t(1000); });
  EXPECT_EQ(cut.calls, 1);
  EXPECT_EQ(cut.status, -1);
  EXPECT_EQ(cut.text, "");
}

TEST_F(ReaderTest, HeadWithoutEndOrStatusFinishesWithoutStatus) {
  // No status is set for an empty response, for a head without its blank line, for a blank head,
  // for a two-part status line, or for a first part of just "HTTP".
  for (const char* response :
       {"", "HTTP/1.0 200 OK\r\n", "\r\n", "HTTP/1.0 200\r\n\r\nx", "HTTP 200 OK\r\n\r\nx", "\n\n\n"}) {
    Outcome o = FeedWhole(response);
    EXPECT_EQ(o.calls, 1) << response;
    EXPECT_EQ(o.status, -1) << response;
    EXPECT_EQ(o.text, "") << response;
  }
}

TEST_F(ReaderTest, StatusIsTheSecondPartAsANumber) {
  // A second part that is not a number gives 0, and "-5" is read as a negative number.
  EXPECT_EQ(FeedWhole("HTTP/1.0 abc OK\r\n\r\n").status, 0);
  EXPECT_EQ(FeedWhole("HTTP/1.0 -5 OK\r\n\r\n").status, -5);
  // Split at every single space: two spaces make an empty second part.
  EXPECT_EQ(FeedWhole("HTTP/1.0  200\r\n\r\n").status, 0);
}

TEST_F(ReaderTest, FailedReceiveEndsTheRequestAsACloseDoes) {
  FeedRecorder* recorder = new FeedRecorder();
  c_HttpRequest* r = OpenFedRequest(connection, recorder);
  const std::string head = "HTTP/1.0 200 OK\r\n\r\nab";
  std::memcpy(r->m_rbuf->data, head.data(), head.size());
  r->p_OnReceiveComplete(r->m_rbuf, 0, int(head.size()), connection);
  // A -1 receive after the body ends the request: the status and the text "ab" read so far are
  // kept.
  r->p_OnReceiveComplete(r->m_rbuf, 0, -1, connection);
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_EQ(r->m_status, 200);
  EXPECT_EQ(Utf8(r->p_ResponseText()), "ab");
}

}  // namespace
