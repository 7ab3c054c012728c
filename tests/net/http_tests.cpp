// The HTTP client against real servers on 127.0.0.1, through the real worker
// threads and the event pump.

// Index of this file:
// - Requests and responses
// - Exchanges that fail or break off
// - Hostile servers, and no file handles left

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "net_test_support.h"

namespace {

class HttpTest : public NetTest {
 protected:
  // Sends a GET for `url` and pumps until the handler ran.
  c_HttpRequest* Get(const std::string& url) {
    recorder = new RequestRecorder();
    c_HttpRequest* request = (new c_HttpRequest)->m_new2(String("GET"), String(url.c_str()), recorder);
    request->p_Send();
    EXPECT_TRUE(PumpUntil([this] { return recorder->calls > 0; }));
    return request;
  }
  // After the handler ran: it never runs a second time.
  void ExpectFinishedOnce() {
    PumpFor(50);
    EXPECT_EQ(recorder->calls, 1);
  }

  RequestRecorder* recorder = nullptr;
};

// --- Requests and responses ----------------------------------------------------------------------

TEST_F(HttpTest, GetSendsExactlyTheRequestLineAndHostAndReadsTheResponse) {
  std::string request;
  LoopbackServer server([&](int fd) {
    request = LoopbackServer::ReadRequest(fd);
    LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\nServer: test\r\n\r\nhello");
  });
  c_HttpRequest* r = Get(server.Url("/a/b?x=1#top"));
  server.Join();

  EXPECT_EQ(request, "GET /a/b?x=1#top HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(r->m_status, 200);
  EXPECT_EQ(Utf8(r->p_ResponseText()), "hello");
  EXPECT_EQ(r->m_received, 5);
  ASSERT_EQ(r->m_header->p_Length2(), 2);
  EXPECT_EQ(Utf8(r->m_header->p_Get(0)), "HTTP/1.0 200 OK");
  EXPECT_EQ(Utf8(r->m_header->p_Get(1)), "Server: test");
  EXPECT_EQ(recorder->last, r);
  EXPECT_EQ(r->m_connection->p_IsOpen(), 0);
  ExpectFinishedOnce();
}

TEST_F(HttpTest, BodyIsSentAfterTheHeadWithItsTypeAndLength) {
  std::string request;
  LoopbackServer server([&](int fd) {
    request = LoopbackServer::ReadRequest(fd, 3);
    LoopbackServer::SendAll(fd, "HTTP/1.0 201 Created\r\n\r\n");
  });
  recorder = new RequestRecorder();
  c_HttpRequest* r = (new c_HttpRequest)->m_new2(String("POST"), String(server.Url("/s").c_str()), recorder);
  r->p_Send2(Text("\xC3\xA9"
                  "A"),
             String("text/plain"), String("utf8"));
  ASSERT_TRUE(PumpUntil([this] { return recorder->calls > 0; }));
  server.Join();

  EXPECT_EQ(request,
            "POST /s HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
            "Content-Length: 3\r\n\r\n\xC3\xA9"
            "A");
  EXPECT_EQ(r->m_status, 201);
  EXPECT_EQ(Utf8(r->p_ResponseText()), "");
}

TEST_F(HttpTest, ResponseTrickledOneByteAtATimeReadsAsIfWhole) {
  const std::string response = "HTTP/1.1 404 Not Found\r\nX-A: 1\r\n\r\nmissing";
  LoopbackServer server([&](int fd) {
    LoopbackServer::ReadRequest(fd);
    LoopbackServer::SendPieces(fd, response, 1, 1);
  });
  c_HttpRequest* r = Get(server.Url("/"));
  server.Join();

  EXPECT_EQ(r->m_status, 404);
  ASSERT_EQ(r->m_header->p_Length2(), 2);
  EXPECT_EQ(Utf8(r->m_header->p_Get(1)), "X-A: 1");
  EXPECT_EQ(Utf8(r->p_ResponseText()), "missing");
  ExpectFinishedOnce();
}

TEST_F(HttpTest, BodySplitOverManyReceivesIsJoinedInOrderEvenInsideACharacter) {
  // The euro sign's three bytes are cut between two pieces.
  const std::string body =
      "a\xE2\x82\xAC"
      "b-0123456789";
  LoopbackServer server([&](int fd) {
    LoopbackServer::ReadRequest(fd);
    LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    LoopbackServer::SendPieces(fd, body, 2, 5);
  });
  c_HttpRequest* r = Get(server.Url("/"));
  server.Join();

  EXPECT_EQ(r->m_status, 200);
  EXPECT_EQ(Utf8(r->p_ResponseText()), body);
  EXPECT_EQ(r->m_received, int(body.size()));
}

TEST_F(HttpTest, LongRequestHeadIsSentWhole) {
  const std::string path = "/" + std::string(HTTP_WRITE_BUFFER_BYTES, 'p');
  std::string request;
  LoopbackServer server([&](int fd) {
    request = LoopbackServer::ReadRequest(fd);
    LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
  });
  c_HttpRequest* r = Get(server.Url(path));
  server.Join();

  EXPECT_EQ(request, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(r->m_status, 200);
}

// A request's buffers lie outside the collector: they count as outside memory,
// so that a program making a request now and then (a score report from the
// menus) gets its full collection when a few megabytes of them are held, not
// only once its objects alone fill the collector's budget.
TEST_F(HttpTest, RequestBuffersCountTowardTheNextFullCollection) {
  gc_collect_all();
  gc_collect_all();
  gc_ext_new_bytes = 0;
  gc_new_bytes = 0;
  const std::string body(1000, 'x');
  LoopbackServer server([&](int fd) {
    LoopbackServer::ReadRequest(fd);
    LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n" + body);
  });
  c_HttpRequest* r = Get(server.Url("/"));
  server.Join();
  ASSERT_EQ(r->m_received, int(body.size()));
  constexpr int BUFFERS = HTTP_WRITE_BUFFER_BYTES + HTTP_READ_BUFFER_BYTES;
  EXPECT_GE(gc_ext_new_bytes.load(), BUFFERS + int(body.size()));

  // Requests dropped one after another, a collector step after each as the
  // host makes one after every update: the count climbs by each request's
  // buffers until a full collection takes them and starts it again at 0.
  const int most = GC_FULL_COLLECTION_BYTES / BUFFERS + 1;
  int made = 0;
  for (int previous = gc_ext_new_bytes.load(); made <= most; ++made) {
    (new c_HttpRequest)->m_new2(String("GET"), String("http://127.0.0.1:9/"), nullptr);
    ASSERT_GE(gc_ext_new_bytes.load() - previous, BUFFERS);
    gc_collect();
    if (gc_ext_new_bytes.load() == 0) break;
    previous = gc_ext_new_bytes.load();
  }
  EXPECT_LE(made, most);
  EXPECT_GT(gc_free_bytes, 0) << "the dropped requests are garbage, freed as new objects are made";
}

// --- Exchanges that fail or break off ------------------------------------------------------------

// Every way a request can end without a usable response: the handler runs
// exactly once, with status -1 and no text.
struct FailedExchange {
  const char* name;
  std::function<void(int fd)> server;  // null: no server at all
};

void PrintTo(const FailedExchange& e, std::ostream* os) { *os << e.name; }

class HttpFailureTest : public HttpTest, public ::testing::WithParamInterface<FailedExchange> {};

TEST_P(HttpFailureTest, FinishesOnceWithoutStatus) {
  const FailedExchange& exchange = GetParam();
  std::string url;
  std::unique_ptr<LoopbackServer> server;
  if (exchange.server) {
    server = std::make_unique<LoopbackServer>(exchange.server);
    url = server->Url("/");
  } else {
    url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  }
  c_HttpRequest* r = Get(url);
  if (server) server->Join();

  EXPECT_EQ(r->m_status, -1);
  EXPECT_EQ(Utf8(r->p_ResponseText()), "");
  ExpectFinishedOnce();
}

INSTANTIATE_TEST_SUITE_P(Exchanges, HttpFailureTest,
                         ::testing::Values(FailedExchange{"ConnectionRefused", nullptr},
                                           FailedExchange{"ClosedAtOnce",
                                                          [](int fd) { LoopbackServer::ReadRequest(fd); }},
                                           FailedExchange{"StatusLineOfTwoParts",
                                                          [](int fd) {
                                                            LoopbackServer::ReadRequest(fd);
                                                            LoopbackServer::SendAll(fd, "HTTP/1.0 200\r\n\r\nbody");
                                                            LoopbackServer::WaitForClose(fd);
                                                          }},
                                           FailedExchange{"NotHttp",
                                                          [](int fd) {
                                                            LoopbackServer::ReadRequest(fd);
                                                            LoopbackServer::SendAll(fd, "SSH-2.0 hello there\r\n\r\n");
                                                            LoopbackServer::WaitForClose(fd);
                                                          }},
                                           FailedExchange{"EmptyHead",
                                                          [](int fd) {
                                                            LoopbackServer::ReadRequest(fd);
                                                            LoopbackServer::SendAll(fd, "\r\nHTTP/1.0 200 OK\r\n\r\nx");
                                                            LoopbackServer::WaitForClose(fd);
                                                          }},
                                           FailedExchange{"ClosedInsideTheHead",
                                                          [](int fd) {
                                                            LoopbackServer::ReadRequest(fd);
                                                            LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\nServer: x");
                                                          }},
                                           FailedExchange{"ResetInsideTheHead",
                                                          [](int fd) {
                                                            LoopbackServer::ReadRequest(fd);
                                                            LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n");
                                                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                                            LoopbackServer::Reset(fd);
                                                          }},
                                           FailedExchange{"HeadLineLongerThanTheReceiveBuffer",
                                                          [](int fd) {
                                                            LoopbackServer::ReadRequest(fd);
                                                            LoopbackServer::SendAll(
                                                                fd, "HTTP/1.0 200 OK\r\nX: " +
                                                                        std::string(HTTP_READ_BUFFER_BYTES + 100, 'a'));
                                                            LoopbackServer::WaitForClose(fd);
                                                          }}),
                         [](const ::testing::TestParamInfo<FailedExchange>& info) { return info.param.name; });

TEST_F(HttpTest, HostsWithoutAddressFailWithoutLookingFurther) {
  // An empty name and an overlong one are refused before any lookup.
  for (const std::string& url :
       {std::string("http://:80/"), "http://" + std::string(HOST_NAME_MAX_LENGTH + 1, 'h') + "/"}) {
    c_HttpRequest* r = Get(url);
    EXPECT_EQ(r->m_status, -1);
    EXPECT_EQ(recorder->calls, 1);
  }
}

TEST_F(HttpTest, ResetAfterTheHeadKeepsTheStatusAndTheBodySoFar) {
  LoopbackServer server([](int fd) {
    LoopbackServer::ReadRequest(fd);
    LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\npart");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    LoopbackServer::Reset(fd);
  });
  c_HttpRequest* r = Get(server.Url("/"));
  server.Join();

  EXPECT_EQ(r->m_status, 200);
  EXPECT_EQ(Utf8(r->p_ResponseText()), "part");
  ExpectFinishedOnce();
}

}  // namespace

// --- Hostile servers, and no file handles left ---------------------------------------------------
constexpr int CONNECT_TIMEOUT_MS = 300;
constexpr int TIMEOUT_MS = 600;
// How late a request may end after its time-out on a loaded machine, and
// how early by the clocks' rounding to milliseconds.
constexpr int LATE_MS = 2000;
constexpr int CLOCK_STEP_MS = 2;

struct HostileCase {
  const char* name;
  Hostility hostility;
  int endsAfterMs;  // the time-out it waits for; 0: a limit or the close ends it sooner
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileServerTest : public HttpTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  c_HttpRequest* Start(const std::string& url, RequestRecorder* onComplete) {
    c_HttpRequest* r = (new c_HttpRequest)->m_new2(String("GET"), String(url.c_str()), onComplete);
    r->p_SetTimeouts(CONNECT_TIMEOUT_MS, TIMEOUT_MS);
    r->p_Send();
    return r;
  }
};

TEST_P(HostileServerTest, RequestFailsWithinItsTimeOutAndLetsGoOfItsSocket) {
  const HostileCase& c = GetParam();
  HostileServer server(c.hostility);
  recorder = new RequestRecorder();
  const auto start = std::chrono::steady_clock::now();
  c_HttpRequest* r = Start(server.Url("/"), recorder);
  ASSERT_TRUE(PumpUntil([this] { return recorder->calls > 0; }));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(r->m_status, -1);
  EXPECT_EQ(Utf8(r->p_ResponseText()), "");
  EXPECT_GE(took, c.endsAfterMs - CLOCK_STEP_MS);
  EXPECT_LT(took, (c.endsAfterMs ? c.endsAfterMs : TIMEOUT_MS) + LATE_MS);
  EXPECT_EQ(r->m_connection->p_IsOpen(), 0);
  // Its workers end, and the pump forgets the socket.
  EXPECT_TRUE(PumpUntil([] { return zo_asyncevent__sources->p_Length2() == 0; }));
  ExpectFinishedOnce();
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileServerTest,
                         ::testing::Values(HostileCase{"Stall", Hostility::Stall, TIMEOUT_MS},
                                           HostileCase{"TrickleBody", Hostility::TrickleBody, TIMEOUT_MS},
                                           HostileCase{"NeverAccept", Hostility::NeverAccept, CONNECT_TIMEOUT_MS},
                                           HostileCase{"EndlessBody", Hostility::EndlessBody, 0},
                                           HostileCase{"EndlessHeaders", Hostility::EndlessHeaders, 0},
                                           HostileCase{"CloseAtOnce", Hostility::CloseAtOnce, 0}),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Many requests leave nothing behind: after each wave the process holds the
// threads and files it held before, and after many the collected bytes too.
TEST_F(HttpTest, ManyRequestsToHostileServersLeaveNothingBehind) {
  constexpr int SHORT_TIMEOUT_MS = 50;
  constexpr int AT_ONCE = 50;
  struct Batch {
    const char* name;
    Hostility hostility;
    int requests;
  };
  const Batch batches[] = {{"stall", Hostility::Stall, 1000},
                           {"never accept", Hostility::NeverAccept, 100},
                           {"endless body", Hostility::EndlessBody, 100},
                           {"endless headers", Hostility::EndlessHeaders, 100},
                           {"close at once", Hostility::CloseAtOnce, 100}};
  for (const auto& [name, hostility, requests] : batches) {
    HostileServer server(hostility);
    const std::string url = server.Url("/");
    const ProcessHoldings idle = ProcessHoldings::Now();
    // AT_ONCE requests, until they have ended and their workers and both
    // ends of their connections are gone.
    auto wave = [&] {
      RequestRecorder* done = new RequestRecorder();
      for (int i = 0; i < AT_ONCE; ++i) {
        c_HttpRequest* r = (new c_HttpRequest)->m_new2(String("GET"), String(url.c_str()), done);
        r->p_SetTimeouts(SHORT_TIMEOUT_MS, SHORT_TIMEOUT_MS);
        r->p_Send();
      }
      ASSERT_TRUE(PumpUntil([&] { return done->calls == AT_ONCE && zo_asyncevent__sources->p_Length2() == 0; }))
          << name;
      ProcessHoldings now = idle;
      ASSERT_TRUE(WaitUntil([&] {
        now = ProcessHoldings::Now();
        return now.threads == idle.threads && now.files == idle.files;
      })) << name
          << ": " << idle << " before, " << now << " after";
    };
    wave();  // the first wave sizes the pump's list
    const int collectedBytes = ProcessHoldings::Now().collectedBytes;
    for (int sent = 0; sent < requests; sent += AT_ONCE) wave();
    EXPECT_EQ(ProcessHoldings::Now().collectedBytes, collectedBytes) << name;
  }
}

TEST_F(HttpTest, RequestsWithoutAFileHandleLeftFailInsteadOfEndingTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int REQUESTS = 20;
  constexpr int HANDLES_LEFT = 3;
  EXPECT_EXIT(
      {
        const int port = ClosedPort();
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
        // One request with handles to spare first: the sanitizers' runtimes
        // need some for their own first look at a worker thread.
        RequestRecorder* first = new RequestRecorder();
        (new c_HttpRequest)->m_new2(String("GET"), String(url.c_str()), first)->p_Send();
        PumpUntil([&] { return first->calls == 1 && zo_asyncevent__sources->p_Length2() == 0; });
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = rlim_t(ProcessHoldings::Now().files + HANDLES_LEFT);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        RequestRecorder* done = new RequestRecorder();
        for (int i = 0; i < REQUESTS; ++i) {
          (new c_HttpRequest)->m_new2(String("GET"), String(url.c_str()), done)->p_Send();
        }
        PumpUntil([&] { return done->calls == REQUESTS; });
        std::fprintf(stderr, "%d finished\n", done->calls);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "20 finished");
}
