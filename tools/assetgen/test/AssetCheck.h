// Readers the asset tests share: property lists (libxml2), MP3 frame streams, PNG and JPEG sizes,
// and the scan of game sources for the resource names they load.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Manifest.h"

namespace assetcheck {

struct PlistValue {
    enum class Type { Dict, Array, String, Integer, Real, True, False, Other } type = Type::Other;
    std::string text;
    std::map<std::string, PlistValue> dict;
    std::vector<PlistValue> array;

    const PlistValue* get(const std::string& key) const;
    bool isNumber() const { return type == Type::Integer || type == Type::Real; }
};

// Reads a property-list file; nothing (and a reason) when it is not a well-formed plist.
std::optional<PlistValue> readPlist(const std::string& path, std::string& error);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
// "{{x,y},{w,h}}" and "{w,h}".
bool parseRect(const std::string& s, Rect& r);
bool parseSize(const std::string& s, int& w, int& h);

struct Mp3Stream {
    bool ok = false;
    std::string error;
    int frames = 0;
    double seconds = 0;
    bool silent = false;  // every frame's payload is zero
};
// Walks the MPEG audio frames of a whole file: it must be frames from start to end.
Mp3Stream walkMp3(const std::string& bytes);

// Width and height of a PNG or JPEG file; false when it does not decode.
bool decodePng(const std::string& path, int& w, int& h, bool& hasInk);
bool decodeJpeg(const std::string& path, int& w, int& h);

std::string readFile(const std::string& path);

// The string literals of a C++ source, with adjacent literals joined ("a" "b" is "ab").
std::vector<std::string> stringLiterals(const std::string& source);
// Whether a literal names a packaged resource (a folder prefix or a resource extension).
bool looksLikeResource(const std::string& literal);

// Every resource-like literal in the .cpp and .h files under `sourceRoot` (test folders aside)
// that the asset folder does not hold, as "file: "literal": reason" lines; empty when all is well.
std::vector<std::string> checkSourceNames(const std::string& sourceRoot,
                                          const assetgen::Manifest& manifest,
                                          const std::string& assetsDir);

}  // namespace assetcheck
