/*
 * Makes inputs for the PNG tests and reads results back by separate means. Pictures come from a
 * seeded number sequence; PNG bytes are put together chunk by chunk or loaded from disk, then
 * split into chunks again or decoded by libpng. Drawn and decoded pictures both end as a flat list
 * of words, row after row, so a test can compare them directly. Nothing is kept between calls.
 */
#include "tests/formats/png/png_test_util.h"

#include <png.h>
#include <zlib.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace png_test {

uint32_t BE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::vector<TChunk> ListChunks(const TBytes& file) {
    std::vector<TChunk> chunks;
    size_t pos = 8;
    // Twelve bytes are the length, type and CRC of a chunk without data. The condition also keeps
    // the subtraction in the length check from wrapping below zero.
    while (pos + 12 <= file.size()) {
        TChunk c;
        c.length = BE32(&file[pos]);
        if (c.length > file.size() - pos - 12) break;
        c.type.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        c.data.assign(file.begin() + long(pos) + 8, file.begin() + long(pos) + 8 + c.length);
        const uint32_t stored = BE32(&file[pos + 8 + c.length]);
        // The CRC covers type and data but not the length, hence four bytes more than the data. A
        // mismatch is only recorded, and the walk goes on.
        c.crcOk = crc32(0, &file[pos + 4], uInt(c.length + 4)) == stored;
        chunks.push_back(std::move(c));
        pos += 12 + chunks.back().length;
    }
    return chunks;
}

std::vector<std::string> ChunkTypes(const TBytes& file) {
    std::vector<std::string> types;
    for (const TChunk& c : ListChunks(file)) types.push_back(c.type);
    return types;
}

namespace {

// Steps a linear congruential sequence modulo 2^32 and returns its upper 24 bits, because the
// lowest bits of such a sequence repeat after short periods.
uint32_t Next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

// Width and height must be at least 1, since the stroke centres are drawn modulo them.
void MakePainting(neet::CImage32& image, int width, int height, uint32_t seed) {
    image.Resize(width, height);
    uint32_t state = seed;
    // A paper-like gradient with a little grain.
    for (int y = 0; y < height; ++y) {
        uint32_t* row = image.RowPtr(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t r = 200 + (x * 40) / width;
            const uint32_t g = 190 + (y * 50) / height;
            const uint32_t b = 170 + ((x + y) * 30) / (width + height);
            const uint32_t grain = Next(state) % 3;
            // The smallest base is 170 and grain is at most 2, so no subtraction borrows from the
            // neighbouring channel.
            row[x] = 0xFF000000u | (r - grain) << 16 | (g - grain) << 8 | (b - grain);
        }
    }
    // Soft round strokes of a few colours, some of them half transparent.
    const int strokes = 40;
    for (int s = 0; s < strokes; ++s) {
        const int cx = int(Next(state) % uint32_t(width));
        const int cy = int(Next(state) % uint32_t(height));
        const int radius = 2 + int(Next(state) % uint32_t(1 + width / 12));
        const uint32_t colour = Next(state) & 0x00FFFFFFu;
        // Strokes 0, 4, 8 and so on are half transparent, 10 of the 40. They replace the pixels
        // below instead of blending, so an alpha of 128 is stored in the picture.
        const uint32_t alpha = s % 4 == 0 ? 128 : 255;
        for (int y = std::max(0, cy - radius); y < std::min(height, cy + radius); ++y) {
            uint32_t* row = image.RowPtr(y);
            for (int x = std::max(0, cx - radius); x < std::min(width, cx + radius); ++x) {
                const int dx = x - cx;
                const int dy = y - cy;
                if (dx * dx + dy * dy <= radius * radius) row[x] = alpha << 24 | colour;
            }
        }
    }
}

void MakeNoise(neet::CImage32& image, int width, int height, uint32_t seed) {
    image.Resize(width, height);
    uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = image.RowPtr(y);
        // Next gives 24 bits, so a second draw shifted up by 24 is needed to fill the alpha byte.
        for (int x = 0; x < width; ++x) row[x] = Next(state) ^ (Next(state) << 24);
    }
}

bool DecodeWithLibpng(const TBytes& file, int* width, int* height, std::vector<uint32_t>* pixels) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
    // The list is resized before decoding, so it may change even when false is returned; width and
    // height are set only on success. The row stride of 0 below means tightly packed rows.
    pixels->assign(size_t(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = int(image.width);
    *height = int(image.height);
    return true;
}

std::vector<uint32_t> Pixels(const neet::CImage32& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.Height(); ++y)
        out.insert(out.end(), image.RowPtr(y), image.RowPtr(y) + image.Width());
    return out;
}

TBytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty list, the same as an empty file.
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

TBytes BuildPNG(const std::vector<std::pair<std::string, TBytes>>& chunks) {
    TBytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const auto& [type, body] : chunks) {
        const uint32_t n = uint32_t(body.size());
        const uint8_t len[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        out.insert(out.end(), len, len + 4);
        // An index, not a pointer, since the inserts below may move the buffer. The CRC length of
        // 4 + n relies on type having exactly four characters.
        const size_t typeAt = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), body.begin(), body.end());
        const uint32_t crc = crc32(0, &out[typeAt], uInt(4 + n));
        const uint8_t c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8),
                              uint8_t(crc)};
        out.insert(out.end(), c, c + 4);
    }
    return out;
}

TBytes Ihdr(uint32_t width, uint32_t height, int depth, int colorType, int interlace) {
    return {uint8_t(width >> 24),
            uint8_t(width >> 16),
            uint8_t(width >> 8),
            uint8_t(width),
            uint8_t(height >> 24),
            uint8_t(height >> 16),
            uint8_t(height >> 8),
            uint8_t(height),
            uint8_t(depth),
            uint8_t(colorType),
            0,
            0,
            uint8_t(interlace)};
}

TBytes Zlib(const TBytes& raw, int level) {
    uLongf n = compressBound(uLong(raw.size()));
    TBytes out(n);
    compress2(out.data(), &n, raw.data(), uLong(raw.size()), level);
    out.resize(n);
    return out;
}

int Run(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1) return -1;
    // A shell ended by a signal gives -1 as well, while a program the shell cannot find gives its
    // status 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const char* name) {
    return Run(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

std::string PythonWithPil() {
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        if (Run(std::string(python) + " -c 'import PIL' >/dev/null 2>&1") == 0) return python;
    }
    return std::string();
}

}  // namespace png_test
