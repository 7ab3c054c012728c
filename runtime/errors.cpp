#include "runtime/errors.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* dbg_info = nullptr;
String dbg_exstack;

namespace {

constexpr int DEBUGGER_LINE_MAX = 256;  // 255 characters and the terminator
constexpr int EXIT_ERROR = -1;

// Reused for every line so that printing allocates only while lines grow.
// Made on first use and never destroyed: printing works during static
// initialisation and at exit too.
std::string& PrintBuffer() {
  static std::string* buffer = new std::string;
  return *buffer;
}
std::string& DebugBuffer() {
  static std::string* buffer = new std::string;
  return *buffer;
}

// One character per byte of a C string, byte values 0..255 as character codes.
String FromBytes8(const char* text) {
  return String::FromLatin1(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// The marker line's text when no debug location is set.
const char* DebugLocation() { return dbg_info ? dbg_info : "(null)"; }

// Reads one debugger command line without its line feed; false when nothing
// can be read or the line has no line feed.
bool ReadCommand(char* line) {
  if (!std::fgets(line, DEBUGGER_LINE_MAX, stdin)) return false;
  char* feed = std::strchr(line, '\n');
  if (!feed) return false;
  *feed = 0;
  return true;
}

}  // namespace

// --- Printing ------------------------------------------------------------------------------------
int zoPrint(String text) {
  std::string& line = PrintBuffer();
  line.clear();
  text.AppendUtf8(line);
  line.push_back('\n');
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}

int zoDebugLog(String text) { return zoPrint(text); }

// --- Errors --------------------------------------------------------------------------------------
void zoError(String message) {
  if (message.IsEmpty()) std::exit(0);
  dbg_error(message.ToCString().c_str());
}

void dbg_error(const char* message) {
  for (;;) {
    zoPrint(String("Velk Runtime Error : ") + FromBytes8(message));
    zoPrint(dbg_stacktrace());
    dbg_stop();
  }
}

// --- Debugger conversation -----------------------------------------------------------------------
void dbg_stop() {
  std::fprintf(stderr, "{{~~%s~~}}\n", DebugLocation());
  dbg_print(String());
  char line[DEBUGGER_LINE_MAX];
  for (;;) {
    if (!ReadCommand(line)) std::exit(EXIT_ERROR);
    switch (line[0]) {
      case '?': break;
      case 'e':
      case 'l':
      case 'r':
      case 's': return;
      case 'q': std::exit(0);
      case '@':
        // An address read from the input is never followed: every object
        // query is answered as for a null address.
        dbg_print(String());
        break;
      default:
        std::printf("????? %s ?????", line);
        std::fflush(stdout);
        std::exit(EXIT_ERROR);
    }
  }
}

int zoDebugStop() {
  dbg_stop();
  return 0;
}

String dbg_stacktrace() {
  if (!dbg_info || !*dbg_info) return String();
  return FromBytes8(dbg_info) + String("\n");
}

void dbg_print(String text) {
  std::string& line = DebugBuffer();
  line.clear();
  for (int i = 0; i < text.Length(); ++i) line.push_back(static_cast<char>(text[i] & 0xFF));
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void sighandler(int signal) {
  switch (signal) {
    case SIGFPE: dbg_error("Floating point exception");
    case SIGSEGV: dbg_error("Memory access violation");
    case SIGILL: dbg_error("Illegal instruction");
    default: dbg_error("Unknown signal");
  }
}
