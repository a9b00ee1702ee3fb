// Property lists, MP3 frames, picture decoding and the game-source scan for the asset tests.
#include "AssetCheck.h"

#include <cairo.h>
#include <jpeglib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace assetcheck {
namespace fs = std::filesystem;

namespace {

// xmlNodeGetContent hands back a fresh allocation that the caller owns, so the text is copied into
// a std::string before xmlFree. A null result becomes an empty string.
std::string nodeText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The type test comes first because text and comment nodes also sit in the child lists. The name
// match is case-sensitive.
bool named(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// Turns one element and, by recursion, all that it holds into `out`. On failure it returns false
// with the reason in `error` and may leave `out` half filled, which is why readPlist keeps the
// value only on success. The error set at the deepest level passes up unchanged.
bool readValue(xmlNode* node, PlistValue& out, std::string& error) {
    using T = PlistValue::Type;
    if (named(node, "dict")) {
        out.type = T::Dict;
        std::string key;
        // A dict is a flat run of <key>, value, <key>, value. haveKey says whether a key is
        // waiting for its value, so two keys in a row, a value with no key and a key at the end
        // are each refused.
        bool haveKey = false;
        for (xmlNode* child = node->children; child; child = child->next) {
            // Indentation between elements arrives as text nodes, which carry no data here.
            if (child->type != XML_ELEMENT_NODE) continue;
            if (named(child, "key")) {
                if (haveKey) {
                    error = "key '" + key + "' has no value";
                    return false;
                }
                key = nodeText(child);
                haveKey = true;
                continue;
            }
            if (!haveKey) {
                error = "a dict value without its key";
                return false;
            }
            PlistValue value;
            if (!readValue(child, value, error)) return false;
            // Assignment through [] means a repeated key keeps its last value.
            out.dict[key] = std::move(value);
            haveKey = false;
        }
        // The loop can end right after a <key>, and no later element would then reveal the missing
        // value.
        if (haveKey) {
            error = "key '" + key + "' has no value";
            return false;
        }
        return true;
    }
    if (named(node, "array")) {
        out.type = T::Array;
        for (xmlNode* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            PlistValue value;
            if (!readValue(child, value, error)) return false;
            out.array.push_back(std::move(value));
        }
        return true;
    }
    // Scalars keep their text as written. The number checks below test the spelling and drop the
    // converted value, so callers convert `text` themselves.
    out.text = nodeText(node);
    if (named(node, "string")) {
        out.type = T::String;
    } else if (named(node, "integer")) {
        out.type = T::Integer;
        char* end = nullptr;
        std::strtol(out.text.c_str(), &end, 10);
        // strtol leaves `end` at the first character it could not use: "12x" stops at 'x' and is
        // refused. Empty text needs its own test, because there `end` already points at the
        // terminator.
        if (out.text.empty() || *end) {
            error = "bad integer '" + out.text + "'";
            return false;
        }
    } else if (named(node, "real")) {
        out.type = T::Real;
        char* end = nullptr;
        std::strtod(out.text.c_str(), &end);
        if (out.text.empty() || *end) {
            error = "bad real '" + out.text + "'";
            return false;
        }
    } else if (named(node, "true")) {
        out.type = T::True;
    } else if (named(node, "false")) {
        out.type = T::False;
    } else {
        // Only the element names tested above are accepted. Others, such as <date> or <data>, fail
        // the whole plist.
        error = std::string("unknown element <") + reinterpret_cast<const char*>(node->name) + ">";
        return false;
    }
    return true;
}

}  // namespace

// Returns null for a missing key, and also for a value that is not a dict, since its map is empty.
// The pointer refers into this PlistValue and lasts no longer than it does.
const PlistValue* PlistValue::get(const std::string& key) const {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

std::optional<PlistValue> readPlist(const std::string& path, std::string& error) {
    // No network and no external entities: the DOCTYPE is only a name here.
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        error = "not well-formed XML";
        return std::nullopt;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    // Stays empty unless the value reads completely, so all failures below reach the one
    // xmlFreeDoc call and return the same way.
    std::optional<PlistValue> result;
    if (!root || !named(root, "plist")) {
        error = "the root element is not <plist>";
    } else {
        // The value is the first element child of <plist>; blanks and comments before it are
        // skipped.
        xmlNode* first = root->children;
        while (first && first->type != XML_ELEMENT_NODE) first = first->next;
        PlistValue value;
        if (!first) {
            error = "an empty plist";
        } else if (readValue(first, value, error)) {
            result = std::move(value);
        }
    }
    // The tree can go before the return because PlistValue holds its own copies of the text, not
    // pointers into the document.
    xmlFreeDoc(doc);
    return result;
}

// The trailing %c catches extra text: "{{1,2},{3,4}}" converts 4 items, while "{{1,2},{3,4}}x"
// also fills `tail` and converts 5. On false, `r` may already hold some of the numbers, so use it
// only after true.
bool parseRect(const std::string& s, Rect& r) {
    char tail = 0;
    return std::sscanf(s.c_str(), "{{%d,%d},{%d,%d}}%c", &r.x, &r.y, &r.w, &r.h, &tail) == 4;
}

// Works like parseRect: two conversions are a match, and a third means that text follows the
// closing brace.
bool parseSize(const std::string& s, int& w, int& h) {
    char tail = 0;
    return std::sscanf(s.c_str(), "{%d,%d}%c", &w, &h, &tail) == 2;
}

// Steps from header to header, working out each frame's length from its own bits, so one wrong
// length shows up as a missing sync at the next step. On an error `ok` stays false, while `frames`
// and `seconds` keep what was counted up to there.
Mp3Stream walkMp3(const std::string& b) {
    Mp3Stream s;
    size_t p = 0, end = b.size();
    if (end >= 10 && b.compare(0, 3, "ID3") == 0) {
        size_t size = 0;
        // The ID3v2 size is stored in four bytes of seven bits each. Bytes 00 00 02 01 give (2 <<
        // 7) | 1 = 257, and the 10-byte tag header comes on top, so the frames start at 267.
        for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<unsigned char>(b[i]) & 0x7f);
        p = 10 + size;
    }
    // An ID3v1 tag is a fixed 128-byte block at the very end. Without this cut it would be
    // reported as a missing frame sync.
    if (end >= 128 && b.compare(end - 128, 3, "TAG") == 0) end -= 128;
    // Layer III bit rates in kbit/s, indexed by the header's four bits: kRate1 for MPEG-1, kRate2
    // for MPEG-2 and 2.5. Index 15 has no slot, so it must be refused before the lookup.
    static const int kRate1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRate2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kSample[] = {44100, 48000, 32000};
    bool allZero = true;
    while (p < end) {
        if (end - p < 4) {
            s.error = "a partial frame header at byte " + std::to_string(p);
            return s;
        }
        // Reads relative to the current `p`, which is captured by reference. The cast matters
        // where char is signed: a raw 0xFF byte would be -1 and would not equal 0xFF.
        auto u = [&](size_t k) { return static_cast<unsigned char>(b[p + k]); };
        if (u(0) != 0xFF || (u(1) & 0xE0) != 0xE0) {
            s.error = "no frame sync at byte " + std::to_string(p);
            return s;
        }
        int version = (u(1) >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        int layer = (u(1) >> 1) & 3;    // 1 = Layer III
        int bitrate = u(2) >> 4, rate = (u(2) >> 2) & 3, pad = (u(2) >> 1) & 1;
        // Version 1 and rate 3 are reserved values, bit rate 15 is invalid, and bit rate 0 means
        // "free format", whose length cannot be worked out from the header. Refusing them also
        // keeps the table lookups in range.
        if (version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 || rate == 3) {
            s.error = "not an MPEG Layer III frame at byte " + std::to_string(p);
            return s;
        }
        bool mpeg1 = version == 3;
        // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: 44100 becomes 22050 and
        // 11025.
        int sampleRate = kSample[rate] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
        int kbps = mpeg1 ? kRate1[bitrate] : kRate2[bitrate];
        // The integer division drops the fraction, as the format expects. MPEG-1 at 128 kbit/s and
        // 44100 Hz gives 18432000 / 44100 = 417 bytes, or 418 with the padding bit. The smallest
        // result, 72 * 8 * 1000 / 24000 = 24, is longer than a header, so the walk moves on with
        // each frame.
        size_t length = static_cast<size_t>((mpeg1 ? 144 : 72) * kbps * 1000 / sampleRate + pad);
        if (p + length > end) {
            s.error = "the last frame is cut short";
            return s;
        }
        // Everything after the 4-byte header counts as payload. Once a non-zero byte is found,
        // allZero stays false and later frames are no longer scanned.
        for (size_t k = p + 4; k < p + length && allZero; ++k) allZero = b[k] == 0;
        s.frames++;
        // A Layer III frame holds 1152 samples in MPEG-1 and 576 in the other two, whatever its
        // bit rate. At 44100 Hz an MPEG-1 frame lasts about 26 ms.
        s.seconds += (mpeg1 ? 1152.0 : 576.0) / sampleRate;
        p += length;
    }
    if (s.frames == 0) {
        s.error = "no frames";
        return s;
    }
    s.ok = true;
    s.silent = allZero;
    return s;
}

// `hasInk` tells whether some pixel is not fully transparent. The outputs are written only when
// the picture decodes.
bool decodePng(const std::string& path, int& w, int& h, bool& hasInk) {
    // On failure cairo returns an error surface instead of null, so the status is what tells, and
    // the destroy call below fits both outcomes.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        w = cairo_image_surface_get_width(surface);
        h = cairo_image_surface_get_height(surface);
        hasInk = false;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        cairo_format_t format = cairo_image_surface_get_format(surface);
        for (int y = 0; y < h && !hasInk; ++y) {
            // The stride is in bytes and may exceed the width times the pixel size, so the row
            // address is worked out on the byte pointer before the cast.
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w && !hasInk; ++x) {
                // ARGB32 keeps alpha in the top eight bits of a native-endian word. In other
                // formats the first pixel counts as ink without a look at its value, which ends
                // both loops.
                hasInk = format != CAIRO_FORMAT_ARGB32 || (row[x] >> 24) != 0;
            }
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

namespace {
// `mgr` has to stay the first member: libjpeg hands back a pointer to it, and the error handler
// casts that to JpegError to reach `jump`.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
}  // namespace

bool decodeJpeg(const std::string& path, int& w, int& h) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    // The default error_exit ends the process, which would take the whole test run with it. This
    // one jumps back to the setjmp below, and decodeJpeg returns false.
    err.mgr.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    err.mgr.output_message = [](j_common_ptr) {};
    // setjmp returns 0 when first called and 1 after a decoding error, so this block is the
    // clean-up path for the libjpeg calls below.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output size and component count are set by jpeg_start_decompress, so the row buffer
    // cannot be sized earlier.
    std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * info.output_components);
    // All rows are read though only the size is wanted: this puts the picture data through the
    // decoder, and jpeg_finish_decompress raises an error if scanlines are left over.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    w = static_cast<int>(info.output_width);
    h = static_cast<int>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return true;
}

// Binary mode keeps the bytes unchanged, which the MP3 walk and the byte comparisons need. A file
// that cannot be opened gives the same empty string as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One pass over the text, in which comments and character literals are recognised before quotes so
// that a '"' inside them opens nothing. Comments and blanks leave joinNext alone, so literals on
// both sides of a comment still join, while other code between them resets it.
std::vector<std::string> stringLiterals(const std::string& src) {
    std::vector<std::string> out;
    bool joinNext = false;  // only blanks since the last literal ended
    size_t i = 0, n = src.size();
    while (i < n) {
        char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            size_t close = src.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
            continue;
        }
        if (c == '\'') {
            // A character literal ('"' must not open a string).
            ++i;
            while (i < n && src[i] != '\'') i += (src[i] == '\\') ? 2 : 1;
            ++i;
            joinNext = false;
            continue;
        }
        // An R that ends a longer identifier does not start a raw string, hence the look at the
        // character before it.
        bool raw = c == 'R' && i + 1 < n && src[i + 1] == '"' &&
                   (i == 0 ||
                    !(std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '_'));
        if (raw) {
            size_t open = src.find('(', i + 2);
            if (open == std::string::npos) break;
            // The text between the quote and the parenthesis is repeated at the end: R"x( has to
            // be closed by )x". Quotes and backslashes before that are plain text, so nothing is
            // unescaped.
            std::string delim = ")" + src.substr(i + 2, open - i - 2) + "\"";
            size_t close = src.find(delim, open + 1);
            // A raw string that does not end stops the scan; the literals found so far are still
            // returned.
            if (close == std::string::npos) break;
            std::string text = src.substr(open + 1, close - open - 1);
            if (joinNext && !out.empty()) {
                out.back() += text;
            } else {
                out.push_back(text);
            }
            i = close + delim.size();
            joinNext = true;
            continue;
        }
        if (c == '"') {
            std::string text;
            ++i;
            while (i < n && src[i] != '"') {
                if (src[i] == '\\' && i + 1 < n) {
                    char e = src[i + 1];
                    // \n and \t become the real characters, and other escapes keep the character
                    // after the backslash, so \" gives a quote that does not end the literal.
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    i += 2;
                } else {
                    text += src[i++];
                }
            }
            ++i;
            if (joinNext && !out.empty()) {
                out.back() += text;
            } else {
                out.push_back(text);
            }
            joinNext = true;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) joinNext = false;
        ++i;
    }
    return out;
}

// The name must be longer than the extension, so a bare ".png" used to build names does not count.
// A bare "images/" does pass, and checkSourceNames drops it by its final slash.
bool looksLikeResource(const std::string& s) {
    auto endsWith = [&](const char* tail) {
        std::string t = tail;
        return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
    };
    auto startsWith = [&](const char* head) { return s.rfind(head, 0) == 0; };
    return startsWith("images/") || startsWith("sounds/") || startsWith("fonts/") ||
           endsWith(".plist") || endsWith(".png") || endsWith(".mp3") || endsWith(".jpg") ||
           endsWith(".ccz");
}

// First collects the names that can be loaded, then holds each resource-like literal against them.
// A literal with placeholders is looked up in the manifest and expanded, so each missing file of a
// range gets its own line.
std::vector<std::string> checkSourceNames(const std::string& sourceRoot,
                                          const assetgen::Manifest& manifest,
                                          const std::string& assetsDir) {
    std::vector<std::string> problems;
    // What the folder offers: its files, their bare names, and every frame of every sheet.
    std::set<std::string> frames, baseNames, externals;
    for (const auto& entry : manifest.entries) {
        if (entry.kind == "external") externals.insert(entry.name);
        if (entry.kind != "sheet") continue;
        std::string error;
        auto plist = readPlist((fs::path(assetsDir) / entry.name).string(), error);
        // `list` points into `plist`, so both have to live through the loop over the frames.
        const PlistValue* list = plist ? plist->get("frames") : nullptr;
        if (!list) {
            problems.push_back(entry.name + ": the sheet does not read: " + error);
            continue;
        }
        for (auto& [name, value] : list->dict) frames.insert(name);
    }
    std::error_code ec;
    // The error_code forms do not throw: a missing or unreadable folder ends the walk, and the
    // names it would have given are then reported as missing.
    for (auto it = fs::recursive_directory_iterator(assetsDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) baseNames.insert(it->path().filename().string());
    }
    // A name with a slash must be that exact path under the asset folder. A bare name may be a
    // sheet frame or the name of a file in any subfolder. Externals count as present without a
    // file.
    auto present = [&](const std::string& name) {
        if (externals.count(name)) return true;
        if (name.find('/') != std::string::npos) {
            return fs::is_regular_file(fs::path(assetsDir) / name) || externals.count(name) > 0;
        }
        return frames.count(name) > 0 || baseNames.count(name) > 0;
    };
    if (!fs::is_directory(sourceRoot)) return problems;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(sourceRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Tests make names up (picture URLs, fixtures): only what the game itself loads counts.
        if (it->is_directory() && it->path().filename() == "test") {
            // Keeps the iterator from entering the folder; `continue` alone would skip just the
            // folder's own entry.
            it.disable_recursion_pending();
            continue;
        }
        auto ext = it->path().extension();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        for (const std::string& literal : stringLiterals(readFile(file.string()))) {
            // looksLikeResource refuses an empty literal, so back() is not reached on one. A
            // literal ending in a slash is a folder prefix, not a file.
            if (!looksLikeResource(literal) || literal.back() == '/') continue;
            std::string where = file.filename().string() + ": \"" + literal + "\": ";
            int placeholders = assetgen::countPlaceholders(literal);
            if (placeholders < 0) continue;  // built from other text at run time
            if (placeholders == 0) {
                if (!present(literal)) problems.push_back(where + "not in the asset folder");
                continue;
            }
            // An external pattern is listed under its unexpanded spelling, so it is compared with
            // its placeholders still in it.
            if (externals.count(literal)) continue;
            const assetgen::Entry* entry = manifest.findPattern(literal);
            if (!entry) {
                problems.push_back(where + "no entry of the asset list gives this pattern");
                continue;
            }
            for (const auto& item : manifest.expand(*entry)) {
                if (!present(item.name)) {
                    problems.push_back(where + item.name + " is not in the asset folder");
                }
            }
        }
    }
    return problems;
}

}  // namespace assetcheck
