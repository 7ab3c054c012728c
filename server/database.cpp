#include "server/database.h"

#include <libpq-fe.h>

#include <strings.h>

namespace {

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

// libpq's own reading of "key=value ..." strings: a file name is never one,
// as libpq knows every key it takes.
bool IsKeyValueConnection(const std::string& location) {
  if (location.find('=') == std::string::npos) return false;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(location.c_str(), &error);
  PQfreemem(error);
  if (!options) return false;
  PQconninfoFree(options);
  return true;
}

}  // namespace

bool IsPostgresLocation(const std::string& location) {
  return StartsWithIgnoringCase(location, POSTGRES_PREFIX) || StartsWithIgnoringCase(location, POSTGRES_SHORT_PREFIX) ||
         IsKeyValueConnection(location);
}

std::unique_ptr<Database> OpenDatabase(const std::string& location, Missing missing) {
  return IsPostgresLocation(location) ? OpenPostgres(location) : OpenSqlite(location, {}, missing);
}
