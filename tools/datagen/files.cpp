#include "datagen/files.h"

#include <cstdio>
#include <filesystem>
#include <functional>

#include "datagen/canvas.h"
#include "datagen/effects.h"
#include "datagen/fonts.h"
#include "datagen/layout.h"
#include "datagen/screens.h"
#include "datagen/sprites.h"
#include "datagen/synth.h"
#include "datagen/typeface.h"
#include "stb_image.h"

namespace datagen {

namespace {

constexpr float kTuneQuality = 0.3f;

struct ImageMaker {
    const char* path;
    std::function<Canvas(const Typeface&)> make;
};

const std::vector<ImageMaker>& imageMakers() {
    static const std::vector<ImageMaker> makers = {
        {"523/gfx.png", [](const Typeface&) { return makeGfx(); }},
        {"523/bob.png", [](const Typeface&) { return makeHero(); }},
        {"523/mummy.png", [](const Typeface&) { return makeMummy(); }},
        {"523/floor.png", [](const Typeface&) { return makeFloor(); }},
        {"523/menu.png", makeMenuPanels},
        {"523/logo.png", makeGameLogo},
        {"common/part-shapefull.png", [](const Typeface&) { return makeParticles(ParticleSheet::FilledShapes); }},
        {"common/parts_shape.png", [](const Typeface&) { return makeParticles(ParticleSheet::OutlinedShapes); }},
        {"common/parts_smoke.png", [](const Typeface&) { return makeParticles(ParticleSheet::Smoke); }},
        {"common/parts_cluster.png", [](const Typeface&) { return makeParticles(ParticleSheet::Clusters); }},
        {"common/parts_stars.png", [](const Typeface&) { return makeParticles(ParticleSheet::Stars); }},
        {"common/Buttons.png", makeButtons},
        {"common/options.png", makeOptionIcons},
        {"common/scoreboard.png", [](const Typeface&) { return makeScoreboard(); }},
        {"common/icons.png", makeIcons},
        {"common/circle.png", [](const Typeface&) { return makeRings(); }},
        {"common/KESHLogo.png", makeMakerLogo},
        {"common/bandwidth.png", makeBandwidthFont},
        {"pavo_font.png", makeDefaultFont},
    };
    return makers;
}

bool report(bool ok, const std::string& path) {
    if (!ok) std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

bool generateAll(const std::string& dataDir) {
    namespace fs = std::filesystem;
    const fs::path root(dataDir);
    for (const char* sub : {"523/sfx", "common"}) fs::create_directories(root / sub);
    Typeface tf(DATAGEN_FONT_FILE);
    bool ok = true;
    for (const ImageMaker& m : imageMakers()) {
        std::string path = (root / m.path).string();
        ok = report(writePng(m.make(tf), path), path) && ok;
    }
    for (int n : effectNumbers()) {
        std::string path = (root / effectFile(n)).string();
        ok = report(writeWav(path, makeEffect(n)), path) && ok;
    }
    Wave left, right;
    makeTemple(left, right);
    std::string tune = (root / tuneFile()).string();
    ok = report(writeOgg(tune, left, right, kTuneQuality), tune) && ok;
    return ok;
}

bool writeContactSheet(const std::string& dataDir, const std::string& outPng) {
    // Each image is shrunk to fit a cell of the sheet, on a checker board
    // so transparency shows, with its name written above it.
    constexpr int kCellW = 520, kCellH = 540, kPerRow = 5, kLabelH = 28;
    Typeface tf(DATAGEN_FONT_FILE);
    const auto& files = imageFiles();
    int rows = int((files.size() + kPerRow - 1) / kPerRow);
    Canvas sheet(kCellW * kPerRow, kCellH * rows);
    sheet.clear(rgb(40, 40, 44));
    for (size_t i = 0; i < files.size(); ++i) {
        int cx = int(i % kPerRow) * kCellW, cy = int(i / kPerRow) * kCellH;
        std::string path = dataDir + "/" + files[i].path;
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
        TextStyle st;
        st.size = 22;
        drawText(sheet, tf, files[i].path, float(cx + 8), float(cy + 22), 0.0f, st,
                 [](float, float) { return rgb(230, 230, 230); });
        if (!px) continue;
        float scale = std::min(float(kCellW - 16) / float(w), float(kCellH - kLabelH - 12) / float(h));
        scale = std::min(scale, 4.0f);
        int dw = int(float(w) * scale), dh = int(float(h) * scale);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                int tx = cx + 8 + x, ty = cy + kLabelH + y;
                bool dark = ((x / 8) + (y / 8)) % 2 == 0;
                sheet.blendPixel(tx, ty, dark ? rgb(90, 90, 96) : rgb(130, 130, 136), 1.0f);
                // Nearest sample when enlarging, box average when shrinking.
                int sx0 = int(float(x) / scale), sy0 = int(float(y) / scale);
                int sx1 = std::max(sx0 + 1, int(float(x + 1) / scale)), sy1 = std::max(sy0 + 1, int(float(y + 1) / scale));
                float acc[4] = {0, 0, 0, 0};
                int count = 0;
                for (int sy = sy0; sy < sy1 && sy < h; ++sy)
                    for (int sx = sx0; sx < sx1 && sx < w; ++sx) {
                        const unsigned char* p = px + (size_t(sy) * w + sx) * 4;
                        float a = p[3] / 255.0f;
                        for (int k = 0; k < 3; ++k) acc[k] += p[k] / 255.0f * a;
                        acc[3] += a;
                        ++count;
                    }
                if (count == 0 || acc[3] <= 0) continue;
                Rgba c{acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], 1.0f};
                sheet.blendPixel(tx, ty, c, acc[3] / float(count));
            }
        stbi_image_free(px);
    }
    return report(writePng(sheet, outPng), outPng);
}

}  // namespace datagen
