// Fuzz target for the profile loader: any state file must load into a valid
// profile, and saving that profile and loading it again must give it back
// unchanged. Built only with clang and -DLL_FUZZ=ON (see screens_tests.cmake).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "kesh/kesh.h"
#include "runtime/runtime.h"
#include "tests/support/start_runtime.h"

namespace {

class FuzzHost : public ZoGame {
 public:
  int Millisecs() override { return 123456; }
  void GetDate(Array<int> date) override {
    const int now[7] = {2014, 3, 7, 9, 5, 3, 0};
    for (int i = 0; i < 7 && i < date.Length(); ++i) date[i] = now[i];
  }
};

constexpr int GAME_NUMBER = 523;

bool Start() {
  StartRuntime([] {
    zo_app__game = new FuzzHost;
    zoInit_runtime();
    zoInit_kesh();
    zo_kesh_KESH_GameNum = GAME_NUMBER;
  });
  return true;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "profile invariant broken: %s\n", what);
  std::abort();
}

struct Snapshot {
  std::vector<int> settings, name, scores;
  int idA = 0, idB = 0;

  static Snapshot Take() {
    Snapshot s;
    s.settings.assign(zo_kesh_KESH_Set.begin(), zo_kesh_KESH_Set.begin() + PROFILE_SAVED_SETTINGS);
    s.name.assign(zo_kesh_KESH_Username.begin(), zo_kesh_KESH_Username.end());
    s.scores.assign(zo_kesh_KESH_Score.begin(), zo_kesh_KESH_Score.end());
    s.idA = zo_kesh_KESH_UserIDA;
    s.idB = zo_kesh_KESH_UserIDB;
    return s;
  }
  bool operator==(const Snapshot& o) const {
    return settings == o.settings && name == o.name && scores == o.scores && idA == o.idA && idB == o.idB;
  }
};

// Every load starts from the state of a fresh program (cleared in place:
// allocating the tables anew every run would slow the fuzzer down).
void Reset() {
  for (int& v : zo_kesh_KESH_Username) v = 0;
  for (int& v : zo_kesh_KESH_Score) v = 0;
  zo_kesh_KESH_UserIDA = 0;
  zo_kesh_KESH_UserIDB = 0;
  for (int& v : zo_kesh_KESH_Set) v = 0;
  zo_kesh_KESH_DebugMode = 0;
  zo_kesh_KESH_ScreenshotMode = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  (void)started;
  Reset();
  zo_kesh_ReadProfile(String::FromBytes(data, size));
  Require(zo_kesh_KESH_UserIDA != 0, "an identity");
  Require(zo_kesh_MyUserID().Length() == 17, "a 17-digit id");
  Require(zo_kesh_MyName().Length() == PROFILE_NAME_LENGTH, "a 13-character name");
  Require(zo_kesh_KESH_Set[SET_SCREENSHOT_MODE] == 0 && zo_kesh_KESH_ScreenshotMode == 0, "screenshot mode off");
  Require(zo_kesh_KESH_Set[SET_OVERSCAN] <= 0, "no overscan");

  const Snapshot loaded = Snapshot::Take();
  const String record = zo_kesh_ProfileRecord();
  Reset();
  zo_kesh_ReadProfile(record);
  const Snapshot again = Snapshot::Take();
  // Saving writes setting 6 as the game's number; the rest must come back as is.
  Snapshot expected = loaded;
  expected.settings[6] = GAME_NUMBER;
  Require(again == expected, "a saved profile loads back unchanged");
  static int runs = 0;
  if (++runs % 64 == 0) gc_collect_all();
  return 0;
}
