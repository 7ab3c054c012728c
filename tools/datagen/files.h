// The game's data set: every file the program loads, with the frame
// geometry the game cuts each image into, and the generator that writes it.
#pragma once

#include <string>
#include <vector>

namespace datagen {

// One image file. The picture is `columns` frames wide and as many rows
// tall as the frames need; the drawing module cuts frames left to right,
// then down, so every frame the game asks for lies inside it.
struct ImageFile {
    const char* path;   // relative to the data folder
    int frameW, frameH;
    int frames;         // the largest frame count the game loads it with
    int columns;
    int width() const { return frameW * columns; }
    int height() const { return frameH * ((frames + columns - 1) / columns); }
};

const std::vector<ImageFile>& imageFiles();
const std::vector<std::string>& effectFiles();  // 16-bit PCM WAV files
const char* tuneFile();                         // the Ogg Vorbis tune

// Writes the whole data set below `dataDir`; prints what fails and
// returns false then.
bool generateAll(const std::string& dataDir);

// Draws every image of the data set, scaled down and labelled, onto one
// picture for looking over the art.
bool writeContactSheet(const std::string& dataDir, const std::string& outPng);

}  // namespace datagen
