// The HTTP response reader at its limits, without sockets (the bytes are fed
// as the worker would deliver them, tests/net/http_feed.h):
//   - a whole response with a body of HTTP_BODY_LIMIT_BYTES, read in
//     receive-buffer pieces and decoded when the request finishes, as valid
//     UTF-8 text and as bytes that are all invalid;
//   - the same body one byte too long, which fails the request;
//   - a head of HTTP_HEAD_LINES_MAX short lines, the most a head may have.
// Each figure is the whole reading; the game sees it spread over the pumps
// the receives complete in, and the decoding in the last one.
//   build/bench/net_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <string>

#include "net/net.h"
#include "runtime/runtime.h"
#include "tests/net/http_feed.h"
#include "tests/support/start_runtime.h"

namespace {

c_Socket* Connection() {
  static c_Socket* connection = [] {
    StartRuntime([] {
      zoInit_runtime();
      zoInit_net();
    });
    return (new c_Socket)->m_new2(new ZoSocket(), PROTO_STREAM, 0);
  }();
  return connection;
}

std::string Head() { return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"; }

// A body of `bytes` bytes: "é" and ASCII, or bytes that never start UTF-8.
std::string Body(size_t bytes, bool valid) {
  std::string body;
  while (body.size() + 3 <= bytes) body += valid ? "\xC3\xA9x" : "\xFF\xFF\xFF";
  return body + std::string(bytes - body.size(), 'x');
}

void Read(benchmark::State& state, const std::string& response, int wantStatus) {
  c_Socket* connection = Connection();
  int runs = 0;
  for (auto _ : state) {
    FeedRecorder* recorder = new FeedRecorder();
    c_HttpRequest* request = OpenFedRequest(connection, recorder);
    FeedResponse(request, recorder, reinterpret_cast<const unsigned char*>(response.data()), response.size(),
                 [] { return size_t(HTTP_READ_BUFFER_BYTES); });
    if (request->m_status != wantStatus) state.SkipWithError("unexpected status");
    benchmark::DoNotOptimize(request->p_ResponseText().Length());
    if (++runs % 64 == 0) gc_collect_all();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(response.size()));
}

void BM_BodyAtTheLimitValidText(benchmark::State& state) {
  Read(state, Head() + Body(HTTP_BODY_LIMIT_BYTES, true), 200);
}
BENCHMARK(BM_BodyAtTheLimitValidText)->Unit(benchmark::kMicrosecond);

void BM_BodyAtTheLimitInvalidBytes(benchmark::State& state) {
  Read(state, Head() + Body(HTTP_BODY_LIMIT_BYTES, false), 200);
}
BENCHMARK(BM_BodyAtTheLimitInvalidBytes)->Unit(benchmark::kMicrosecond);

void BM_BodyPastTheLimit(benchmark::State& state) { Read(state, Head() + Body(HTTP_BODY_LIMIT_BYTES + 1, true), -1); }
BENCHMARK(BM_BodyPastTheLimit)->Unit(benchmark::kMicrosecond);

void BM_MostHeaderLines(benchmark::State& state) {
  std::string head = "HTTP/1.0 200 OK\r\n";
  for (int i = 1; i < HTTP_HEAD_LINES_MAX; ++i) head += "X-Padding: 0123456789\r\n";
  Read(state, head + "\r\nOnlineScores{", 200);
}
BENCHMARK(BM_MostHeaderLines)->Unit(benchmark::kMicrosecond);

}  // namespace
