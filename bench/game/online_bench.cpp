// The online reply reader with the largest reply the HTTP client keeps
// (HTTP_BODY_LIMIT_BYTES of UTF-8), as c_MyGame::p_OnHttpRequestComplete
// runs it inside one event pump:
//   - a valid reply whose first name takes up the rest of the bytes;
//   - a reply of nothing but separators (one part per byte);
//   - a valid reply with every name and score as long as the bytes allow.
//   build/bench/game_online_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <string>

#include "game/application.h"
#include "game/program.h"
#include "host/glfw_game.h"
#include "net/net.h"
#include "runtime/runtime.h"
#include "tests/support/start_runtime.h"

namespace {

class QuietHost : public ZoGame {};

c_MyGame* Game() {
  static c_MyGame* game = [] {
    StartRuntime([] {
      new QuietHost;
      zoInit();
    });
    return new c_MyGame;
  }();
  return game;
}

// The 15 places of a reply, each name and score `partBytes` long.
std::string Reply(size_t partBytes) {
  std::string reply = "OnlineScores{";
  for (int j = 0; j < 3; ++j) {
    reply += "block{";
    for (int e = 0; e < 5; ++e) {
      reply += std::string(partBytes, 'N') + "{" + std::string(partBytes, '9') + "{x{y{";
    }
    reply += "z{";
  }
  return reply;
}

std::string ToLimit(std::string reply) {
  reply.resize(HTTP_BODY_LIMIT_BYTES, 'x');
  return reply;
}

void ReadReply(benchmark::State& state, const std::string& bytes) {
  c_MyGame* game = Game();
  c_HttpRequest* request = (new c_HttpRequest)->m_new();
  gc_assign(game->m_request, request);
  request->m_responseText =
      String::FromUtf8Replacing(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  for (auto _ : state) game->p_OnHttpRequestComplete(request);
  if (zo_kesh_KESH_OnlineBoard != 1) state.SkipWithError("reply not read");
}

void BM_OneLongName(benchmark::State& state) { ReadReply(state, ToLimit("OnlineScores{block{")); }
BENCHMARK(BM_OneLongName)->Unit(benchmark::kMicrosecond);

void BM_OnlySeparators(benchmark::State& state) {
  ReadReply(state, "OnlineScores" + std::string(HTTP_BODY_LIMIT_BYTES - 12, '{'));
}
BENCHMARK(BM_OnlySeparators)->Unit(benchmark::kMicrosecond);

void BM_LongestParts(benchmark::State& state) { ReadReply(state, ToLimit(Reply(HTTP_BODY_LIMIT_BYTES / 64))); }
BENCHMARK(BM_LongestParts)->Unit(benchmark::kMicrosecond);

}  // namespace
