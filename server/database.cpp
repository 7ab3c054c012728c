#include "server/database.h"

bool IsPostgresLocation(const std::string& location) {
  return location.rfind(POSTGRES_PREFIX, 0) == 0 || location.rfind(POSTGRES_SHORT_PREFIX, 0) == 0;
}

std::unique_ptr<Database> OpenDatabase(const std::string& location) {
  return IsPostgresLocation(location) ? OpenPostgres(location) : OpenSqlite(location);
}
