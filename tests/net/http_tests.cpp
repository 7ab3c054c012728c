// The HTTP client against real servers on 127.0.0.1, through the real worker
// threads and the event pump.
#include <string>

#include "net_test_support.h"

namespace {

class HttpTest : public NetTest {
 protected:
  // Sends a GET for `url` and pumps until the handler ran.
  c_HttpRequest* Get(const std::string& url) {
    recorder = new RequestRecorder();
    c_HttpRequest* request =
        (new c_HttpRequest)->m_new2(String("GET"), String(url.c_str()), recorder);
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
  c_HttpRequest* r =
      (new c_HttpRequest)->m_new2(String("POST"), String(server.Url("/s").c_str()), recorder);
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

INSTANTIATE_TEST_SUITE_P(
    Exchanges, HttpFailureTest,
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

}  // namespace
