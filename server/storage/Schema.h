// The versioned schema: one list of migrations per dialect, applied in order at start-up. A
// migration is never edited once released; a change of schema is a new entry at the end.
#pragma once

#include <string>
#include <vector>

namespace server {

const std::vector<std::string>& sqliteMigrations();
const std::vector<std::string>& postgresMigrations();

}  // namespace server
