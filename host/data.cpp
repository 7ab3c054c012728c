#include "host/data.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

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
const char* const URL_OPENER = "xdg-open";
constexpr int SAVE_CANNOT_OPEN = -1;
constexpr int SAVE_SHORT_WRITE = -2;

std::string NativePath(const String& path) { return path.ToUtf8(); }

// The executable's directory: its path with backslashes turned into slashes,
// up to the last slash; a path without one means the current directory.
String ExecutableDir() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  String exe = n > 0 ? String::FromBytes(reinterpret_cast<unsigned char*>(buffer), static_cast<std::size_t>(n))
                     : String();
  exe = exe.Replace("\\", "/");
  const int slash = exe.FindLast("/");
  if (slash < 0) return ".";
  return exe.Slice(0, slash);
}

}  // namespace

// --- Data paths ----------------------------------------------------------------------------------------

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

String ZoGlfwGame::AppDir() {
  if (_appDir.IsEmpty()) _appDir = ExecutableDir();
  return _appDir;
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

// --- Files --------------------------------------------------------------------------------------------------

FILE* ZoGame::OpenFile(String path, String mode) {
  const String file = PathToFilePath(path);
  if (file.IsEmpty()) return nullptr;
  return std::fopen(NativePath(file).c_str(), mode.ToCString().c_str());
}

unsigned char* ZoGame::ReadFile(String path, int* length) {
  FILE* file = OpenFile(path, "rb");
  if (!file) return nullptr;
  unsigned char* data = nullptr;
  std::size_t size = 0;
  for (;;) {
    data = static_cast<unsigned char*>(std::realloc(data, size + READ_BLOCK));
    const std::size_t n = std::fread(data + size, 1, READ_BLOCK, file);
    size += n;
    if (n < static_cast<std::size_t>(READ_BLOCK)) break;
  }
  std::fclose(file);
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

// --- State ----------------------------------------------------------------------------------------------------

String ZoGame::LoadState() { return LoadString(STATE_FILE); }

int ZoGame::SaveState(String state) {
  FILE* file = OpenFile(STATE_TEMP_FILE, "wb");
  if (!file) return SAVE_CANNOT_OPEN;
  const std::string temp = NativePath(PathToFilePath(STATE_TEMP_FILE));
  const std::string bytes = state.ToUtf8();
  bool complete = true;
  if (!bytes.empty()) complete = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  complete = complete && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  complete = std::fclose(file) == 0 && complete;
  if (!complete) {
    std::remove(temp.c_str());
    return SAVE_SHORT_WRITE;
  }
  if (std::rename(temp.c_str(), NativePath(PathToFilePath(STATE_FILE)).c_str()) != 0) {
    std::remove(temp.c_str());
    return SAVE_CANNOT_OPEN;
  }
  return 0;
}

// --- Date -------------------------------------------------------------------------------------------------------

void ZoGame::GetDate(Array<int> date) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int fields[DATE_FIELDS] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                   local.tm_min,         local.tm_sec,     0};
  const int n = date.Length() < DATE_FIELDS ? date.Length() : DATE_FIELDS;
  for (int i = 0; i < n; ++i) date[i] = fields[i];
}

// --- URLs ----------------------------------------------------------------------------------------------------------

// The URL goes to the desktop's opener as one argument of its own, never
// through a shell, so no character of it can change what is run. The opener
// runs in a grandchild so that no child is left to be reaped.
void ZoGlfwGame::OpenUrl(String url) {
  const std::string text = url.ToCString();
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (fork() == 0) {
      execlp(URL_OPENER, URL_OPENER, text.c_str(), static_cast<char*>(nullptr));
    }
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

// --- Binary reading ----------------------------------------------------------------------------------------------------

int readInt(FILE* file) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, file) < 4) return -1;
  return static_cast<int>(static_cast<unsigned>(b[0]) | static_cast<unsigned>(b[1]) << 8 |
                          static_cast<unsigned>(b[2]) << 16 | static_cast<unsigned>(b[3]) << 24);
}
