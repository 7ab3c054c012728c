#include "tests/kesh/profile_fixture.h"

#include <cmath>

#include "tests/support/start_runtime.h"

namespace keshtest {

ProfileHost* ProfileTest::profileHost = nullptr;

void ProfileTest::SetUpTestSuite() {
  if (profileHost) return;
  StartRuntime();
  profileHost = new ProfileHost;
  host = profileHost;
  ZoGame::_game = profileHost;
  zo_app__game = profileHost;
}

void ProfileTest::SetUp() {
  CoreTest::SetUp();
  profileHost->state = String();
  profileHost->saves = 0;
  const int date[7] = {2014, 3, 7, 9, 5, 3, 0};
  for (int i = 0; i < 7; ++i) profileHost->date[i] = date[i];
  // The virtual screen of an 800 x 450 landscape window, kept by the updates
  // while the host has no device size (a test that wants a window's own
  // screen gives one with Device).
  host->width = host->height = 0;
  zo_app_ValidateDeviceWindow(false);
  zo_kesh_jscrw = 800;
  zo_kesh_jscrh = 450;
  zo_kesh_KESH_Scale = 1;
  zo_kesh_KESH_GameNum = 523;
  UseFont(KESH_IMG_FONT);
}

std::string ProfileTest::TextAt(int from, float y) {
  std::string out;
  for (const Command& c : RecordsFrom(from)) {
    if (c.code == KESH_CMD_IMAGE && c.slot == KESH_IMG_FONT && std::fabs(c.y - y) < 0.01f) {
      out.push_back(static_cast<char>(c.frame + 32));
    }
  }
  return out;
}

std::string ProfileTest::AllText(int from) {
  std::string out;
  for (const Command& c : RecordsFrom(from)) {
    if (c.code == KESH_CMD_IMAGE && c.slot == KESH_IMG_FONT) out.push_back(static_cast<char>(c.frame + 32));
  }
  return out;
}

std::vector<Command> ProfileTest::ImagesOf(int from, int slot) {
  std::vector<Command> out;
  for (const Command& c : RecordsFrom(from)) {
    if (c.code == KESH_CMD_IMAGE && c.slot == slot) out.push_back(c);
  }
  return out;
}

}  // namespace keshtest
