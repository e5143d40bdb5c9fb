#pragma once
// Constructors of the two stores; openDatabase() picks one from the URL.

#include <cstdint>
#include <memory>
#include <string>

#include "server/database.h"

namespace server {

std::unique_ptr<Database> openSqliteDatabase(const std::string& file, int poolSize, std::int64_t cacheMiB);
std::unique_ptr<Database> openPostgresDatabase(const std::string& url, int poolSize);

}  // namespace server
