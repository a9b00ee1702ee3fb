// "ovantis-server admin ...": operations on the database that the running server reads on every
// request (maintenance, latest version, test clock), so a change takes effect at once without any
// admin port. Whoever may run it needs the settings file and access to the database.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "server/Settings.h"

namespace server {

// Runs one admin command; returns the process exit code (0 done, 1 audit found problems or the
// command failed, 2 wrong usage).
int runAdmin(const Settings& settings, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err);

}  // namespace server
