// Test support for the profile and the screens: a windowless host that also
// keeps the persisted state and reports a date the test chooses, one update
// driven through the framework, and the text a screen drew read back from
// the drawing list.
#pragma once

#include <string>
#include <vector>

#include "tests/kesh/core_fixture.h"

namespace keshtest {

class ProfileHost : public ClockHost {
 public:
  int date[7] = {2014, 3, 7, 9, 5, 3, 0};
  String state;
  int saves = 0;

  void GetDate(Array<int> out) override {
    for (int i = 0; i < 7 && i < out.Length(); ++i) out[i] = date[i];
  }
  int SaveState(String s) override {
    state = s;
    ++saves;
    return 0;
  }
  String LoadState() override { return state; }
};

// Letter keys the tests press besides those of host/input.h (Z is button 1).
constexpr int KEY_X = KeyOfLetter('X');  // button 2
constexpr int KEY_C = KeyOfLetter('C');  // button 3

class ProfileTest : public CoreTest {
 protected:
  static ProfileHost* profileHost;

  static void SetUpTestSuite();
  void SetUp() override;

  // One update: the framework's bookkeeping, then the screen, then the end of
  // the update. Returns the index of the first record the screen made.
  template <class Screen>
  int Update(Screen screen) {
    zo_kesh_Sprtup = 0;
    zo_kesh_ResetDraw();
    zo_kesh_UpdateWorld();
    const int from = zo_kesh_Sprtup;
    screen();
    EndUpdate();
    return from;
  }
  // Presses a key for one update of the screen and releases it afterwards.
  template <class Screen>
  void Tap(int key, Screen screen) {
    Press(key);
    Update(screen);
    Release(key);
    Update(screen);
  }

  // The font glyphs recorded since `from` whose y is `y`, as text.
  static std::string TextAt(int from, float y);
  // Every glyph recorded since `from`, as text.
  static std::string AllText(int from);
  // The records of one image slot since `from`.
  static std::vector<Command> ImagesOf(int from, int slot);
};

}  // namespace keshtest
