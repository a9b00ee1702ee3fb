// Image headers through libpng, libjpeg and zlib.
#include "engine/draw/ImageInfo.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace engine {

namespace {

// Reads the format and pixel size of an image held in memory, without decoding its pixels.
// readImageInfo picks a reader by the leading bytes and checks the size it returns; a CCZ file is
// inflated just far enough for the PVR reader. Failures give an empty result and go through this
// helper, which stores a reason if the caller passed a string. libpng and libjpeg report errors by
// jumping back into their reader, which then frees the library's state.
std::optional<ImageInfo> failWith(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// libpng reads from memory through this cursor; running past the end is an error, not a read.
struct PngCursor {
    std::string_view bytes;
    size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* cursor = static_cast<PngCursor*>(png_get_io_ptr(png));
    // The cursor never passes the end, so the subtraction can't wrap, whereas adding count to the
    // position could. png_error doesn't return, so the copy is not reached.
    if (cursor->bytes.size() - cursor->at < count) png_error(png, "truncated");
    std::memcpy(out, cursor->bytes.data() + cursor->at, count);
    cursor->at += count;
}

void pngSilentWarning(png_structp, png_const_charp) {}
// libpng requires that this handler never return; the jump lands at the setjmp in readPng.
void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

std::optional<ImageInfo> readPng(std::string_view bytes, std::string* error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngSilentWarning);
    if (!png) return failWith(error, "out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failWith(error, "out of memory");
    }
    PngCursor cursor{bytes};
    png_uint_32 width = 0, height = 0;
    bool ok = false;
    // Nothing with a destructor may be created inside this block, because a jump out of it would
    // skip the cleanup.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &cursor, pngRead);
        png_read_info(png, info);
        width = png_get_image_width(png, info);
        height = png_get_image_height(png, info);
        // Set after the last call that can jump, so an error arrives below with ok still false.
        ok = true;
    }
    // Reached after success and after a jump alike, so both paths free the structures.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok || width == 0 || height == 0) return failWith(error, "broken PNG header");
    return ImageInfo{"png", static_cast<int>(width), static_cast<int>(height)};
}

struct JpegErrors {
    // Must stay the first member: jpegError gets a pointer to mgr and casts it to the whole
    // struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process.
void jpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}
void jpegSilent(j_common_ptr, int) {}

std::optional<ImageInfo> readJpeg(std::string_view bytes, std::string* error) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    // Fills in the default handlers, so the two replacements have to come after it.
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpegError;
    errors.mgr.emit_message = jpegSilent;
    int width = 0, height = 0;
    bool ok = false;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            width = static_cast<int>(info.image_width);
            height = static_cast<int>(info.image_height);
            ok = true;
        }
    }
    jpeg_destroy_decompress(&info);
    if (!ok || width <= 0 || height <= 0) return failWith(error, "broken JPEG header");
    return ImageInfo{"jpeg", width, height};
}

// Widening each byte before the shift keeps a high top byte from overflowing a signed int. The
// bytes 00 01 00 00 give 256.
uint32_t little32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Used for the CCZ length, which is stored with the high byte first: 00 00 01 00 gives 256.
uint32_t big32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// PVR version 3 starts with its magic and keeps the size at bytes 24..31; version 2 keeps its
// header length first, the size at bytes 4..11 and the tag "PVR!" at byte 44.
std::optional<ImageInfo> readPvr(std::string_view bytes, std::string* error) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Both versions store the height before the width, so the later offset is passed first. The
    // 52-byte minimum covers every offset read here.
    if (bytes.size() >= 52 && little32(p) == 0x03525650u)
        return ImageInfo{"pvr", static_cast<int>(little32(p + 28)),
                         static_cast<int>(little32(p + 24))};
    if (bytes.size() >= 52 && std::memcmp(p + 44, "PVR!", 4) == 0)
        return ImageInfo{"pvr", static_cast<int>(little32(p + 8)),
                         static_cast<int>(little32(p + 4))};
    return failWith(error, "unknown PVR header");
}

// Makes the same two checks as readPvr, with the length tested first so that short input is never
// read.
bool looksLikePvr(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return bytes.size() >= 52 &&
           (little32(p) == 0x03525650u || std::memcmp(p + 44, "PVR!", 4) == 0);
}

// CCZ: "CCZ!", a 16-bit compression kind (0 = zlib), a version, 4 reserved bytes and the
// inflated length, then the zlib stream. Only the PVR header is inflated.
std::optional<ImageInfo> readCcz(std::string_view bytes, std::string* error) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 16) return failWith(error, "truncated CCZ header");
    if (p[4] != 0 || p[5] != 0) return failWith(error, "CCZ compression other than zlib");
    uint32_t length = big32(p + 12);
    // At most 64 bytes are inflated, however large the stated length, and anything under a 52-byte
    // header is refused.
    std::vector<unsigned char> head(std::min<uint32_t>(length, 64));
    if (head.size() < 52) return failWith(error, "CCZ content too short for a texture");
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return failWith(error, "zlib failed");
    z.next_in = const_cast<Bytef*>(p + 16);
    z.avail_in = static_cast<uInt>(bytes.size() - 16);
    z.next_out = head.data();
    z.avail_out = static_cast<uInt>(head.size());
    // A full output buffer ends the call with Z_OK, and content that fits completely ends with
    // Z_STREAM_END, so both are accepted below.
    int rc = inflate(&z, Z_SYNC_FLUSH);
    size_t got = head.size() - z.avail_out;
    // Frees the inflater before the result is judged, so the error path needs no cleanup of its
    // own.
    inflateEnd(&z);
    if ((rc != Z_OK && rc != Z_STREAM_END) || got < 52) return failWith(error, "broken CCZ stream");
    return readPvr({reinterpret_cast<const char*>(head.data()), got}, error);
}

}  // namespace

std::optional<ImageInfo> readImageInfo(std::string_view bytes, std::string* error) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::optional<ImageInfo> info;
    // Each length test comes before the bytes are compared, so empty or short input falls through
    // to the last branch.
    if (bytes.size() >= 8 && std::memcmp(p, kPng, 8) == 0) {
        info = readPng(bytes, error);
    } else if (bytes.size() >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
        info = readJpeg(bytes, error);
    } else if (bytes.size() >= 4 && (std::memcmp(p, "CCZ!", 4) == 0)) {
        info = readCcz(bytes, error);
    } else if (looksLikePvr(bytes)) {
        info = readPvr(bytes, error);
    } else {
        return failWith(error, "not a PNG, JPEG or PVR image");
    }
    // PVR sizes of 2^31 or more turn negative in the cast to int and are caught here. A side of
    // 65536 passes and 65537 doesn't; a reader's own failure skips this check and keeps its
    // reason.
    if (info &&
        (info->width <= 0 || info->height <= 0 || info->width > 65536 || info->height > 65536))
        return failWith(error, "implausible image size");
    return info;
}

}  // namespace engine
