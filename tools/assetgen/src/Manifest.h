// The asset list: one packaged resource a line (kind, name, size, look), with printf-style names
// expanded over their index ranges. Read by the generator and by the asset tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

// One line of the list, as written.
struct Entry {
    std::string kind;   // image, sheet, frame, particle, sound, music, speech, font, external
    std::string name;   // path (or SHEET:FRAME for frames), possibly with %d / %02d
    std::string size;   // WxH, seconds, a source or "-", by kind
    std::string style;  // how it looks (or sounds)
    std::map<std::string, std::string> attrs;
    std::vector<std::pair<int, int>> ranges;  // one inclusive range per placeholder
    std::string group;                        // the "## " heading above it
    int line = 0;
};

// One concrete resource after expansion.
struct Item {
    const Entry* entry = nullptr;
    std::string name;                          // concrete path, or the frame name for frames
    std::string sheet;                         // frames: the sheet's .plist path
    std::vector<int> index;                    // the values the placeholders took
    std::map<std::string, std::string> attrs;  // with $1 / $2 replaced

    std::string attr(const std::string& key, const std::string& fallback = "") const;
    int intAttr(const std::string& key, int fallback = 0) const;
    int width() const;  // from a WxH size
    int height() const;
};

struct Manifest {
    std::vector<Entry> entries;

    // Parses the list; on a bad line returns nothing and describes the line in `error`.
    static std::optional<Manifest> parse(const std::string& text, std::string& error);
    static std::optional<Manifest> load(const std::string& path, std::string& error);

    std::vector<Item> expand(const Entry& entry) const;
    std::vector<Item> items() const;  // every entry expanded, in list order

    // The entry whose NAME is exactly this pattern (for frames: the frame part), if any; a
    // pattern without a folder also matches a file entry's last path part.
    const Entry* findPattern(const std::string& pattern) const;
};

// Number of %d / %0Nd placeholders in a name; -1 when it holds another conversion.
int countPlaceholders(const std::string& pattern);
// Fills the placeholders in order; a name without placeholders comes back unchanged.
std::string formatName(const std::string& pattern, const std::vector<int>& values);
// Every name a pattern gives over the ranges (the cartesian product, first range outermost).
std::vector<std::string> expandPattern(const std::string& pattern,
                                       const std::vector<std::pair<int, int>>& ranges);

}  // namespace assetgen
