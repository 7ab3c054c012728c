#include "host/data.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/glfw_game.h"
#include "runtime/gc.h"

const char* const DATA_URL_PREFIX = "velk://data/";
const char* const INTERNAL_URL_PREFIX = "velk://internal/";
const char* const EXTERNAL_URL_PREFIX = "velk://external/";
const char* const STATE_FILE = "./.velkstate";

namespace {

constexpr int READ_BLOCK = 4096;
// The new state is written here first and renamed over the state file only
// once it is complete, so a failed or interrupted save keeps the old state.
const char* const STATE_TEMP_FILE = "./.velkstate.tmp";
// An unrecognised state file is kept under this name, or with ".1", ".2"...
// after it when that is taken.
const char* const STATE_ASIDE_FILE = "./.velkstate.unrecognised";
constexpr int STATE_ASIDE_NAMES = 1000;
constexpr int SAVE_CANNOT_OPEN = -1;
constexpr int SAVE_SHORT_WRITE = -2;
constexpr int SAVE_KEPT = -3;  // the state file could not be read: it is never replaced

// What a failed save was doing; each step and cause is reported once.
enum SaveStep { SAVE_CREATING, SAVE_WRITING, SAVE_REPLACING, SAVE_KEEPING_ASIDE };

// The error of the call that just failed (an I/O error when it set none).
int FailureCause() { return errno != 0 ? errno : EIO; }

std::string NativePath(const String& path) { return path.ToUtf8(); }

}  // namespace

// --- Data paths ----------------------------------------------------------------------------------

String zo_data_FixDataPath(String path) {
  const int scheme = path.Find(":/");
  if (scheme != -1 && path.Find("/") == scheme + 1) return path;
  if (path.StartsWith("./") || path.StartsWith("/")) return path;
  return String(DATA_URL_PREFIX) + path;
}

String ZoGame::PathToFilePath(String path) { return path; }

void ZoGlfwGame::SetAppDir(String dir) {
  _appDir = dir;
  _internalDir = String();
}

String ZoGlfwGame::PathToFilePath(String path) {
  if (!path.StartsWith("velk:")) return path;
  const String data(DATA_URL_PREFIX);
  const String internal(INTERNAL_URL_PREFIX);
  const String external(EXTERNAL_URL_PREFIX);
  if (path.StartsWith(data)) return AppDir() + "/data/" + path.Slice(data.Length());
  if (path.StartsWith(internal)) {
    if (_internalDir.IsEmpty()) _internalDir = AppDir() + "/internal";
    return _internalDir + "/" + path.Slice(internal.Length());
  }
  if (path.StartsWith(external)) return AppDir() + "/external/" + path.Slice(external.Length());
  return String();
}

// --- Files ---------------------------------------------------------------------------------------

FILE* ZoGame::OpenFile(String path, String mode) {
  const String file = PathToFilePath(path);
  if (file.IsEmpty()) return nullptr;
  return std::fopen(NativePath(file).c_str(), mode.ToCString().c_str());
}

// Reads block by block into a buffer that doubles as it fills, so a file that
// outgrows maxBytes costs no more than maxBytes and one block.
unsigned char* ZoGame::ReadFile(String path, int* length, int maxBytes) {
  FILE* file = OpenFile(path, "rb");
  if (!file) return nullptr;
  unsigned char* data = nullptr;
  std::size_t size = 0, capacity = 0;
  for (;;) {
    if (capacity - size < READ_BLOCK) {
      capacity = capacity == 0 ? READ_BLOCK : capacity * 2;
      auto* grown = static_cast<unsigned char*>(std::realloc(data, capacity));
      if (!grown) break;
      data = grown;
    }
    const std::size_t n = std::fread(data + size, 1, READ_BLOCK, file);
    size += n;
    if (size > static_cast<std::size_t>(maxBytes) || n < static_cast<std::size_t>(READ_BLOCK)) break;
  }
  const bool whole = std::feof(file) && !std::ferror(file) && size <= static_cast<std::size_t>(maxBytes);
  std::fclose(file);
  if (!whole) {
    std::free(data);
    return nullptr;
  }
  *length = static_cast<int>(size);
  return data;
}

unsigned char* ZoGame::LoadData(String path, int* length) {
  unsigned char* data = ReadFile(path, length);
  if (data) gc_ext_malloced(*length);
  return data;
}

String ZoGame::LoadString(String path) {
  FILE* file = OpenFile(path, "rb");
  if (!file) return String();
  String text = String::Load(file);
  std::fclose(file);
  return text;
}

// --- State ---------------------------------------------------------------------------------------
// Only a missing state file means that nothing was saved yet. One that exists
// but cannot be read (no permission, an I/O error) still holds the player's
// profile: the program says so once, plays with defaults and never replaces
// the file in that session.

String ZoGame::LoadState() {
  FILE* file = OpenFile(STATE_FILE, "rb");
  int error = file ? 0 : FailureCause();
  String text;
  if (file) {
    std::vector<unsigned char> bytes(STATE_READ_LIMIT);
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    if (std::ferror(file)) error = FailureCause();
    std::fclose(file);
    if (error == 0) text = String::FromBytes(bytes.data(), n);
  }
  if (error != 0 && error != ENOENT && !_stateUnreadable) {
    _stateUnreadable = true;
    std::fprintf(stderr,
                 "The saved profile %s cannot be read (%s): playing with default settings and leaving the file "
                 "as it is.\n",
                 STATE_FILE, std::strerror(error));
  }
  return text;
}

int ZoGame::SaveState(String state) {
  if (_stateUnreadable) return SAVE_KEPT;
  FILE* file = OpenFile(STATE_TEMP_FILE, "wb");
  if (!file) return SaveFailed(SAVE_CREATING, FailureCause(), SAVE_CANNOT_OPEN);
  const std::string temp = NativePath(PathToFilePath(STATE_TEMP_FILE));
  const std::string bytes = state.ToUtf8();
  int error = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) error = FailureCause();
  if (error == 0 && std::fflush(file) != 0) error = FailureCause();
  if (error == 0 && fsync(fileno(file)) != 0) error = FailureCause();
  if (std::fclose(file) != 0 && error == 0) error = FailureCause();
  if (error != 0) {
    std::remove(temp.c_str());
    return SaveFailed(SAVE_WRITING, error, SAVE_SHORT_WRITE);
  }
  if (_stateAside) {
    error = SetStateAside();
    if (error != 0) {
      std::remove(temp.c_str());
      return SaveFailed(SAVE_KEEPING_ASIDE, error, SAVE_CANNOT_OPEN);
    }
    _stateAside = false;
  }
  if (std::rename(temp.c_str(), NativePath(PathToFilePath(STATE_FILE)).c_str()) != 0) {
    error = FailureCause();
    std::remove(temp.c_str());
    return SaveFailed(SAVE_REPLACING, error, SAVE_CANNOT_OPEN);
  }
  zo_data_StateReplaced();
  return 0;
}

void ZoGame::KeepStateAside() { _stateAside = true; }

// A hard link keeps the old file whole under the new name, and never replaces
// a file that has that name; where the file system has no hard links the file
// is renamed instead, once the name proved free. The state file itself is
// then replaced as by every save.
int ZoGame::SetStateAside() {
  const std::string state = NativePath(PathToFilePath(STATE_FILE));
  for (int n = 0; n < STATE_ASIDE_NAMES; ++n) {
    const std::string shown = n == 0 ? STATE_ASIDE_FILE : STATE_ASIDE_FILE + ("." + std::to_string(n));
    const std::string name = NativePath(PathToFilePath(String(shown.c_str())));
    if (link(state.c_str(), name.c_str()) != 0) {
      if (errno == EEXIST) continue;
      if (errno == ENOENT) return 0;  // no state file left to keep
      if (access(name.c_str(), F_OK) == 0) continue;
      if (std::rename(state.c_str(), name.c_str()) != 0) return FailureCause();
    }
    std::fprintf(stderr, "The file %s held no profile: it is kept as %s, and a new profile is saved in its place.\n",
                 STATE_FILE, shown.c_str());
    return 0;
  }
  return EEXIST;
}

int ZoGame::SaveFailed(int step, int error, int result) {
  if (_reportedSaveFailures.insert({step, error}).second) {
    static const char* const failures[] = {"cannot create", "cannot write", "cannot replace", "cannot keep aside"};
    const char* file = step == SAVE_REPLACING || step == SAVE_KEEPING_ASIDE ? STATE_FILE : STATE_TEMP_FILE;
    std::fprintf(stderr, "The profile was not saved: %s %s (%s).\n", failures[step], file, std::strerror(error));
  }
  return result;
}

// --- Date ----------------------------------------------------------------------------------------

void ZoGame::GetDate(Array<int> date) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int fields[DATE_FIELDS] = {
      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
  const int n = date.Length() < DATE_FIELDS ? date.Length() : DATE_FIELDS;
  for (int i = 0; i < n; ++i) date[i] = fields[i];
}

// --- Binary reading ------------------------------------------------------------------------------

int readInt(FILE* file) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, file) < 4) return -1;
  return static_cast<int>(static_cast<unsigned>(b[0]) | static_cast<unsigned>(b[1]) << 8 |
                          static_cast<unsigned>(b[2]) << 16 | static_cast<unsigned>(b[3]) << 24);
}
