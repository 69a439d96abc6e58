/*
 * Expected GIF pictures are worked out pixel by pixel here, and finished files are taken apart so
 * that tests can compare the two. ReferenceCode turns a pixel into a packed code and
 * ReferenceColour turns the code back; the count, depth and shown picture of a frame are built on
 * these. DecodeWithGiflib draws each image onto a running screen in the same row order and
 * 0xAARRGGBB form as ReferenceShown, so the two vectors compare directly. WalkGif checks the block
 * layout without giflib.
 */
#include "tests/formats/gif/gif_test_util.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#if BRELVANE_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace gif_test {

namespace {

// The channel bits by depth 0..16, as the rule's table gives them.
const int kRed[17] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};
// At each depth the red, green and blue entries add up to the depth, so a code fills exactly that
// many bits: 5 + 6 + 5 at 16, 3 + 3 + 2 at 8.
const int kGreen[17] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6};
const int kBlue[17] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5};
// Each of 0 to 15 stands here once. Scaled by 4096 and shifted right by the channel's bits, an
// entry adds entry / 16 of one colour step: at 5 bits a step is 2048 and entry 8 adds 1024.
const int kDitherMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The cast drops the fraction, and the result depends on that: 5 bits give 248 / 255 * 257 =
// 249.9, so 249. With 0 bits the factor is 0.
uint32_t Multiplier(int bits) {
    return uint32_t((255.0 - (std::pow(2.0, 8 - bits) - 1)) / 255.0 * 257.0);
}

uint32_t Part(uint32_t value, int bits, uint32_t k, int shiftDown, uint32_t mask) {
    // Value 204 at 5 bits makes 50796, whose top five bits read 24; matrix entry 8 raises it to
    // 51820, which reads 25. The cap keeps the sum within 16 bits, so red, shifted by 16 - bits,
    // cannot spill into green.
    const uint32_t sum = std::min<uint32_t>(65535, value * Multiplier(bits) + (k >> bits));
    return (sum >> shiftDown) & mask;
}

// Expects the channel in the top n bits of a byte and repeats them downwards: 22 in five bits
// arrives as 176 and becomes 176 | 5 = 181. Four copies at most are joined, so a set 1-bit channel
// gives 0xF0, not 0xFF.
uint32_t Widen(uint32_t v, int n) {
    return (v | v >> n | v >> 2 * n | v >> 3 * n) & 0xFF;
}

}  // namespace

// The fill is read as 0xRRGGBBAA, unlike the 0xAARRGGBB that ReferenceColour returns.
TRgbaFrame MakeFrame(int width, int height, uint32_t fillRgba) {
    TRgbaFrame f;
    f.width = width;
    f.height = height;
    f.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < f.rgba.size(); i += 4) {
        f.rgba[i] = uint8_t(fillRgba >> 24);
        f.rgba[i + 1] = uint8_t(fillRgba >> 16);
        f.rgba[i + 2] = uint8_t(fillRgba >> 8);
        f.rgba[i + 3] = uint8_t(fillRgba);
    }
    return f;
}

uint32_t ReferenceCode(const uint8_t* rgba, int x, int y, int depth, int alphaThreshold) {
    // A threshold of 0 makes every pixel opaque, since no alpha byte is below it.
    if (rgba[3] < alphaThreshold) return 1u << depth;
    const int r = kRed[depth], g = kGreen[depth], b = kBlue[depth];
    const uint32_t k = uint32_t(kDitherMatrix[y % 4][x % 4]) * 4096;
    const uint32_t red = Part(rgba[0], r, k, 16 - r, 0xFFFF);
    // The smaller shift drops green straight into its place above red's r bits, and the mask
    // clears the finer bits that land below it. Blue works the same way above both.
    const uint32_t green = Part(rgba[1], g, k, 16 - r - g, ((1u << g) - 1) << r);
    const uint32_t blue = Part(rgba[2], b, k, 16 - r - g - b, ((1u << b) - 1) << (r + g));
    return red | green | blue;
}

uint32_t ReferenceColour(uint32_t code, int depth) {
    // Tested first because this code is one bit longer than the others and blue is taken below
    // without a mask.
    if (code == 1u << depth) return 0;
    const int r = kRed[depth], g = kGreen[depth], b = kBlue[depth];
    const uint32_t red = Widen((code & ((1u << r) - 1)) << (8 - r), r);
    const uint32_t green = Widen(((code >> r) & ((1u << g) - 1)) << (8 - g), g);
    const uint32_t blue = Widen((code >> (r + g)) << (8 - b), b);
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

int ReferenceCount(const TRgbaFrame& frame, int depth, int alphaThreshold) {
    std::set<uint32_t> codes;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t c = ReferenceCode(frame.Pixel(x, y), x, y, depth, alphaThreshold);
            if (c != 1u << depth) codes.insert(c);
        }
    return int(codes.size());
}

int ReferenceDepth(const TRgbaFrame& frame, int start, int alphaThreshold) {
    // Stopping below 256 leaves room for the transparent code in a 256-entry table. Depth 7 has at
    // most 128 codes, so a higher start never ends below 7, and a start of 7 or less comes back
    // unchanged.
    int depth = start;
    while (depth > 1 && ReferenceCount(frame, depth, alphaThreshold) >= 256) --depth;
    return depth;
}

std::vector<uint32_t> ReferenceShown(const TRgbaFrame& frame, int depth, int alphaThreshold) {
    std::vector<uint32_t> shown;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            shown.push_back(ReferenceColour(
                ReferenceCode(frame.Pixel(x, y), x, y, depth, alphaThreshold), depth));
    return shown;
}

#if BRELVANE_HAVE_GIFLIB
namespace {

struct TReader {
    const TBytes* bytes;
    size_t pos;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int n) {
    TReader* reader = static_cast<TReader*>(gif->UserData);
    // pos never passes the end, so this cannot wrap. A short count tells giflib that the data ran
    // out.
    const size_t left = reader->bytes->size() - reader->pos;
    const size_t take = std::min(left, size_t(n));
    std::memcpy(out, reader->bytes->data() + reader->pos, take);
    reader->pos += take;
    return int(take);
}

}  // namespace

bool HaveGiflib() {
    return true;
}

TGiflibFile DecodeWithGiflib(const TBytes& file) {
    TGiflibFile result;
    TReader reader{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
    if (!gif) {
        result.error = GifErrorString(error);
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // Read before closing, which frees gif.
        result.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    const size_t area = size_t(result.width) * size_t(result.height);
    std::vector<uint32_t> screen(area, 0);
    int lastDisposal = 0;
    int lastLeft = 0, lastTop = 0, lastWidth = 0, lastHeight = 0;
    std::vector<uint32_t> beforeLast = screen;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        TGiflibImage image;
        image.left = saved.ImageDesc.Left;
        image.top = saved.ImageDesc.Top;
        image.width = saved.ImageDesc.Width;
        image.height = saved.ImageDesc.Height;
        GraphicsControlBlock gcb;
        // Without a control block the defaults stay: disposal 0 and transparent index -1, which no
        // pixel index equals.
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            image.disposal = gcb.DisposalMode;
            image.delay = gcb.DelayTime;
            image.transparentIndex = gcb.TransparentColor;
        }
        const ColorMapObject* map =
            saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap;
        if (map)
            for (int c = 0; c < map->ColorCount; ++c)
                image.palette.push_back(uint32_t(map->Colors[c].Red) << 16 |
                                        uint32_t(map->Colors[c].Green) << 8 | map->Colors[c].Blue);
        // Copied because closing the file frees giflib's raster.
        image.indices.assign(saved.RasterBits,
                             saved.RasterBits + size_t(image.width) * size_t(image.height));

        // What the previous frame asked to leave behind.
        if (lastDisposal == 2) {
            // Disposal 2 clears just the previous image's rectangle, cut to the screen.
            for (int y = lastTop; y < lastTop + lastHeight && y < result.height; ++y)
                for (int x = lastLeft; x < lastLeft + lastWidth && x < result.width; ++x)
                    screen[size_t(y) * size_t(result.width) + size_t(x)] = 0;
        } else if (lastDisposal == 3) {
            screen = beforeLast;
        }
        // Taken after the disposal and before drawing, so a later disposal 3 brings back exactly
        // this state.
        beforeLast = screen;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const int index = image.indices[size_t(y) * size_t(image.width) + size_t(x)];
                const int sx = image.left + x, sy = image.top + y;
                if (index == image.transparentIndex || sx >= result.width || sy >= result.height)
                    continue;
                // An index past the palette is drawn as opaque black.
                const uint32_t rgb = index < int(image.palette.size()) ? image.palette[index] : 0;
                screen[size_t(sy) * size_t(result.width) + size_t(sx)] = 0xFF000000u | rgb;
            }
        image.shown = screen;
        lastDisposal = image.disposal;
        lastLeft = image.left;
        lastTop = image.top;
        lastWidth = image.width;
        lastHeight = image.height;
        result.images.push_back(std::move(image));
    }
    DGifCloseFile(gif, &error);
    result.ok = true;
    return result;
}
#else
bool HaveGiflib() {
    return false;
}

TGiflibFile DecodeWithGiflib(const TBytes&) {
    TGiflibFile result;
    result.error = "giflib was not found when the tests were configured (libgif-dev)";
    return result;
}
#endif

TWalkedFile WalkGif(const TBytes& file) {
    TWalkedFile walked;
    // Skips the 13 bytes of header and screen descriptor and a 19-byte looping block without
    // checking them; a global colour table would break this offset.
    size_t pos = 32;
    auto has = [&](size_t n) { return pos + n <= file.size(); };
    while (has(1) && file[pos] == 0x21) {
        if (!has(8) || file[pos + 1] != 0xF9 || file[pos + 2] != 4 || file[pos + 7] != 0)
            return walked;
        TWalkedFrame frame;
        frame.control = file[pos + 3];
        frame.delay = file[pos + 4] | file[pos + 5] << 8;
        pos += 8;
        if (!has(10) || file[pos] != 0x2C) return walked;
        const uint8_t packed = file[pos + 9];
        if (!(packed & 0x80)) return walked;
        frame.tableBits = (packed & 7) + 1;
        pos += 10;
        // Three bytes for each of 2^tableBits colours, so 6 to 768 bytes.
        const size_t tableBytes = size_t(3) << frame.tableBits;
        if (!has(tableBytes + 1)) return walked;
        frame.table.assign(file.begin() + long(pos), file.begin() + long(pos + tableBytes));
        pos += tableBytes;
        frame.minCodeSize = file[pos++];
        for (;;) {
            if (!has(1)) return walked;
            const int length = file[pos++];
            if (length == 0) break;
            if (!has(size_t(length))) return walked;
            frame.subBlockLengths.push_back(length);
            frame.lzw.insert(frame.lzw.end(), file.begin() + long(pos),
                             file.begin() + long(pos) + length);
            pos += size_t(length);
        }
        // Reached only by a complete frame; when the walk stops early, the frames before it remain
        // with ok false.
        walked.frames.push_back(std::move(frame));
    }
    // The trailer must be the very last byte. A file without frames can pass, so callers check the
    // count as well.
    walked.ok = has(1) && file[pos] == 0x3B && pos + 1 == file.size();
    return walked;
}

int RunCommand(const std::string& command, std::string* output) {
    // Error output is joined to the text, which is appended to output. The pipe is read to its end
    // even when output is null, so the command can finish writing; -1 means it did not start or
    // did not exit normally.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output) output->append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WriteTempFile(const std::string& folder, const std::string& name, const TBytes& bytes) {
    const std::string path = folder + "/" + name;
    QFile file(QString::fromStdString(path));
    // An empty path reports that the file could not be opened. On success the file is closed on
    // return, so other programs can read it by its path.
    if (!file.open(QIODevice::WriteOnly)) return std::string();
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
}

}  // namespace gif_test
