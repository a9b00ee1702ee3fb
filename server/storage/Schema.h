// The versioned schema: one list of migrations, applied in order at start-up, in the words of
// each database. A migration is never edited once released; a change of schema is a new entry at
// the end.
#pragma once

#include <string>
#include <vector>

#include "server/storage/Connection.h"

namespace server {

const std::vector<std::string>& migrations(Dialect dialect);

}  // namespace server
