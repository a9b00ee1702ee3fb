// Reading the asset list and expanding its printf-style names.
#include "Manifest.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace assetgen {
namespace {

// The closed set of first words a list line may have. parse rejects any other, so a new kind has
// to be added here before it can be used.
const char* const kKinds[] = {"image", "sheet",  "frame", "particle", "sound",
                              "music", "speech", "font",  "external"};

bool knownKind(const std::string& kind) {
    for (const char* k : kKinds) {
        if (kind == k) return true;
    }
    return false;
}

// Splits a line at blanks; a double-quoted stretch (also after "key=") stays one word.
bool splitWords(const std::string& line, std::vector<std::string>& words) {
    // inWord is kept apart from word so that a quoted empty string still counts as a word. For
    // example, text="a b" becomes the single word text=a b, while a run of blanks yields nothing.
    std::string word;
    bool inWord = false, quoted = false;
    for (char ch : line) {
        if (quoted) {
            if (ch == '"') {
                quoted = false;
            } else {
                word += ch;
            }
        } else if (ch == '"') {
            quoted = true;
            inWord = true;
        } else if (ch == ' ' || ch == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (quoted) return false;
    if (inWord) words.push_back(word);
    return true;
}

// Succeeds only if the whole text is one integer: a minus sign is accepted, but blanks, a plus
// sign or trailing characters are not. With "12x" the value is already set to 12 when false is
// returned, so callers must not use it after a failure.
bool parseInt(const std::string& text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// "1-12" or "1-12,0-15".
bool parseRanges(const std::string& text, std::vector<std::pair<int, int>>& ranges) {
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        // The search starts at 1 so that a leading minus belongs to the lower bound: "-3-5" reads
        // as -3 to 5.
        auto dash = part.find('-', 1);
        int lo = 0, hi = 0;
        if (dash == std::string::npos || !parseInt(part.substr(0, dash), lo) ||
            !parseInt(part.substr(dash + 1), hi) || hi < lo) {
            return false;
        }
        ranges.emplace_back(lo, hi);
    }
    // An empty text never enters the loop, so a range= with no value is an error rather than "no
    // ranges".
    return !ranges.empty();
}

// Replaces $1 to $9 with the item's range values, counted from 1. A number beyond the available
// values stays as written, and only one digit is read: with the single value 7, "$12" becomes "72"
// and "$2" stays "$2".
std::string substitute(const std::string& value, const std::vector<int>& index) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '$' && i + 1 < value.size() && value[i + 1] >= '1' && value[i + 1] <= '9') {
            size_t k = static_cast<size_t>(value[i + 1] - '1');
            if (k < index.size()) {
                out += std::to_string(index[k]);
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

}  // namespace

// Counts what formatName will fill, so the two must accept the same syntax. "%%" is a literal
// percent and isn't counted; anything else that isn't % digits d gives -1. "a%02d_%d" counts 2.
int countPlaceholders(const std::string& pattern) {
    int count = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '%') {
            i = j;
            continue;
        }
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
        if (j >= pattern.size() || pattern[j] != 'd') return -1;
        ++count;
        i = j;
    }
    return count;
}

std::string formatName(const std::string& pattern, const std::vector<int>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        bool zero = j < pattern.size() && pattern[j] == '0';
        int width = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
            width = width * 10 + (pattern[j] - '0');
            ++j;
        }
        if (j >= pattern.size() || pattern[j] != 'd' || next >= values.size()) {
            out += pattern.substr(i);  // not a placeholder we fill: keep the rest as written
            return out;
        }
        std::string digits = std::to_string(values[next++]);
        // The width is a minimum: 7 becomes "07" for %02d and "  7" for %3d, while 123 is never
        // cut down to fit %02d.
        if (static_cast<int>(digits.size()) < width) {
            digits.insert(0, static_cast<size_t>(width) - digits.size(), zero ? '0' : ' ');
        }
        out += digits;
        i = j;
    }
    return out;
}

// Without ranges the pattern comes back untouched, so "%%" stays doubled here; Manifest::expand
// differs, as it runs formatName even then.
std::vector<std::string> expandPattern(const std::string& pattern,
                                       const std::vector<std::pair<int, int>>& ranges) {
    std::vector<std::string> names;
    if (ranges.empty()) {
        names.push_back(pattern);
        return names;
    }
    std::vector<int> values;
    for (auto& r : ranges) values.push_back(r.first);
    while (true) {
        names.push_back(formatName(pattern, values));
        // Counts like an odometer, last range fastest: "1-2,0-1" gives (1,0), (1,1), (2,0), (2,1).
        // A position at its upper bound resets and carries to the left; a carry out of the first
        // position means all combinations are done.
        size_t k = ranges.size();
        while (k > 0) {
            --k;
            if (values[k] < ranges[k].second) {
                ++values[k];
                break;
            }
            values[k] = ranges[k].first;
            if (k == 0) return names;
        }
    }
}

std::string Item::attr(const std::string& key, const std::string& fallback) const {
    auto it = attrs.find(key);
    return it == attrs.end() ? fallback : it->second;
}

// A value that isn't entirely an integer, such as "12px", gives the fallback just as a missing key
// does.
int Item::intAttr(const std::string& key, int fallback) const {
    int value = 0;
    auto it = attrs.find(key);
    if (it == attrs.end() || !parseInt(it->second, value)) return fallback;
    return value;
}

// Splits at the first 'x', so "640x480" gives 640. Zero stands for "no usable size", which parse
// relies on to reject bad sizes.
int Item::width() const {
    int w = 0;
    auto x = entry->size.find('x');
    if (x == std::string::npos || !parseInt(entry->size.substr(0, x), w)) return 0;
    return w;
}

// Everything after the first 'x' must be the number, so "10x20x30" gives 0.
int Item::height() const {
    int h = 0;
    auto x = entry->size.find('x');
    if (x == std::string::npos || !parseInt(entry->size.substr(x + 1), h)) return 0;
    return h;
}

// Stops at the first bad line and returns no manifest at all, with the line number and reason in
// error. On success error is left untouched.
std::optional<Manifest> Manifest::parse(const std::string& text, std::string& error) {
    Manifest manifest;
    std::stringstream in(text);
    std::string line, group;
    int number = 0;
    // Captures number by reference, so the message names the line being read when it is called.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Must come before the comment test below, which would otherwise swallow group headings.
        // The group applies to the entries that follow, until the next heading.
        if (line.rfind("## ", 0) == 0) {
            group = line.substr(3);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> words;
        if (!splitWords(line, words)) return fail("unclosed quote");
        if (words.size() < 3) return fail("expected KIND NAME SIZE [STYLE] [key=value ...]");
        Entry entry;
        entry.kind = words[0];
        entry.name = words[1];
        entry.size = words[2];
        entry.group = group;
        entry.line = number;
        if (!knownKind(entry.kind)) return fail("unknown kind '" + entry.kind + "'");
        size_t first = 3;
        if (entry.kind == "external") {
            // The rest is a note for the reader.
            first = words.size();
        } else if (words.size() > 3 && words[3].find('=') == std::string::npos) {
            // The style is optional and recognised only by having no '=', so a fourth word like
            // "text=Hi" is taken as an attribute and style stays unset.
            entry.style = words[3];
            first = 4;
        }
        for (size_t i = first; i < words.size(); ++i) {
            auto eq = words[i].find('=');
            // Splits at the first '=', so a value may be empty or contain further '=' signs, but a
            // key may not be empty. A repeated key keeps its last value.
            if (eq == std::string::npos || eq == 0) return fail("expected key=value: " + words[i]);
            entry.attrs[words[i].substr(0, eq)] = words[i].substr(eq + 1);
        }
        std::string pattern = entry.name;
        if (entry.kind == "frame") {
            auto colon = entry.name.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == entry.name.size()) {
                return fail("a frame is named SHEET.plist:FRAME");
            }
            // Only the part after the colon is a pattern; placeholders in the sheet name are
            // neither counted nor filled.
            pattern = entry.name.substr(colon + 1);
        }
        int placeholders = countPlaceholders(pattern);
        if (placeholders < 0) return fail("only %d and %0Nd placeholders are allowed");
        if (auto it = entry.attrs.find("range"); it != entry.attrs.end()) {
            if (!parseRanges(it->second, entry.ranges)) return fail("bad range " + it->second);
            // Erased so that the range doesn't turn up among the attributes of the expanded items.
            entry.attrs.erase(it);
        }
        // An external name is only compared as written; it needs no range.
        if (entry.kind != "external" && static_cast<int>(entry.ranges.size()) != placeholders) {
            return fail("the name has " + std::to_string(placeholders) +
                        " placeholders but range= gives " + std::to_string(entry.ranges.size()));
        }
        if (entry.kind == "image" || entry.kind == "frame" || entry.kind == "particle") {
            // A temporary item borrows the entry just to reuse the size parsing. It must be gone
            // before the entry is moved into the manifest below.
            Item probe;
            probe.entry = &entry;
            if (probe.width() <= 0 || probe.height() <= 0) return fail("size must be WxH");
        }
        manifest.entries.push_back(std::move(entry));
    }
    return manifest;
}

std::optional<Manifest> Manifest::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), error);
}

// Each item keeps a pointer to the entry passed in, so that entry must outlive the items and stay
// at the same address. The split at the colon relies on parse having checked frame names.
std::vector<Item> Manifest::expand(const Entry& entry) const {
    std::vector<Item> items;
    std::string sheet, pattern = entry.name;
    if (entry.kind == "frame") {
        auto colon = entry.name.find(':');
        sheet = entry.name.substr(0, colon);
        pattern = entry.name.substr(colon + 1);
    }
    std::vector<std::pair<int, int>> ranges = entry.ranges;
    std::vector<int> values;
    for (auto& r : ranges) values.push_back(r.first);
    while (true) {
        Item item;
        item.entry = &entry;
        item.sheet = sheet;
        item.index = values;
        item.name = formatName(pattern, values);
        // Attributes may follow the index: with range=1-3, text=$1 gives the three items the texts
        // 1, 2 and 3.
        for (auto& [key, value] : entry.attrs) item.attrs[key] = substitute(value, values);
        items.push_back(std::move(item));
        size_t k = ranges.size();
        // Stays true only if every position wrapped round. With no ranges the inner loop doesn't
        // run, so the entry yields exactly one item.
        bool done = true;
        while (k > 0) {
            --k;
            if (values[k] < ranges[k].second) {
                ++values[k];
                done = false;
                break;
            }
            values[k] = ranges[k].first;
        }
        if (done) break;
    }
    return items;
}

std::vector<Item> Manifest::items() const {
    std::vector<Item> all;
    for (const Entry& entry : entries) {
        auto some = expand(entry);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// Compares names unexpanded, so the caller passes "%02d" itself and not a number. The first match
// in list order wins, and the pointer refers into entries.
const Entry* Manifest::findPattern(const std::string& pattern) const {
    for (const Entry& entry : entries) {
        std::string name = entry.name;
        if (entry.kind == "frame") name = name.substr(name.find(':') + 1);
        if (name == pattern) return &entry;
    }
    // A bare name the game joins to its folder at run time ("puzzle_%02d.png").
    if (pattern.find('/') != std::string::npos) return nullptr;
    // A second pass, so that an exact match anywhere in the list beats a match on the file name
    // alone.
    for (const Entry& entry : entries) {
        const std::string& name = entry.name;
        // The size test keeps the offset from wrapping below zero. The slash is part of the
        // comparison, so "a.png" matches "img/a.png" but not "img/xa.png".
        if (entry.kind != "frame" && name.size() > pattern.size() &&
            name.compare(name.size() - pattern.size() - 1, std::string::npos, "/" + pattern) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace assetgen
