// The game's sounds: effects and music loops synthesized here, announcer lines spoken by
// espeak-ng, all encoded to MP3 by lame. Without those tools a sound is a silent, valid MP3.
#pragma once

#include <string>
#include <vector>

#include "Manifest.h"

namespace assetgen {

struct AudioTools {
    std::string lame;    // empty when not found
    std::string espeak;  // empty when not found
    std::string lameVersion, espeakVersion;
    std::string cacheDir;  // encoded files kept by content hash

    // Finds the tools (a given path wins over PATH; a path that does not run counts as absent).
    static AudioTools find(const std::string& lamePath, const std::string& espeakPath,
                           const std::string& cacheDir);
};

constexpr int kSampleRate = 44100;
using Pcm = std::vector<float>;  // mono, -1..1, at kSampleRate

// Renders one synthesized sound or music item (kinds sound and music).
Pcm synthesize(const Item& item);

// The announcer's words for a speech item ("B 7" for m_7, the item's text otherwise).
std::string speechText(const Item& item);

// Produces the MP3 bytes for a sound, music or speech item. Sets `silent` when a missing tool
// left it silent.
std::string renderSound(const Item& item, const AudioTools& tools, bool& silent);

// A valid MPEG-1 Layer III stream of digital silence lasting about `seconds`.
std::string silentMp3(double seconds);

}  // namespace assetgen
