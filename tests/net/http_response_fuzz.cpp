// Fuzz target: arbitrary response bytes, delivered in arbitrary pieces, to the
// HTTP client's response reader. The first input byte chooses the pieces.
// Whatever arrives, the request must finish exactly once, stay inside its
// buffers (AddressSanitizer watches) and keep its counts consistent.
#include <cstdint>
#include <cstdlib>
#include <random>

#include "http_feed.h"
#include "runtime/runtime.h"

namespace {

constexpr size_t SMALL_PIECE = 8;
// The buffers' bytes are not counted by the collector: collect often enough
// to keep the fuzzer's memory small.
constexpr int RUNS_PER_COLLECTION = 256;

c_Socket* SharedConnection() {
  static c_Socket* connection = [] {
    zoInit_runtime();
    zoInit_net();
    // Never connected: the request's own receives are refused, the fuzzer
    // plays the worker.
    return (new c_Socket)->m_new2(new ZoSocket(), PROTO_STREAM, 0);
  }();
  return connection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  c_Socket* connection = SharedConnection();
  const uint8_t choice = data[0];
  std::minstd_rand random(choice);
  // Odd choices: pieces of up to 8 bytes; even: up to a whole buffer.
  const size_t largest = (choice & 1) ? SMALL_PIECE : size_t(HTTP_READ_BUFFER_BYTES);

  FeedRecorder* recorder = new FeedRecorder();
  c_HttpRequest* request = OpenFedRequest(connection, recorder);
  FeedResponse(request, recorder, data + 1, size - 1,
               [&] { return size_t(1 + random() % largest); });

  if (recorder->calls != 1) std::abort();
  if (request->m_status != -1 && !request->m_response) std::abort();
  if (!request->m_response && (request->m_received != 0 || !request->p_ResponseText().IsEmpty())) {
    std::abort();
  }
  if (request->m_received < 0 || size_t(request->m_received) > size) std::abort();
  static int runs = 0;
  if (++runs % RUNS_PER_COLLECTION == 0) gc_collect_all();
  return 0;
}
