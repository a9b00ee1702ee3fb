// What the game reads from a server answer, as one indented JSON object: every member of the
// packet under the key it is read from, absent records as null.
#pragma once

#include <string>

class ResponsePacket;

std::string printPacket(const ResponsePacket& packet);
