// ovantis-proto: the payload cipher, the request envelope and the answer reader from the
// command line, for operators and developers.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// Runs one command line (without the program name). The result goes alone to out; bad input
// gives one line on err and the status 2. getEnv reads the environment (null when unset).
int runProto(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const std::function<const char*(const char*)>& getEnv);
