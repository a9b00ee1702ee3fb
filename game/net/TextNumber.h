// Reading a number from text the way atoi does, without its undefined overflow.
#pragma once

#include <string_view>

// Leading white space, an optional sign, then the digits that follow (none gives 0); a value
// beyond the int range stops at its nearest end. Reading stops at the first other character.
int textToInt(std::string_view text);
