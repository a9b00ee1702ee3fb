// Asset files: change-aware writes, sprite-sheet packing and the property lists.
#include "Output.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace assetgen {
namespace fs = std::filesystem;

namespace {

// Works one character at a time, so the ampersand of an entity it has just added is not escaped
// again: "a<b&c" becomes "a&lt;b&amp;c". Quotes pass through unchanged, which is fine between
// tags, where both property-list writers put the result, but would not be inside an attribute.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

// Leaves the plist element open; each writer that starts with this text has to close it at its
// end.
const char* const kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Prints six decimals and strips the trailing zeros, keeping at least one digit after the point:
// 0.35 goes through "0.350000" to "0.35".
std::string real(double v) {
    std::ostringstream out;
    out.precision(6);
    out << std::fixed << v;
    std::string s = out.str();
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    // Fixed notation with six decimals has a point, and the stripping stops there, so zeros of the
    // whole part survive: 90 becomes "90." and then "90.0".
    if (s.back() == '.') s.push_back('0');
    return s;
}

}  // namespace

// True means the file now holds these bytes, whether it was written or already matched. A matching
// file is not touched, so its modification time stays as it was.
bool writeIfChanged(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    // The size test spares reading files that must differ. If the size can't be read, file_size
    // gives the largest possible value, the test fails and the file is written anew.
    if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes.size()) {
        std::ifstream in(path, std::ios::binary);
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == bytes) return true;
    }
    // The error code is not looked at here: a folder that could not be made shows up when the
    // temporary file fails to open, and a bare file name has no parent to make. The rename below
    // sets the code afresh.
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The temporary file sits beside the target, so the rename stays within one folder and the
    // target's name never points at a half-written file.
    std::string tmp = path + ".tmp";
    {
        // The enclosing block closes the stream before the rename; without it, buffered bytes
        // could still be unwritten when the file takes its final name.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    fs::rename(tmp, path, ec);
    return !ec;
}

std::string pngBytes(const Canvas& canvas) {
    std::string bytes;
    cairo_surface_flush(canvas.surface());
    cairo_surface_write_to_png_stream(
        canvas.surface(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            // Cairo delivers the PNG in several pieces, so each is appended to the string passed
            // as the closure.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return bytes;
}

// Unlike pngBytes, where Cairo divides the colours by alpha, this keeps them multiplied.
// Half-transparent white is stored as 128,128,128,128 here and as 255,255,255,128 there. An empty
// string means the encoding failed.
std::string premultipliedPngBytes(const Canvas& canvas) {
    // Pending drawing must reach the pixel memory before it is read directly below.
    cairo_surface_flush(canvas.surface());
    const int width = canvas.width(), height = canvas.height();
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    // Cairo keeps ARGB32 premultiplied already: the channels are copied, not divided.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // Source rows are found by the stride, which counts bytes and may include padding; output
        // rows are packed tightly at four bytes a pixel.
        const auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        unsigned char* out = rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // A pixel is one native-endian 32-bit number with alpha on top, so shifts work on
            // either byte order: 0x80402010 gives red 0x40, green 0x20, blue 0x10 and alpha 0x80.
            out[x * 4 + 0] = static_cast<unsigned char>((px[x] >> 16) & 0xff);
            out[x * 4 + 1] = static_cast<unsigned char>((px[x] >> 8) & 0xff);
            out[x * 4 + 2] = static_cast<unsigned char>(px[x] & 0xff);
            out[x * 4 + 3] = static_cast<unsigned char>((px[x] >> 24) & 0xff);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, this call only reports the size needed; the second call writes. The row
    // stride of 0 tells libpng that the rows are tightly packed.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

// The comparison is case-sensitive. A name ending in ".pvr.ccz" does not end in ".pvr", so the
// wrapped forms need their own tests.
bool isCompressedTextureName(const std::string& name) {
    auto endsWith = [&](const std::string& tail) {
        return name.size() >= tail.size() &&
               name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".pvr") || endsWith(".pvr.ccz") || endsWith(".pvr.gz");
}

// Places frames on shelves, left to right and then downwards, with a gap around each. Needs w and
// h set; fills in x and y and leaves the vector's own order alone, because only pointers are
// sorted. No frames give 256 by 4.
void packFrames(std::vector<PackedFrame>& frames, int& width, int& height) {
    constexpr int kGap = 2;
    std::vector<PackedFrame*> order;
    int widest = 0;
    long area = 0;
    for (auto& f : frames) {
        order.push_back(&f);
        widest = std::max(widest, f.w);
        area += static_cast<long>(f.w + kGap) * (f.h + kGap);
    }
    // Tallest first, so the frame that opens a shelf sets its height and little space is lost.
    // Names break ties, which keeps the layout the same whatever order distinct names arrive in.
    std::sort(order.begin(), order.end(), [](const PackedFrame* a, const PackedFrame* b) {
        return a->h != b->h ? a->h > b->h : a->name < b->name;
    });
    // The width doubles until the widest frame fits with both margins and a square of that width
    // covers the padded area: a 300-wide frame needs 304, so 512. The height is not rounded up.
    width = 256;
    while (width < widest + 2 * kGap || static_cast<long>(width) * width < area) width *= 2;
    int x = kGap, y = kGap, shelf = 0;
    for (PackedFrame* f : order) {
        // With frames of 100x50, 100x50 and 100x40 and width 256, the first two land at x 2 and
        // 104. The third would end at 308 with its gap, so it opens a shelf at x 2, y 54, and the
        // sheet's height becomes 96.
        if (x + f->w + kGap > width) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        f->x = x;
        f->y = y;
        x += f->w + kGap;
        shelf = std::max(shelf, f->h);
    }
    height = y + shelf + kGap;
}

// Reads the positions packFrames stored, so packing comes first. Sorting pointers by name makes
// the text independent of the order of the vector.
std::string sheetPlist(const std::vector<PackedFrame>& frames, const std::string& textureName,
                       int width, int height) {
    std::vector<const PackedFrame*> sorted;
    for (auto& f : frames) sorted.push_back(&f);
    std::sort(sorted.begin(), sorted.end(),
              [](const PackedFrame* a, const PackedFrame* b) { return a->name < b->name; });
    std::ostringstream out;
    out << kPlistHead << "    <dict>\n        <key>frames</key>\n        <dict>\n";
    for (const PackedFrame* f : sorted) {
        // Frames are neither trimmed nor rotated, hence the zero offset and a source size equal to
        // the frame size. A 100x40 frame at (2,54) is written as {{2,54},{100,40}}.
        out << "            <key>" << xmlEscape(f->name) << "</key>\n"
            << "            <dict>\n"
            << "                <key>frame</key>\n"
            << "                <string>{{" << f->x << "," << f->y << "},{" << f->w << "," << f->h
            << "}}</string>\n"
            << "                <key>offset</key>\n"
            << "                <string>{0,0}</string>\n"
            << "                <key>rotated</key>\n"
            << "                <false/>\n"
            << "                <key>sourceColorRect</key>\n"
            << "                <string>{{0,0},{" << f->w << "," << f->h << "}}</string>\n"
            << "                <key>sourceSize</key>\n"
            << "                <string>{" << f->w << "," << f->h << "}</string>\n"
            << "            </dict>\n";
    }
    out << "        </dict>\n"
        << "        <key>metadata</key>\n"
        << "        <dict>\n"
        << "            <key>format</key>\n"
        << "            <integer>2</integer>\n"
        << "            <key>realTextureFileName</key>\n"
        << "            <string>" << xmlEscape(textureName) << "</string>\n"
        << "            <key>size</key>\n"
        << "            <string>{" << width << "," << height << "}</string>\n"
        << "            <key>textureFileName</key>\n"
        << "            <string>" << xmlEscape(textureName) << "</string>\n"
        << "        </dict>\n"
        << "    </dict>\n"
        << "</plist>\n";
    return out.str();
}

// A look other than "star" gets the bubble settings, with no error for an unknown one.
std::string particlePlist(const std::string& look, const std::string& textureName, int texW,
                          int texH) {
    // Star: a short burst of gold sparks around a daubed cell (the system ends by itself).
    // Bubble: a gentle two-second stream of sand-gold bubbles rising from a collection piece.
    bool star = look == "star";
    // One double holds both kinds of number; the flag picks the tag, so a value flagged as integer
    // must be whole or the cast drops its fraction.
    struct Key {
        const char* name;
        double value;
        bool integer;
    };
    // Variances spread a value both ways: the star's angle of 90 with 180 covers the full circle,
    // the bubble's 90 with 35 runs from 55 to 125.
    std::vector<Key> keys = {
        {"angle", 90, false},
        {"angleVariance", star ? 180.0 : 35.0, false},
        {"blendFuncDestination", 1, true},  // additive: source alpha, one
        {"blendFuncSource", 770, true},
        {"duration", star ? 0.35 : 2.2, false},
        {"emitterType", 0, true},
        {"finishColorAlpha", 0, false},
        {"finishColorBlue", star ? 0.35 : 0.55, false},
        {"finishColorGreen", star ? 0.72 : 0.85, false},
        {"finishColorRed", star ? 0.93 : 0.98, false},
        {"finishColorVarianceAlpha", 0, false},
        {"finishColorVarianceBlue", 0, false},
        {"finishColorVarianceGreen", 0, false},
        {"finishColorVarianceRed", 0, false},
        {"finishParticleSize", star ? 6.0 : 30.0, false},
        {"finishParticleSizeVariance", star ? 2.0 : 8.0, false},
        {"gravityx", 0, false},
        {"gravityy", star ? -220.0 : 45.0, false},
        {"maxParticles", star ? 28.0 : 40.0, true},
        {"maxRadius", 0, false},
        {"maxRadiusVariance", 0, false},
        {"minRadius", 0, false},
        {"particleLifespan", star ? 0.55 : 1.1, false},
        {"particleLifespanVariance", star ? 0.2 : 0.35, false},
        {"radialAccelVariance", 0, false},
        {"radialAcceleration", 0, false},
        {"rotatePerSecond", 0, false},
        {"rotatePerSecondVariance", 0, false},
        {"rotationEnd", star ? 180.0 : 0.0, false},
        {"rotationEndVariance", star ? 90.0 : 0.0, false},
        {"rotationStart", 0, false},
        {"rotationStartVariance", star ? 180.0 : 0.0, false},
        {"sourcePositionVariancex", star ? 24.0 : 30.0, false},
        {"sourcePositionVariancey", star ? 24.0 : 10.0, false},
        {"sourcePositionx", 0, false},
        {"sourcePositiony", 0, false},
        {"speed", star ? 130.0 : 70.0, false},
        {"speedVariance", star ? 50.0 : 25.0, false},
        {"startColorAlpha", 1, false},
        {"startColorBlue", star ? 0.55 : 0.86, false},
        {"startColorGreen", star ? 0.88 : 0.95, false},
        {"startColorRed", 1, false},
        {"startColorVarianceAlpha", 0, false},
        {"startColorVarianceBlue", star ? 0.1 : 0.05, false},
        {"startColorVarianceGreen", star ? 0.1 : 0.05, false},
        {"startColorVarianceRed", 0, false},
        {"startParticleSize", star ? 26.0 : 18.0, false},
        {"startParticleSizeVariance", star ? 8.0 : 6.0, false},
        {"tangentialAccelVariance", 0, false},
        {"tangentialAcceleration", 0, false},
    };
    std::ostringstream out;
    out << kPlistHead << "    <dict>\n";
    for (const Key& k : keys) {
        out << "        <key>" << k.name << "</key>\n";
        if (k.integer) {
            out << "        <integer>" << static_cast<long>(k.value) << "</integer>\n";
        } else {
            out << "        <real>" << real(k.value) << "</real>\n";
        }
    }
    // The texture entries are written apart from the table because the name is text and the size
    // comes from the caller.
    out << "        <key>textureFileName</key>\n"
        << "        <string>" << xmlEscape(textureName) << "</string>\n"
        << "        <key>textureWidth</key>\n"
        << "        <integer>" << texW << "</integer>\n"
        << "        <key>textureHeight</key>\n"
        << "        <integer>" << texH << "</integer>\n"
        << "    </dict>\n"
        << "</plist>\n";
    return out.str();
}

}  // namespace assetgen
