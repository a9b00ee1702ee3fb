// ovantis-proto: the payload cipher, request envelope and answer reader for the command line.
#include <cstdlib>
#include <iostream>

#include "tools/proto/ProtoCommands.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return runProto(args, std::cin, std::cout, std::cerr,
                    [](const char* name) -> const char* { return std::getenv(name); });
}
