// ovantis-sim: the game's rules without a screen, played on the real card classes (headless
// engine, virtual clock, seeded random service). One file per command; the table in
// SimCommands.cpp names them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// One command line without the program name. Results go to out; bad input gives a message on
// err and the status 2.
int runSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The commands, each given the arguments after its name.
int runDeal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runCards(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runRound(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
