// The frame sizes and counts the game and the framework load each image
// with, written down here apart from the generator's own layout so that the
// tests check the data against what the program asks for. "KESHLogo" is
// loaded twice: cut into tiles and whole as one frame.
#pragma once

#include <vector>

struct GameImageLoad {
    const char* path;  // relative to the data folder
    int fw, fh, count;
};

inline const std::vector<GameImageLoad>& gameImageLoads() {
    static const std::vector<GameImageLoad> loads = {
        {"523/gfx.png", 36, 36, 49},          {"523/bob.png", 36, 36, 49},
        {"523/mummy.png", 36, 36, 49},        {"523/floor.png", 36, 36, 49},
        {"523/menu.png", 1024, 1024, 4},      {"523/logo.png", 1024, 512, 1},
        {"common/part-shapefull.png", 32, 32, 16}, {"common/parts_shape.png", 32, 32, 16},
        {"common/parts_smoke.png", 32, 32, 16},    {"common/parts_cluster.png", 32, 32, 16},
        {"common/parts_stars.png", 32, 32, 16},    {"common/Buttons.png", 64, 64, 16},
        {"common/options.png", 68, 68, 49},   {"common/scoreboard.png", 256, 256, 1},
        {"common/icons.png", 128, 128, 16},   {"common/circle.png", 256, 256, 4},
        {"common/KESHLogo.png", 32, 32, 1024}, {"common/KESHLogo.png", 1024, 1024, 1},
        {"common/bandwidth.png", 64, 64, 128},
    };
    return loads;
}
