// What the GIF tests share: the quantiser's per-pixel rule written out on its own, the picture a
// viewer shows after each frame as giflib decodes it, a walk over the encoder's blocks, and the
// outside checkers (Pillow, ImageMagick) run on a written file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gif_test {

using TBytes = std::vector<uint8_t>;

// A frame as the encoder takes it: bytes R, G, B, A, rows from the top.
struct TRgbaFrame {
    int width = 0;
    int height = 0;
    TBytes rgba;
    uint8_t* Pixel(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* Pixel(int x, int y) const {
        return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }
};
TRgbaFrame MakeFrame(int width, int height, uint32_t fillRgba);

// The code of one pixel at (x, y) for a colour depth, computed from the rule itself (the channel
// bit table, the float multipliers and the dither matrix); 1 << depth when alpha < threshold.
uint32_t ReferenceCode(const uint8_t* rgba, int x, int y, int depth, int alphaThreshold);
// The colour a code stands for at a depth, as 0xAARRGGBB (0 for the transparent code).
uint32_t ReferenceColour(uint32_t code, int depth);
// How many distinct codes below the transparent one a frame has at a depth.
int ReferenceCount(const TRgbaFrame& frame, int depth, int alphaThreshold);
// The depth the encoder settles on: from `start` down until fewer than 256 codes remain.
int ReferenceDepth(const TRgbaFrame& frame, int start, int alphaThreshold);
// What a viewer shows for a frame quantised at `depth`: 0xAARRGGBB, 0 where transparent.
std::vector<uint32_t> ReferenceShown(const TRgbaFrame& frame, int depth, int alphaThreshold);

// A whole file as giflib reads it.
struct TGiflibImage {
    int left = 0, top = 0, width = 0, height = 0;
    int disposal = 0;
    int delay = 0;
    int transparentIndex = -1;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    TBytes indices;
    std::vector<uint32_t> shown;  // the screen after this frame, 0xAARRGGBB, 0 transparent
};
struct TGiflibFile {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    std::vector<TGiflibImage> images;
};
TGiflibFile DecodeWithGiflib(const TBytes& file);
bool HaveGiflib();

// The encoder's own blocks walked byte by byte: each frame's control byte, delay, colour-table
// bits and the LZW bytes without their sub-block lengths. ok is false where the layout breaks.
struct TWalkedFrame {
    uint8_t control = 0;
    int delay = 0;
    int tableBits = 0;
    TBytes table;
    int minCodeSize = 0;
    TBytes lzw;
    std::vector<int> subBlockLengths;
};
struct TWalkedFile {
    bool ok = false;
    std::vector<TWalkedFrame> frames;
};
TWalkedFile WalkGif(const TBytes& file);

// Runs a shell command; its exit status and standard output.
int RunCommand(const std::string& command, std::string* output);
std::string WriteTempFile(const std::string& folder, const std::string& name, const TBytes& bytes);

}  // namespace gif_test
