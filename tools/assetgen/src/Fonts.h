// Installing the game's fonts into the asset folder under the names the game loads, and the table
// that maps system font names to packaged fonts.
#pragma once

#include <string>
#include <vector>

#include "Manifest.h"

namespace assetgen {

struct FontReport {
    int installed = 0;
    std::vector<std::string> fellBack;  // names that got DejaVu instead of their own font
    bool ok = true;                     // false when a file could not be written at all
};

// `fontCache` holds what scripts/setup.d/play/fonts fetched (TTFs named as the game names them).
FontReport installFonts(const Manifest& manifest, const std::string& fontCache,
                        const std::string& outDir);

// The source file a font line names, or "" for a fetched font missing from the cache.
std::string fontSource(const Item& item, const std::string& fontCache);

}  // namespace assetgen
