// Fuzz target: arbitrary response bytes, delivered in arbitrary pieces, to the
// HTTP client's response reader. The first input byte chooses the pieces and
// the body limit. Whatever arrives, the request must finish exactly once,
// stay inside its buffers (AddressSanitizer watches), keep its counts
// consistent and keep no more than its limits.
#include <cstdint>
#include <cstdlib>
#include <random>

#include "http_feed.h"
#include "runtime/runtime.h"

namespace {

constexpr size_t SMALL_PIECE = 8;
constexpr int SMALL_BODY_LIMIT = 16;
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
  // Choices with the second bit set keep small bodies only.
  if (choice & 2) request->p_SetBodyLimit(SMALL_BODY_LIMIT);
  FeedResponse(request, recorder, data + 1, size - 1, [&] { return size_t(1 + random() % largest); });

  if (recorder->calls != 1) std::abort();
  if (request->m_status != -1 && !request->m_response) std::abort();
  if (!request->m_response && !request->p_ResponseText().IsEmpty()) std::abort();
  if (request->m_received < 0 || size_t(request->m_received) > size) std::abort();
  // Past its limit a body is dropped, and no more is read than one receive.
  if (request->m_received > request->m_bodyLimit &&
      (request->m_response || request->m_received > request->m_bodyLimit + HTTP_READ_BUFFER_BYTES)) {
    std::abort();
  }
  if (request->m_header->p_Length2() > HTTP_HEAD_LINES_MAX) std::abort();
  static int runs = 0;
  if (++runs % RUNS_PER_COLLECTION == 0) gc_collect_all();
  return 0;
}
