// Fonts: fetched ones come from the font cache, Debian ones from their package, DejaVu otherwise.
#include "Fonts.h"

#include <filesystem>
#include <fstream>

#include "Output.h"

namespace assetgen {
namespace fs = std::filesystem;

namespace {

// Gives back an empty string both for a file that can't be opened and for an empty one. Callers
// needn't tell these apart, because looksLikeFont rejects either, and an empty path from
// fontSource ends the same way.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// TrueType, OpenType and the Apple 'true' tag: what a font file starts with.
bool looksLikeFont(const std::string& bytes) {
    if (bytes.size() < 12) return false;
    // The explicit length 4 matters: built from a plain C string, this tag would stop at its
    // leading NUL and be empty.
    return bytes.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 ||
           bytes.compare(0, 4, "OTTO") == 0 || bytes.compare(0, 4, "true") == 0;
}

// The tests run in order and are case-sensitive, so a name holding both "Macondo" and "Bold" gets
// the serif face.
std::string dejaVuFor(const std::string& name) {
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    if (name.find("Macondo") != std::string::npos) return dir + "DejaVuSerif-Bold.ttf";
    if (name.find("Bold") != std::string::npos) return dir + "DejaVuSans-Bold.ttf";
    return dir + "DejaVuSans.ttf";
}

}  // namespace

std::string fontSource(const Item& item, const std::string& fontCache) {
    const std::string& source = item.entry->size;
    if (source.rfind("debian:", 0) == 0) {
        // The match starts at the colon, so +1 drops it and keeps the slash: "debian:/usr/x.ttf"
        // gives "/usr/x.ttf".
        auto slash = source.find(":/");
        return slash == std::string::npos ? "" : source.substr(slash + 1);
    }
    if (source.rfind("npm:", 0) == 0) {
        // Only the last path component is used: "fonts/A.ttf" is looked up as "A.ttf" directly in
        // the cache folder.
        fs::path cached = fs::path(fontCache) / fs::path(item.name).filename();
        return cached.string();
    }
    return "";
}

FontReport installFonts(const Manifest& manifest, const std::string& fontCache,
                        const std::string& outDir) {
    FontReport report;
    std::string table =
        "# System font names the game asks for, and the packaged font that stands in for each.\n"
        "# Written by ovantis-assetgen from its asset list; the engine looks system fonts up "
        "here.\n";
    for (const Entry& entry : manifest.entries) {
        if (entry.kind != "font") continue;
        for (const Item& item : manifest.expand(entry)) {
            std::string bytes = readFile(fontSource(item, fontCache));
            if (!looksLikeFont(bytes)) {
                bytes = readFile(dejaVuFor(item.name));
                report.fellBack.push_back(item.name);
            }
            // Checked again because the DejaVu file may be absent too. Such an item is already in
            // fellBack, but is neither counted as installed nor given a table row, and the loop
            // goes on to the remaining fonts.
            if (!looksLikeFont(bytes) ||
                !writeIfChanged((fs::path(outDir) / item.name).string(), bytes)) {
                report.ok = false;
                continue;
            }
            ++report.installed;
            std::string system = item.attr("system");
            if (!system.empty()) table += system + " = " + item.name + "\n";
        }
    }
    if (!writeIfChanged((fs::path(outDir) / "fonts/system-fonts.txt").string(), table)) {
        report.ok = false;
    }
    return report;
}

}  // namespace assetgen
