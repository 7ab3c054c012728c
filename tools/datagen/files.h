// Writing the game's data set (laid out in layout.h), and the contact
// sheet for looking over its pictures.
#pragma once

#include <string>

namespace datagen {

// Writes the whole data set below `dataDir`; prints what fails and
// returns false then.
bool generateAll(const std::string& dataDir);

// Draws every image of the data set, scaled down and labelled, onto one
// picture for looking over the art.
bool writeContactSheet(const std::string& dataDir, const std::string& outPng);

// Writes the desktop icon at every size a desktop install ships, as
// `iconDir`/SIZExSIZE/apps/lantern-lou.png (the icon theme's layout).
bool writeDesktopIcons(const std::string& iconDir);
constexpr int kDesktopIconSizes[] = {48, 128, 256};

}  // namespace datagen
