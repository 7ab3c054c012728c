// The online score client: the submission text, the escaping, the exact
// request a score server on the loopback receives, and the reply reader.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "game_support.h"
#include "tests/support/loopback.h"
#include "tests/support/score_reference.h"

namespace {

// A known profile: "Lou", created 7 March 2014 at 09:05:03 with random part 42.
void SetProfile(const std::string& name = "Lou") {
  for (int i = 0; i < 16; ++i) zo_kesh_KESH_Username[i] = 0;
  // Characters are stored minus 32, so 'L' (76) is kept as 44; the zero entries left over come out
  // as the spaces that pad the name in KNOWN_TEXT.
  for (size_t i = 0; i < name.size(); ++i) zo_kesh_KESH_Username[i] = name[i] - 32;
  zo_kesh_KESH_UserIDA = 20140307;
  // The submission text prints this value as nine digits, 090503042, right after the eight digits
  // of UserIDA.
  zo_kesh_KESH_UserIDB = 90503042;
  for (int& s : zo_kesh_KESH_Score) s = 0;
  // KNOWN_TEXT lists Score[20], [30], … [70] in order: 1200, 7, 0, 0, 55, 2.
  zo_kesh_KESH_Score[20] = 1200;
  zo_kesh_KESH_Score[30] = 7;
  zo_kesh_KESH_Score[60] = 55;
  zo_kesh_KESH_Score[70] = 2;
  zo_kesh_KESH_GameNum = 523;
  zo_kesh_KESH_GameVersion = 1;
  zo_kesh_KESH_Levels = 3;
  zo_kesh_KESH_AllowName = 1;
  zo_kesh_KESH_CanSend = 1;
}

// Fields are separated by '{': the id, the padded name, GameNum, GameVersion, the argument as four
// digits, the best scores, and a closing KESH field.
const char* KNOWN_TEXT = "20140307090503042{Lou          {0523{0001{0000{1200{7{0{0{55{2{KESH{";

// A reply holding the given name and score for every place: "N<j><e>", 100 j + e.
std::string Reply(int levels) {
  std::string r = "OnlineScores{";
  for (int j = 1; j <= levels; ++j) {
    r += "block{";
    for (int e = 0; e < 5; ++e)
      r += "N" + std::to_string(j) + std::to_string(e) + "{" + std::to_string(100 * j + e) + "{x{y{";
    r += "z{";
  }
  return r;
}

class OnlineTest : public GameTest {
 protected:
  // Marking every entry -1 / "old" lets each test see exactly which entries the reader wrote.
  void SetUp() override {
    GameTest::SetUp();
    SetProfile();
    zo_kesh_KESH_OnlineBoard = 0;
    for (int i = 0; i < 100; ++i) {
      zo_kesh_KESH_OnScore[i] = -1;
      zo_kesh_KESH_OnName[i] = String("old");
    }
  }
  // Completes a request whose body was `text` (UTF-8, decoded as the HTTP
  // client decodes it).
  void Complete(const std::string& text) {
    c_HttpRequest* request = (new c_HttpRequest)->m_new();
    request->m_responseText =
        String::FromUtf8Replacing(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    game->p_OnHttpRequestComplete(request);
  }
};

TEST_F(OnlineTest, SubmissionTextCarriesIdNameNumbersAndBestScores) {
  EXPECT_EQ(zo_game_SubmissionText(0).ToUtf8(), KNOWN_TEXT);
  // A nonzero argument shows up as 0007, and the best scores are then left out of the text.
  EXPECT_EQ(zo_game_SubmissionText(7).ToUtf8(), "20140307090503042{Lou          {0523{0001{0007{KESH{");
}

TEST_F(OnlineTest, NumbersTravelAsFourDigits) {
  EXPECT_EQ(zo_game_Digits4(523).ToUtf8(), "0523");
  EXPECT_EQ(zo_game_Digits4(1).ToUtf8(), "0001");
  // Numbers above four digits keep only their last four: 12345 becomes "2345".
  EXPECT_EQ(zo_game_Digits4(12345).ToUtf8(), "2345");
}

TEST_F(OnlineTest, EscapingReplacesEveryListedCharacterByItsToken) {
  // Space becomes U, '&' becomes A and '{' becomes J, each wrapped in *! and !*.
  EXPECT_EQ(zo_game_EscapeScore(String("a b&c{d")).ToUtf8(), "a*!U!*b*!A!*c*!J!*d");
  const std::string from = "&\\'`\"/>#^{}<|%?+$, ";
  const char tokens[] = "ABCDEFGHIJKLMPQRSTU";
  std::string want;
  // The characters and the tokens pair up by position: 19 of each, with no N or O token.
  for (char t : std::string(tokens)) want += std::string("*!") + t + "!*";
  EXPECT_EQ(zo_game_EscapeScore(String(from.c_str())).ToUtf8(), want);
  // Characters outside the list pass unchanged, including the * and ! of the token wrapper.
  EXPECT_EQ(zo_game_EscapeScore(String("*!=~09Az")).ToUtf8(), "*!=~09Az");
}

TEST_F(OnlineTest, ValidReplyFillsTheOnlineTables) {
  std::string reply = Reply(3);
  // A score of digits then letters reads as its digits; an empty one as 0.
  reply.replace(reply.find("{201{"), 5, "{201abc{");
  reply.replace(reply.find("{302{"), 5, "{{");
  Complete(reply);
  EXPECT_EQ(zo_kesh_KESH_OnlineBoard, 1);
  EXPECT_EQ(zo_kesh_KESH_CanSend, 1);
  for (int j = 1; j <= 3; ++j) {
    for (int e = 0; e < 5; ++e) {
      const int want = j == 3 && e == 2 ? 0 : 100 * j + e;
      // Place e of difficulty j lives at index 20 j + e, so difficulty 2, place 3 is entry 43.
      EXPECT_EQ(zo_kesh_KESH_OnScore[20 * j + e], want) << j << "," << e;
      EXPECT_EQ(zo_kesh_KESH_OnName[20 * j + e].ToUtf8(), "N" + std::to_string(j) + std::to_string(e));
    }
  }
  // Reply(3) covers difficulties 1 to 3 only, so index 80 stays untouched.
  EXPECT_EQ(zo_kesh_KESH_OnScore[20 * 4], -1) << "only the difficulties there are";
}

TEST_F(OnlineTest, RepliesNotStartingWithTheTagChangeNoEntry) {
  struct Case {
    const char* reply;
    int board;
  };
  // The first passes the 12-character test and is rejected by the reader.
  const Case cases[] = {{"OnlineScoresX{a{b{1{", 0}, {"", 1}, {"Error", 1}, {"onlinescores{a{b{1{", 1}};
  for (const Case& c : cases) {
    // Setting these first shows what each reply changes: every reply allows sending again, only
    // the first case clears the board, and the others leave it at 1.
    zo_kesh_KESH_OnlineBoard = 1;
    zo_kesh_KESH_CanSend = 0;
    Complete(c.reply);
    EXPECT_EQ(zo_kesh_KESH_OnlineBoard, c.board) << c.reply;
    EXPECT_EQ(zo_kesh_KESH_CanSend, 1);
    EXPECT_EQ(zo_kesh_KESH_OnScore[21], -1);
    EXPECT_EQ(zo_kesh_KESH_OnName[21].ToUtf8(), "old");
  }
}

TEST_F(OnlineTest, ShortReplyFillsOnlyTheEntriesItHolds) {
  const std::string reply = Reply(3);
  // Cut in the middle of difficulty 2, place 3, after its name.
  const size_t cut = reply.find("N23{") + 4;
  Complete(reply.substr(0, cut));
  EXPECT_EQ(zo_kesh_KESH_OnlineBoard, 1);
  EXPECT_EQ(zo_kesh_KESH_OnScore[20 * 2 + 2], 202);
  EXPECT_EQ(zo_kesh_KESH_OnName[20 * 2 + 3].ToUtf8(), "N23");
  EXPECT_EQ(zo_kesh_KESH_OnScore[20 * 2 + 3], 0) << "name without its score";
  EXPECT_EQ(zo_kesh_KESH_OnScore[20 * 2 + 4], -1);
  EXPECT_EQ(zo_kesh_KESH_OnName[20 * 3].ToUtf8(), "old");
}

// What a hostile server puts in a name or a score reaches the tables only as
// the panels can show it.
struct EntryCase {
  std::string name, score;  // as sent (UTF-8)
  std::string shownName;    // as kept (UTF-8)
  int shownScore;
};

std::string Times(const std::string& text, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

TEST_F(OnlineTest, NamesAndScoresAreKeptOnlyAsThePanelsCanShowThem) {
  // Per the expectations, a four-byte UTF-8 character becomes U+FFFD, escape, CR, LF, tab, DEL and
  // U+0085 are dropped, and names are cut after PROFILE_NAME_LENGTH characters rather than bytes
  // (the é case). Scores are clamped to 0..ONLINE_SCORE_MAX, leading blanks and '+' are accepted,
  // trailing letters are ignored, and "x42" or 63 blanks before the digit read as 0.
  const EntryCase cases[] = {
      {"Lou", "1200", "Lou", 1200},
      {"Jos\xC3\xA9 \xF0\x9F\x98\x80", "7", "Jos\xC3\xA9 \xEF\xBF\xBD", 7},
      {"\x1B[31mRed\x1B[0m", "1", "[31mRed[0m", 1},
      {"Line\r\nBreak\tTab\x7F\xC2\x85", "1", "LineBreakTab", 1},
      {std::string(300, 'W'), "1", std::string(PROFILE_NAME_LENGTH, 'W'), 1},
      {"\x01\x02" + std::string(60000, 'x'), "1", std::string(PROFILE_NAME_LENGTH, 'x'), 1},
      {Times("\xC3\xA9", PROFILE_NAME_LENGTH + 1), "1", Times("\xC3\xA9", PROFILE_NAME_LENGTH), 1},
      {"", "-1", "", 0},
      {"n", "-2147483648", "n", 0},
      {"n", "99999999", "n", ONLINE_SCORE_MAX},
      {"n", "100000000", "n", ONLINE_SCORE_MAX},
      {"n", "2147483648", "n", ONLINE_SCORE_MAX},
      {"n", "99999999999999999999999", "n", ONLINE_SCORE_MAX},
      {"n", " \t+42 points", "n", 42},
      {"n", "x42", "n", 0},
      {"n", std::string(63, ' ') + "5", "n", 0},
  };
  for (const EntryCase& c : cases) {
    std::string reply = Reply(3);
    // The nine characters "{N10{100{" are the first place of difficulty 1, entry 20.
    reply.replace(reply.find("{N10{100{"), 9, "{" + c.name + "{" + c.score + "{");
    Complete(reply);
    EXPECT_EQ(zo_kesh_KESH_OnName[20].ToUtf8(), c.shownName) << c.name;
    EXPECT_EQ(zo_kesh_KESH_OnScore[20], c.shownScore) << c.score;
    // A bad entry must not shift how the following fields are read.
    EXPECT_EQ(zo_kesh_KESH_OnName[21].ToUtf8(), "N11") << "the next place is read as sent";
    EXPECT_EQ(zo_kesh_KESH_OnScore[21], 101);
  }
}

// --- A score server on the loopback --------------------------------------------------------------

class LoopbackServer {
 public:
  explicit LoopbackServer(std::string reply) : reply_(std::move(reply)) {
    // The port from BindLoopback is the one port() reports, which the test puts into the server
    // address; listen with a backlog of 1 suffices for the single exchange.
    listener_ = testsupport::BindLoopback(port_);
    listen(listener_, 1);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    // Joining first ensures Serve has finished with the listener before it is closed.
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  // Waits for the one exchange to end and returns the request as received.
  const std::string& Request() {
    // Joining makes request_ complete before it is read, with no access racing the server thread.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void Serve() {
    const int conn = accept(listener_, nullptr, nullptr);
    char buf[4096];
    // Reading stops at the blank line that ends the headers, since a GET has no body, or when the
    // peer closes or an error occurs.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(conn, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, static_cast<size_t>(n));
    }
    // The answer is HTTP/1.0 with no Content-Length, so closing the connection marks the end of
    // the body.
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + reply_;
    send(conn, answer.data(), answer.size(), 0);
    close(conn);
  }

  std::string reply_;
  std::string request_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(OnlineTest, ScoreServerReceivesTheScrambledReportAndItsReplyIsRead) {
  // Earlier tests' reports to a closed port finish first, into their own games.
  for (int n = 0; n < 100; ++n) {
    // Pumping async events lets reports from earlier tests, sent to a closed port, complete now
    // instead of landing in this test's game.
    zo_asyncevent_UpdateAsyncEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  SetProfile(score_reference::NAME);
  // With the scrambled keyword in place, the submission text must equal the reference report
  // before anything is sent.
  zo_kesh_SetKeyword(zo_kesh_ScrambleKeyword());
  ASSERT_EQ(zo_game_SubmissionText(0).ToUtf8(), score_reference::REPORT);
  LoopbackServer server(Reply(3));
  zo_game_ScoreServer = String(("http://127.0.0.1:" + std::to_string(server.port())).c_str());

  game->p_SendScores(0);
  // While the request is in flight, sending is blocked and the web queue reads 1.
  EXPECT_EQ(zo_kesh_KESH_CanSend, 0);
  EXPECT_EQ(zo_kesh_KESH_WebQueue, 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The completion handler runs from UpdateAsyncEvents, so the loop pumps events until the queue
  // reaches 2 or ten seconds pass.
  while (zo_kesh_KESH_WebQueue != 2 && std::chrono::steady_clock::now() < deadline) {
    zo_asyncevent_UpdateAsyncEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(zo_kesh_KESH_WebQueue, 2);
  EXPECT_EQ(game->m_request->m_status, 200);

  const std::string& request = server.Request();
  // Game=0523 comes from GameNum 523 written as four digits.
  const std::string head = "GET /Scores.php?Game=0523&Score=";
  const std::string tail = " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(request.substr(0, head.size()), head);
  ASSERT_GE(request.size(), head.size() + tail.size());
  EXPECT_EQ(request.substr(request.size() - tail.size()), tail);
  // The query is whatever lies between the fixed head and tail, and it must equal the escaped
  // reference report.
  const std::string query = request.substr(head.size(), request.size() - head.size() - tail.size());
  EXPECT_EQ(query, score_reference::ESCAPED);

  EXPECT_EQ(zo_kesh_KESH_CanSend, 1);
  EXPECT_EQ(zo_kesh_KESH_OnlineBoard, 1);
  // Entry 64 is difficulty 3, place 4, which Reply fills with 304.
  EXPECT_EQ(zo_kesh_KESH_OnScore[20 * 3 + 4], 304);
  EXPECT_EQ(zo_kesh_KESH_WebReceived.ToUtf8(), Reply(3));
}

// The address is read once: a bad one turns online scores off with one line
// on standard error that names the variable, and the game sends nothing.
struct ServerCase {
  const char* value;    // null: unset
  const char* address;  // "": online scores off
};

TEST_F(OnlineTest, ServerAddressComesFromTheEnvironmentAndABadOneTurnsOnlineScoresOff) {
  // An unset or empty variable gives the default address, and trailing slashes are trimmed. The
  // https scheme, port 99999, an embedded CR LF and an empty host are each rejected.
  const ServerCase cases[] = {
      {nullptr, "http://localhost:8523"},
      {"", "http://localhost:8523"},
      {"http://scores.example:81/", "http://scores.example:81"},
      {"http://10.0.0.7/lantern//", "http://10.0.0.7/lantern"},
      {"https://scores.example", ""},
      {"http://scores.example:99999", ""},
      {"http://scores.example/\r\nX-Injected: 1", ""},
      {"http://", ""},
  };
  for (const ServerCase& c : cases) {
    if (c.value) {
      setenv(SCORE_SERVER_VARIABLE, c.value, 1);
    } else {
      unsetenv(SCORE_SERVER_VARIABLE);
    }
    ::testing::internal::CaptureStderr();
    const std::string address = zo_game_ReadScoreServer().ToUtf8();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(address, c.address) << (c.value ? c.value : "(unset)");
    if (address.empty()) {
      // rfind at position 0 returning 0 means the message starts with the variable's name.
      EXPECT_EQ(said.rfind("LANTERN_SCORE_SERVER ", 0), 0u) << said;
      // The only newline must be the last character, so the message is a single line.
      EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
      EXPECT_NE(said.find("online scores are off"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
  unsetenv(SCORE_SERVER_VARIABLE);

  // With no address, SendScores creates no request and leaves sending allowed.
  zo_game_ScoreServer = String();
  game->p_SendScores(0);
  EXPECT_EQ(game->m_request, nullptr);
  EXPECT_EQ(zo_kesh_KESH_CanSend, 1);
}

}  // namespace
