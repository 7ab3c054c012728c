// Worker queues and the event pump: real worker threads, real loopback
// connections, completions only inside zo_asyncevent_UpdateAsyncEvents.
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "net_test_support.h"

namespace {

// Each completion is appended in arrival order, so a test can compare the whole sequence of
// connects, sends and receives at once.
class Handlers : public Object, public c_IOnConnectComplete, public c_IOnSendComplete, public c_IOnReceiveComplete {
 public:
  std::vector<bool> connects;
  std::vector<std::pair<int, int>> sends;  // offset, count
  std::vector<std::string> receives;
  // Stays -1 until a connect completes; it then holds p_IsConnected() as seen from inside the
  // handler, which shows whether the state was set before the handler ran.
  int connectedInHandler = -1;
  // Optional hook run from inside the connect completion, so a test can queue sends or receives at
  // the moment the socket is connected.
  std::function<void(c_Socket*)> onConnect;

  int p_OnConnectComplete(bool connected, c_Socket* source) override {
    connects.push_back(connected);
    connectedInHandler = source->p_IsConnected();
    if (onConnect) onConnect(source);
    return 0;
  }
  int p_OnSendComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) override {
    sends.emplace_back(offset, count);
    return 0;
  }
  int p_OnReceiveComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) override {
    // A positive count is kept as the received text; zero or a negative count is kept as "#" plus
    // the number, so a close reads "#0" and an error reads "#-1".
    receives.push_back(count > 0 ? std::string(reinterpret_cast<char*>(data->data) + offset, size_t(count))
                                 : "#" + std::to_string(count));
    return 0;
  }
};

class AsyncTest : public NetTest {
 protected:
  // Each test gets its own handlers and a 64-byte buffer, after the base fixture's set-up has run.
  void SetUp() override {
    NetTest::SetUp();
    handlers = new Handlers();
    buffer = (new c_DataBuffer)->m_new(64);
  }
  // Starts an asynchronous connect that reports to the shared handlers; its completion only
  // arrives while a test pumps.
  c_Socket* Connect(int port) {
    c_Socket* socket = (new c_Socket)->m_new(String("stream"));
    socket->p_ConnectAsync(String("127.0.0.1"), port, handlers);
    return socket;
  }

  Handlers* handlers = nullptr;
  c_DataBuffer* buffer = nullptr;
};

TEST_F(AsyncTest, ConnectedBeforeTheHandlerRunsAndReceiveQueuedTooEarlyIsRefused) {
  LoopbackServer server([](int fd) {
    LoopbackServer::SendAll(fd, "hi");
    LoopbackServer::WaitForClose(fd);
  });
  c_Socket* socket = Connect(server.Port());
  // Not connected yet when asked: refused, its handler never runs.
  socket->p_ReceiveAsync(buffer, 0, 64, handlers);
  // Setting the hook after p_ConnectAsync is fine, because the connect completion cannot run
  // before PumpUntil pumps.
  handlers->onConnect = [this](c_Socket* s) { s->p_ReceiveAsync(buffer, 0, 64, handlers); };

  ASSERT_TRUE(PumpUntil([&] { return !handlers->receives.empty(); }));
  EXPECT_EQ(handlers->connects, std::vector<bool>{true});
  EXPECT_EQ(handlers->connectedInHandler, 1);
  EXPECT_EQ(socket->m_state, SOCKET_OPEN | SOCKET_BOUND | SOCKET_CONNECTED);
  EXPECT_EQ(handlers->receives, std::vector<std::string>{"hi"});
  // Closing the socket and pumping for another 20 shows that the refused early receive never
  // reports: only the receive queued from the handler did.
  socket->p_Close();
  PumpFor(20);
  EXPECT_EQ(handlers->receives.size(), 1u);
}

TEST_F(AsyncTest, FailedConnectReportsFalseAndLeavesTheSocketUnconnected) {
  c_Socket* socket = Connect(ClosedPort());
  ASSERT_TRUE(PumpUntil([&] { return !handlers->connects.empty(); }));
  EXPECT_EQ(handlers->connects, std::vector<bool>{false});
  // A refused connect leaves only SOCKET_OPEN set, without BOUND or CONNECTED.
  EXPECT_EQ(socket->m_state, SOCKET_OPEN);
  // A second connect is allowed while not connected.
  socket->p_ConnectAsync(String(""), 1, handlers);
  ASSERT_TRUE(PumpUntil([&] { return handlers->connects.size() == 2; }));
  EXPECT_FALSE(handlers->connects[1]);
}

TEST_F(AsyncTest, SendsCompleteInOrderEachWithItsOwnCount) {
  std::string got;
  LoopbackServer server([&](int fd) {
    char chunk[16];
    while (got.size() < 8) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      got.append(chunk, size_t(n));
    }
  });
  std::memcpy(buffer->data, "abcdefgh", 8);
  // Both sends are queued back to back from inside the handler; they must complete in queue order,
  // each reporting its own offset and count, and the server must see the 8 bytes joined.
  handlers->onConnect = [this](c_Socket* s) {
    s->p_SendAsync(buffer, 0, 3, handlers);
    s->p_SendAsync(buffer, 3, 5, handlers);
  };
  Connect(server.Port());
  ASSERT_TRUE(PumpUntil([&] { return handlers->sends.size() == 2; }));
  // The server thread writes `got`, so it is joined before `got` is read.
  server.Join();
  EXPECT_EQ(handlers->sends, (std::vector<std::pair<int, int>>{{0, 3}, {3, 5}}));
  EXPECT_EQ(got, "abcdefgh");
}

TEST_F(AsyncTest, ReceiveReportsTheCloseAsZeroAndARangeOutsideTheBufferAsError) {
  LoopbackServer server([](int fd) { LoopbackServer::SendAll(fd, "x"); });
  handlers->onConnect = [this](c_Socket* s) {
    // 60 + 10 = 70 runs past the 64-byte buffer, so this receive completes first with -1. The next
    // receive gets "x", and the one after it gets the close as 0.
    s->p_ReceiveAsync(buffer, 60, 10, handlers);  // ends past the buffer
    s->p_ReceiveAsync(buffer, 0, 64, handlers);
    s->p_ReceiveAsync(buffer, 0, 64, handlers);
  };
  Connect(server.Port());
  ASSERT_TRUE(PumpUntil([&] { return handlers->receives.size() == 3; }));
  EXPECT_EQ(handlers->receives, (std::vector<std::string>{"#-1", "x", "#0"}));
}

// Counts its updates and calls the pump from inside one.
class NestingSource : public Object, public c_IAsyncEventSource {
 public:
  int updates = 0;
  // Pumping from inside an update must return without updating any source again, so each source
  // counts exactly one update per outer pump.
  int p_UpdateAsyncEvents() override {
    ++updates;
    zo_asyncevent_UpdateAsyncEvents();
    return 0;
  }
};

TEST_F(AsyncTest, PumpCalledFromInsideAnUpdateDoesNothing) {
  NestingSource* first = new NestingSource();
  NestingSource* second = new NestingSource();
  zo_asyncevent_AddAsyncEventSource(first);
  zo_asyncevent_AddAsyncEventSource(second);
  zo_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(first->updates, 1);
  EXPECT_EQ(second->updates, 1);
  EXPECT_EQ(zo_asyncevent__current, nullptr);
}

TEST_F(AsyncTest, HandlerCallingThePumpGetsNoOtherCompletionDelivered) {
  LoopbackServer a([](int fd) { LoopbackServer::WaitForClose(fd); });
  LoopbackServer b([](int fd) { LoopbackServer::WaitForClose(fd); });
  Handlers* other = new Handlers();
  bool otherDeliveredInside = false;
  handlers->onConnect = [&](c_Socket*) {
    zo_asyncevent_UpdateAsyncEvents();
    otherDeliveredInside = !other->connects.empty();
  };
  c_Socket* first = Connect(a.Port());
  c_Socket* second = (new c_Socket)->m_new(String("stream"));
  second->p_ConnectAsync(String("127.0.0.1"), b.Port(), other);
  // Both connects executed before the first pump.
  ASSERT_TRUE(
      WaitUntil([&] { return first->m_readQueue->m_run.load() == 1 && second->m_readQueue->m_run.load() == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return !handlers->connects.empty() && !other->connects.empty(); }));
  EXPECT_FALSE(otherDeliveredInside);
  first->p_Close();
  second->p_Close();
}

TEST_F(AsyncTest, ClosedSocketsLeaveThePumpOnceTheirOperationsCompleted) {
  c_Socket* first = (new c_Socket)->m_new(String("stream"));
  c_Socket* second = (new c_Socket)->m_new(String("stream"));
  c_Socket* third = (new c_Socket)->m_new(String("stream"));
  first->p_Close();
  third->p_Close();
  // A single pump removes the two closed sockets that have nothing pending, and the open one keeps
  // its place.
  zo_asyncevent_UpdateAsyncEvents();
  ASSERT_EQ(zo_asyncevent__sources->p_Length2(), 1);
  EXPECT_EQ(zo_asyncevent__sources->p_Get(0), static_cast<c_IAsyncEventSource*>(second));

  // A receive still waiting when its socket closes completes first.
  LoopbackServer server([](int fd) { LoopbackServer::WaitForClose(fd); });
  handlers->onConnect = [this](c_Socket* s) { s->p_ReceiveAsync(buffer, 0, 64, handlers); };
  c_Socket* waiting = Connect(server.Port());
  // This waits until the receive is actually running on the read queue before the close. The
  // socket may only leave the pump after that receive has reported.
  ASSERT_TRUE(PumpUntil([&] { return waiting->m_readQueue->IsRunning() && !handlers->connects.empty(); }));
  waiting->p_Close();
  second->p_Close();
  ASSERT_TRUE(PumpUntil([] { return zo_asyncevent__sources->p_Length2() == 0; }));
  EXPECT_EQ(handlers->receives.size(), 1u);
}

TEST_F(AsyncTest, ASourceThatLeavesDuringItsUpdateDoesNotMakeThePumpSkipTheNext) {
  // The closed socket leaves the source list during its own update; the source after it must still
  // be updated in that same pump.
  c_Socket* closed = (new c_Socket)->m_new(String("stream"));
  closed->p_Close();
  NestingSource* next = new NestingSource();
  zo_asyncevent_AddAsyncEventSource(next);
  zo_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(next->updates, 1);
  ASSERT_EQ(zo_asyncevent__sources->p_Length2(), 1);
  EXPECT_EQ(zo_asyncevent__current, nullptr);
}

TEST_F(AsyncTest, WorkQueuedAsTheWorkerFinishesIsStartedByTheNextPump) {
  c_Socket* socket = (new c_Socket)->m_new2(new ZoSocket(), PROTO_STREAM, SOCKET_OPEN);
  c_AsyncQueue* queue = socket->m_writeQueue;
  // As if a worker had just found no work but not yet marked itself done.
  queue->runState.store(THREAD_RUNNING);
  queue->p_Enqueue((new c_AsyncSendOp)->m_new(socket->m_sock, buffer, 0, 1, handlers));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(queue->m_run.load(), 0);
  queue->runState.store(THREAD_FINISHED);

  ASSERT_TRUE(PumpUntil([&] { return !handlers->sends.empty(); }));
  // The socket was never connected, so the send completes with -1.
  EXPECT_EQ(handlers->sends, (std::vector<std::pair<int, int>>{{0, -1}}));
}

TEST_F(AsyncTest, AQueueHoldsAtMost255OperationsNotYetCompleted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  c_Socket* socket = (new c_Socket)->m_new2(new ZoSocket(), PROTO_STREAM, SOCKET_OPEN);
  c_AsyncQueue* queue = socket->m_writeQueue;
  auto enqueue = [&] { queue->p_Enqueue((new c_AsyncSendOp)->m_new(socket->m_sock, buffer, 0, 1, handlers)); };
  // Running in a child process, the queue accepts QUEUE_SLOTS - 1 operations, and the next one
  // ends the child with code 255. dup2 sends the child's stdout to stderr, where the death test
  // matches the error text.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        for (int i = 0; i < QUEUE_SLOTS - 1; ++i) enqueue();
        std::fputs("all accepted\n", stderr);
        enqueue();
      },
      ::testing::ExitedWithCode(255), "all accepted.*Velk Runtime Error : AsyncQueue queue overflow!");

  // Completing frees the slots again: the ring goes round.
  for (int round = 0; round < 3; ++round) {
    // The parent process is unaffected by the child. Each round fills every free slot and then
    // pumps until all of them complete, so the ring wraps round three times.
    for (int i = 0; i < QUEUE_SLOTS - 1; ++i) enqueue();
    ASSERT_TRUE(PumpUntil([&] { return handlers->sends.size() == size_t((round + 1) * (QUEUE_SLOTS - 1)); }));
  }
}

TEST_F(AsyncTest, RegisteringASourceTwiceIsARuntimeError) {
  // The first registration is made in the parent. Repeating it in the child must end that child
  // with code 255 and the quoted message.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  NestingSource* source = new NestingSource();
  zo_asyncevent_AddAsyncEventSource(source);
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        zo_asyncevent_AddAsyncEventSource(source);
      },
      ::testing::ExitedWithCode(255), "Velk Runtime Error : Async event source is already active");
}

}  // namespace
