// Files, paths and the persisted state.
//
// Data URLs name files beside the executable: "velk://data/" (the data
// folder), "velk://internal/" and "velk://external/"; any other "velk:" path
// names no file, and plain names are used as they are (relative to the working
// directory). Paths reach the C library as UTF-8. The program's one saved
// state is the text in "./.velkstate" (UTF-8, no header). The file operations
// themselves are members of ZoGame and ZoGlfwGame (host/glfw_game.h).
#pragma once

#include <cstdio>

#include "runtime/string.h"

extern const char* const DATA_URL_PREFIX;      // "velk://data/"
extern const char* const INTERNAL_URL_PREFIX;  // "velk://internal/"
extern const char* const EXTERNAL_URL_PREFIX;  // "velk://external/"
extern const char* const STATE_FILE;           // "./.velkstate"

// The most of the state file that is ever read. The framework's profile
// record, the one text kept there, is at most about 126 000 characters
// (10 534 numbers of up to 11 characters, each followed by a bar), twice that
// in bytes when the file is UTF-16: what lies beyond this is damage, and a
// huge file costs no more time or memory than a record.
constexpr int STATE_READ_LIMIT = 256 * 1024;

// Called once the state file has been replaced by a new one: where files
// live only as long as the page (a browser), the state is copied to the
// browser's lasting storage; the desktop does nothing.
void zo_data_StateReplaced();

// Elements of the date array: year, month, day, hour, minute, second, milliseconds.
constexpr int DATE_FIELDS = 7;

// A bare data name turned into a data URL; names with a scheme or a drive
// letter, and names starting with "./" or "/", are returned unchanged.
String zo_data_FixDataPath(String path);

// One 4-byte little-endian integer; -1 when fewer than 4 bytes could be read.
int readInt(FILE* file);
