#include "datagen/layout.h"

#include <cstdio>

namespace datagen {

const std::vector<ImageFile>& imageFiles() {
    static const std::vector<ImageFile> files = {
        {"523/gfx.png", kBoardFrame, kBoardFrame, kBoardFrames, kBoardColumns},
        {"523/bob.png", kBoardFrame, kBoardFrame, kBoardFrames, kBoardColumns},
        {"523/mummy.png", kBoardFrame, kBoardFrame, kBoardFrames, kBoardColumns},
        {"523/floor.png", kBoardFrame, kBoardFrame, kBoardFrames, kBoardColumns},
        {"523/menu.png", 1024, 1024, 4, 2},
        {"523/logo.png", 1024, 512, 1, 1},
        {"common/part-shapefull.png", 32, 32, 16, 4},
        {"common/parts_shape.png", 32, 32, 16, 4},
        {"common/parts_smoke.png", 32, 32, 16, 4},
        {"common/parts_cluster.png", 32, 32, 16, 4},
        {"common/parts_stars.png", 32, 32, 16, 4},
        {"common/Buttons.png", 64, 64, 16, 4},
        {"common/options.png", 68, 68, 49, 7},
        {"common/scoreboard.png", 256, 256, 1, 1},
        {"common/icons.png", 128, 128, 16, 4},
        {"common/circle.png", 256, 256, 4, 2},
        // The maker's logo is cut into 32 x 32 tiles for the loading
        // animation and also drawn whole as one 1024 x 1024 frame.
        {"common/KESHLogo.png", 32, 32, 1024, 32},
        {"common/bandwidth.png", kGlyphCell, kGlyphCell, kGlyphCells, kGlyphColumns},
        {"pavo_font.png", kDefaultFontCellW, kDefaultFontH, kDefaultFontCells, kDefaultFontCells},
    };
    return files;
}

const std::vector<int>& effectNumbers() {
    static const std::vector<int> numbers = {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 95, 96, 98, 99};
    return numbers;
}

std::string effectFile(int number) {
    // The game's own effects lie in its folder, the maker's shared ones
    // (70 and above) in the common folder.
    constexpr int kFirstShared = 70;
    char name[32];
    if (number < kFirstShared)
        std::snprintf(name, sizeof name, "523/sfx/%03d.wav", number);
    else
        std::snprintf(name, sizeof name, "common/%03d.wav", number);
    return name;
}

const char* tuneFile() { return "523/sfx/Temple.ogg"; }

int fontAdvance(int code) {
    if (code < 32 || code >= 127) return 0;
    switch (code) {
    case ' ': return 24;
    case '!': case '\'': case ',': case '.': case ':': case ';': case '`': case 'l': case '|': return 9;
    case '"': return 17;
    case '(': case ')': case '[': case ']': return 15;
    case '*': return 23;
    case 'i': return 11;
    case 'j': case '{': case '}': return 18;
    default: return 22;
    }
}

int cellAdvance(int cell) {
    if (cell >= kButtonGlyphFirst && cell <= kButtonGlyphLast) return kButtonGlyphAdvance;
    return fontAdvance(32 + cell);
}

}  // namespace datagen
