// Data buffers (bytes, clipping, string encodings), addresses and the
// blocking socket calls on 127.0.0.1, all on the test's own thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/glfw_game.h"
#include "net/async.h"
#include "net/data_buffer.h"
#include "net/script_socket.h"
#include "net/socket.h"
#include "runtime/runtime.h"

namespace {

class DataBufferTest : public ::testing::Test {
 protected:
  // Runtime and net set-up run again before every test.
  void SetUp() override {
    zoInit_runtime();
    zoInit_net();
  }
  // The buffer is exactly as long as the list, and each int is narrowed to its low eight bits, so
  // 0x1FF is stored as 0xFF.
  static c_DataBuffer* Buffer(std::vector<int> bytes) {
    c_DataBuffer* buf = (new c_DataBuffer)->m_new(int(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) buf->data[i] = static_cast<unsigned char>(bytes[i]);
    return buf;
  }
  // data holds unsigned char, so the ints returned here are in the range 0..255. Units copies the
  // string's UTF-16 code units unchanged.
  static std::vector<int> Bytes(c_DataBuffer* buf) { return std::vector<int>(buf->data, buf->data + buf->length); }
  static std::u16string Units(const String& s) { return std::u16string(s.Data(), s.Length()); }
};

TEST_F(DataBufferTest, PokeStringWritesWhatFitsAndReturnsTheFullLength) {
  // In UTF-8, é takes 2 bytes, € takes 3 and A takes 1, which makes the 6 that p_PokeString
  // returns.
  const String text(u"\u00e9\u20acA");
  c_DataBuffer* big = Buffer(std::vector<int>(10, 0));
  EXPECT_EQ(big->p_PokeString(0, text, String("utf8")), 6);
  EXPECT_EQ(Bytes(big), (std::vector<int>{0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x41, 0, 0, 0, 0}));

  c_DataBuffer* small = Buffer({0, 0, 0, 0});
  // Only the first four bytes fit, so the € is cut after its second byte. The return is still the
  // full encoded length, 6.
  EXPECT_EQ(small->p_PokeString(0, text, String("utf8")), 6);
  EXPECT_EQ(Bytes(small), (std::vector<int>{0xC3, 0xA9, 0xE2, 0x82}));

  // In ascii each unit keeps its low eight bits: € (0x20AC) becomes 0xAC and B becomes 0x42,
  // written at offsets 2 and 3.
  EXPECT_EQ(small->p_PokeString(2, String(u"\u20acB"), String("ascii")), 2);
  EXPECT_EQ(Bytes(small), (std::vector<int>{0xC3, 0xA9, 0xAC, 0x42}));
  // Outside the buffer nothing is written, and the length is still told.
  EXPECT_EQ(small->p_PokeString(5, String("xy"), String("ascii")), 2);
  EXPECT_EQ(small->p_PokeString(-1, String("xy"), String("utf8")), 2);
  EXPECT_EQ(Bytes(small), (std::vector<int>{0xC3, 0xA9, 0xAC, 0x42}));
}

struct DecodeCase {
  std::vector<int> bytes;
  const char* encoding;
  std::u16string expected;
};

TEST_F(DataBufferTest, PeekStringDecodesOrFallsBackToOneCharacterPerByte) {
  // Valid UTF-8 decodes normally. In every broken case each byte becomes the character of the same
  // value. The four-byte lead is also taken byte by byte, because a four-byte character is not
  // decoded.
  const std::vector<DecodeCase> cases = {
      {{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, "utf8", u"A\u00e9\u20ac"},
      {{0x41, 0xC3, 0x42}, "utf8", u"A\u00c3B"},                        // no continuation byte
      {{0x41, 0xE2, 0x82}, "utf8", u"A\u00e2\u0082"},                   // cut off at the end
      {{0x80, 0x41}, "utf8", u"\u0080A"},                               // stray continuation
      {{0xF0, 0x9F, 0x98, 0x80}, "utf8", u"\u00f0\u009f\u0098\u0080"},  // four-byte lead
      {{0xE9, 0x41}, "ascii", u"\u00e9A"},
      {{}, "utf8", u""},
  };
  for (const DecodeCase& c : cases) {
    c_DataBuffer* buf = Buffer(c.bytes);
    EXPECT_EQ(Units(buf->p_PeekString(0, buf->length, String(c.encoding))), c.expected);
  }
  c_DataBuffer* buf = Buffer({0x61, 0x62, 0x63});
  // The count is clipped to the end of the buffer. A start past the end, or before the start,
  // gives an empty string.
  EXPECT_EQ(Units(buf->p_PeekString(1, 100, String("ascii"))), u"bc");
  EXPECT_EQ(Units(buf->p_PeekString2(2, String("utf8"))), u"c");
  EXPECT_EQ(Units(buf->p_PeekString(4, 1, String("utf8"))), u"");
  EXPECT_EQ(Units(buf->p_PeekString(-2, 2, String("utf8"))), u"");
}

TEST_F(DataBufferTest, BytesArePokedLowEightBitsAndPeekedSignExtended) {
  c_DataBuffer* buf = Buffer({0, 0, 0, 0});
  Array<int> in(3);
  in[0] = 0x1FF;
  in[1] = -2;
  in[2] = 65;
  // Poking keeps the low eight bits: 0x1FF becomes 0xFF and -2 becomes 0xFE. Peeking sign-extends,
  // so 0xFF reads back as -1.
  buf->p_PokeBytes(1, in, 0, 3);
  EXPECT_EQ(Bytes(buf), (std::vector<int>{0, 0xFF, 0xFE, 65}));

  Array<int> out(4);
  buf->p_PeekBytes(0, out, 0, 4);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{0, -1, -2, 65}));

  // Asking for 10 bytes from address 2 of a 4-byte buffer returns only the 2 that exist.
  Array<int> clipped = buf->p_PeekBytes2(2, 10);
  EXPECT_EQ(std::vector<int>(clipped.begin(), clipped.end()), (std::vector<int>{-2, 65}));
}

TEST_F(DataBufferTest, ByteCopiesAreClippedToBufferAndArray) {
  struct Case {
    int address, offset, count;
    std::vector<int> bufferAfter;
  };
  // The count is cut by whichever ends first. With address 2 the buffer has room for 2, so 7 and 8
  // land there. With offset 2 the array has 1 element left, so only 9 is written, at address 0.
  const std::vector<Case> cases = {
      {2, 0, 5, {0, 0, 7, 8}},   // clipped by the buffer's end
      {0, 2, 5, {9, 0, 0, 0}},   // clipped by the array's end
      {0, 0, 0, {0, 0, 0, 0}},   // nothing
      {0, 0, -3, {0, 0, 0, 0}},  // nothing
      {5, 0, 2, {0, 0, 0, 0}},   // address past the end
      {-1, 0, 2, {0, 0, 0, 0}},  // address before the start
      {0, 4, 2, {0, 0, 0, 0}},   // offset past the array
      {0, -1, 2, {0, 0, 0, 0}},  // offset before the array
  };
  for (const Case& c : cases) {
    c_DataBuffer* buf = Buffer({0, 0, 0, 0});
    Array<int> in(3);
    in[0] = 7;
    in[1] = 8;
    in[2] = 9;
    buf->p_PokeBytes(c.address, in, c.offset, c.count);
    EXPECT_EQ(Bytes(buf), c.bufferAfter) << c.address << " " << c.offset << " " << c.count;
    Array<int> out(3);
    // This call has no expectation; it only has to stay inside both the buffer and the array for
    // the same arguments.
    buf->p_PeekBytes(c.address, out, c.offset, c.count);  // must stay inside both
  }
}

TEST_F(DataBufferTest, CopyBytesHandlesOverlapAndClipsToTheDestination) {
  c_DataBuffer* buf = Buffer({1, 2, 3, 4, 5, 6});
  // Bytes 0..3 of the source go to 1..4 of the same buffer. The overlapping copy gives
  // 1,1,2,3,4,6, not a smeared run of 1s.
  buf->p_CopyBytes(0, buf, 1, 4);
  EXPECT_EQ(Bytes(buf), (std::vector<int>{1, 1, 2, 3, 4, 6}));
  // Bytes 2..5 (2,3,4,6) are copied down to 0..3.
  buf->p_CopyBytes(2, buf, 0, 4);
  EXPECT_EQ(Bytes(buf), (std::vector<int>{2, 3, 4, 6, 4, 6}));

  c_DataBuffer* dst = Buffer({0, 0, 0});
  // Only 2 of the 6 bytes fit from destination address 1, so source bytes 2 and 3 land there.
  buf->p_CopyBytes(0, dst, 1, 6);
  EXPECT_EQ(Bytes(dst), (std::vector<int>{0, 2, 3}));
  // A destination address past the end, or a source address past the end, copies nothing.
  buf->p_CopyBytes(0, dst, 4, 1);
  buf->p_CopyBytes(7, dst, 0, 1);
  EXPECT_EQ(Bytes(dst), (std::vector<int>{0, 2, 3}));
}

TEST_F(DataBufferTest, DiscardFreesAndAllowsANewAllocation) {
  c_DataBuffer* buf = (new c_DataBuffer)->m_new(8);
  // _New is refused while the buffer holds data. Discard clears both the data pointer and the
  // length, after which m_new can allocate again.
  EXPECT_FALSE(buf->_New(4));
  buf->Discard();
  EXPECT_EQ(buf->data, nullptr);
  EXPECT_EQ(buf->length, 0);
  buf->m_new(3);
  EXPECT_EQ(buf->length, 3);
}

TEST_F(DataBufferTest, MisuseRaisesRuntimeErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  c_DataBuffer* buf = (new c_DataBuffer)->m_new(4);
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        buf->p_PokeString(0, String("x"), String("latin1"));
      },
      ::testing::ExitedWithCode(255), "Velk Runtime Error : Invalid string encoding:latin1");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        buf->p_PeekString(0, 1, String("UTF8"));
      },
      ::testing::ExitedWithCode(255), "Invalid string encoding:UTF8");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        buf->m_new(4);
      },
      ::testing::ExitedWithCode(255), "Velk Runtime Error : Allocate DataBuffer failed");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        (new c_Socket)->m_new(String("udp"));
      },
      ::testing::ExitedWithCode(255), "Velk Runtime Error : Illegal socket protocol");
}

TEST_F(DataBufferTest, LoadReadsAWholeFileThroughTheHost) {
  // The host object exists for the whole test, so the file loads below have a host to read
  // through.
  ZoGame host;
  char path[] = "/tmp/ll-net-load-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "file bytes", 10), 10);
  ::close(fd);

  c_DataBuffer* buf = (new c_DataBuffer)->m_new2();
  EXPECT_TRUE(buf->_Load(String(path)));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf->data), size_t(buf->length)), "file bytes");
  // A buffer that already holds data refuses to load again.
  EXPECT_FALSE(buf->_Load(String(path)));  // already holds data

  c_Thread* thread = (new c_Thread)->m_new();
  c_DataBuffer* async = (new c_DataBuffer)->m_new2();
  // After an asynchronous load, the thread's result is the buffer itself, and the buffer holds the
  // whole 10-byte file.
  EXPECT_TRUE(async->_LoadAsync(String(path), thread));
  EXPECT_EQ(thread->Result(), async);
  EXPECT_EQ(async->length, 10);

  EXPECT_FALSE((new c_DataBuffer)->m_new2()->_Load(String("/tmp/ll-net-no-such-file")));
  ::unlink(path);
}

// --- Addresses and blocking sockets --------------------------------------------------------------
TEST_F(DataBufferTest, AddressValidatesToItsTextForm) {
  ZoSocketAddress* address = new ZoSocketAddress();
  // Set alone does not make the address valid. Validate fills in its host text and port.
  address->Set(String("10.0.0.7"), 8080);
  EXPECT_FALSE(address->valid);
  address->Validate();
  EXPECT_TRUE(address->valid);
  EXPECT_EQ(address->host.ToUtf8(), "10.0.0.7");
  EXPECT_EQ(address->port, 8080);

  ZoSocketAddress* copy = new ZoSocketAddress();
  // Copying from a validated address still leaves the copy not valid until it is validated itself.
  copy->Set(address);
  EXPECT_FALSE(copy->valid);
  copy->Validate();
  EXPECT_EQ(copy->host.ToUtf8(), "10.0.0.7");

  // No lookup for an empty or overlong name: the address stays 0.
  sockaddr_in raw;
  // An empty name, or one longer than HOST_NAME_MAX_LENGTH, fails without a lookup. The address
  // stays 0, but the port is still stored.
  EXPECT_FALSE(setsockaddr(&raw, String(""), 1));
  EXPECT_FALSE(setsockaddr(&raw, String(std::string(HOST_NAME_MAX_LENGTH + 1, 'a').c_str()), 1));
  EXPECT_EQ(raw.sin_addr.s_addr, 0u);
  EXPECT_EQ(ntohs(raw.sin_port), 1);
  // The port is kept to 16 bits: 0x12345 becomes 0x2345.
  EXPECT_TRUE(setsockaddr(&raw, String("127.0.0.1"), 0x12345));
  EXPECT_EQ(ntohs(raw.sin_port), 0x2345);
}

TEST_F(DataBufferTest, StreamSocketsConnectAcceptSendAndReceiveOnLoopback) {
  ZoSocket* server = new ZoSocket();
  ASSERT_EQ(server->Open(PROTO_SERVER), 1);
  EXPECT_EQ(server->Open(PROTO_SERVER), 0);  // already open
  // Binding to port 0 lets the system choose a free port, which GetLocalAddress then reports for
  // the client to use.
  ASSERT_EQ(server->Bind(String("127.0.0.1"), 0), 1);
  ASSERT_EQ(server->Listen(1), 1);
  ZoSocketAddress* local = new ZoSocketAddress();
  server->GetLocalAddress(local);
  local->Validate();

  ZoSocket* client = new ZoSocket();
  ASSERT_EQ(client->Open(PROTO_STREAM), 1);
  ASSERT_EQ(client->Connect(String("127.0.0.1"), local->port), 1);
  ASSERT_EQ(server->Accept(), 1);
  ZoSocket* accepted = server->Accepted();
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(server->Accepted(), nullptr);  // one owner per accepted handle

  c_DataBuffer* buf = (new c_DataBuffer)->m_new(8);
  std::memcpy(buf->data, "pingpong", 8);
  EXPECT_EQ(client->Send(buf, 0, 4), 4);
  // 6 + 4 = 10 runs past the 8-byte buffer, so the send returns -1.
  EXPECT_EQ(client->Send(buf, 6, 4), -1);  // past the buffer's end
  // The 4 bytes received land at offsets 4..7 and replace "pong", giving "pingping".
  EXPECT_EQ(accepted->Receive(buf, 4, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf->data), 8), "pingping");

  ZoSocketAddress* peer = new ZoSocketAddress();
  accepted->GetRemoteAddress(peer);
  peer->Validate();
  EXPECT_EQ(peer->host.ToUtf8(), "127.0.0.1");

  client->Close();
  // Once the peer has closed, a receive returns 0. Closing a socket a second time returns a
  // negative value.
  EXPECT_EQ(accepted->Receive(buf, 0, 8), 0);
  EXPECT_LT(client->Close(), 0);
  accepted->Close();
  server->Close();
}

TEST_F(DataBufferTest, ConnectToANameWithoutAddressFailsInsteadOfReachingThisMachine) {
  ZoSocket* client = new ZoSocket();
  ASSERT_EQ(client->Open(PROTO_STREAM), 1);
  EXPECT_EQ(client->Connect(String(""), 80), 0);
  EXPECT_EQ(client->Connect(String("0.0.0.0"), 80), 0);
  client->Close();
}

TEST_F(DataBufferTest, DatagramsCarryTheSendersAddress) {
  ZoSocket* receiver = new ZoSocket();
  ASSERT_EQ(receiver->Open(PROTO_DATAGRAM), 1);
  ASSERT_EQ(receiver->Bind(String("127.0.0.1"), 0), 1);
  ZoSocketAddress* to = new ZoSocketAddress();
  receiver->GetLocalAddress(to);

  ZoSocket* sender = new ZoSocket();
  ASSERT_EQ(sender->Open(PROTO_DATAGRAM), 1);
  ASSERT_EQ(sender->Bind(String("127.0.0.1"), 0), 1);
  c_DataBuffer* buf = (new c_DataBuffer)->m_new(4);
  std::memcpy(buf->data, "udp!", 4);
  EXPECT_EQ(sender->SendTo(buf, 0, 4, to), 4);

  c_DataBuffer* in = (new c_DataBuffer)->m_new(16);
  ZoSocketAddress* from = new ZoSocketAddress();
  // valid is set first so that the test can show ReceiveFrom clearing it when it stores the
  // sender.
  from->valid = true;
  EXPECT_EQ(receiver->ReceiveFrom(in, 0, 16, from), 4);
  EXPECT_FALSE(from->valid);
  from->Validate();
  ZoSocketAddress* senderAddress = new ZoSocketAddress();
  sender->GetLocalAddress(senderAddress);
  senderAddress->Validate();
  EXPECT_EQ(from->host.ToUtf8(), "127.0.0.1");
  EXPECT_EQ(from->port, senderAddress->port);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in->data), 4), "udp!");
  sender->Close();
  receiver->Close();
}

TEST_F(DataBufferTest, OpenRefusesUnknownProtocols) {
  ZoSocket* s = new ZoSocket();
  // Protocols 0 and 4 are refused without creating a handle, so sock stays -1.
  EXPECT_EQ(s->Open(0), 0);
  EXPECT_EQ(s->Open(4), 0);
  EXPECT_EQ(s->sock.load(), -1);
}

}  // namespace
