// ovantis-sim: the game's rules without a screen, for players' questions and operators' tuning.
#include <iostream>

#include "tools/sim/SimCommands.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return runSim(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
