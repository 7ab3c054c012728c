// datagen DATA_DIR                          writes the game's data set
// datagen --contact-sheet DATA_DIR OUT.png  draws all its images on one sheet
// datagen --icons ICON_DIR                  writes the desktop icons
#include <cstdio>
#include <cstring>
#include <exception>

#include "datagen/files.h"

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "--contact-sheet") == 0)
      return datagen::writeContactSheet(argv[2], argv[3]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) return datagen::writeDesktopIcons(argv[2]) ? 0 : 1;
    if (argc == 2) return datagen::generateAll(argv[1]) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "datagen: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: datagen DATA_DIR | datagen --contact-sheet DATA_DIR OUT.png | datagen --icons ICON_DIR\n");
  return 2;
}
