// Fuzz target for the online score reply reader: any body a score server
// sends, decoded as the HTTP client decodes it, may fill only the online
// entries of the game's difficulties, and only with names of at most
// PROFILE_NAME_LENGTH characters without control characters and with scores
// from 0 to ONLINE_SCORE_MAX. Built only with clang and -DLL_FUZZ=ON (see
// this folder's CMakeLists.txt).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/application.h"
#include "game/online_scores.h"
#include "game/program.h"
#include "host/glfw_game.h"
#include "kesh/kesh.h"
#include "net/net.h"
#include "runtime/runtime.h"
#include "tests/game/unserved_score_server.h"
#include "tests/support/start_runtime.h"

namespace {

constexpr int LEVELS = 3;
constexpr int UNTOUCHED_SCORE = -7;
constexpr int RUNS_PER_COLLECTION = 256;

class FuzzHost : public ZoGame {};

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "reply reader invariant broken: %s\n", what);
  std::abort();
}

bool IsControl(int c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// True for the entries a reply may fill: place e of difficulty j.
bool IsOnlineEntry(int i) {
  const int j = i / SCORE_STRIDE;
  const int e = i % SCORE_STRIDE;
  return j >= 1 && j <= LEVELS && e < 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseUnservedScoreServer();
  StartRuntime([] {
    new FuzzHost;
    zoInit();
  });
  zo_kesh_KESH_Levels = LEVELS;
  const int entries = (LEVELS + 2) * SCORE_STRIDE;
  for (int i = 0; i < entries; ++i) {
    zo_kesh_KESH_OnScore[i] = UNTOUCHED_SCORE;
    zo_kesh_KESH_OnName[i] = String("?");
  }
  zo_kesh_KESH_CanSend = 0;

  c_MyGame* game = new c_MyGame;
  c_HttpRequest* request = (new c_HttpRequest)->m_new();
  request->m_responseText = String::FromUtf8Replacing(data, size);
  game->p_OnHttpRequestComplete(request);

  Require(zo_kesh_KESH_CanSend == 1, "a reply allows the next report");
  for (int i = 0; i < entries; ++i) {
    const int score = zo_kesh_KESH_OnScore[i];
    const String name = zo_kesh_KESH_OnName[i];
    if (score == UNTOUCHED_SCORE) {
      Require(name == String("?"), "a score and its name are filled together");
      continue;
    }
    Require(IsOnlineEntry(i), "only the difficulties' five places are filled");
    Require(score >= 0 && score <= ONLINE_SCORE_MAX, "a score in range");
    Require(name.Length() <= PROFILE_NAME_LENGTH, "a name the panel can show");
    for (int c = 0; c < name.Length(); ++c) Require(!IsControl(name[c]), "no control character");
  }
  static int runs = 0;
  if (++runs % RUNS_PER_COLLECTION == 0) gc_collect_all();
  return 0;
}
