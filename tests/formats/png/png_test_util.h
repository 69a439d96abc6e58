// Helpers of the PNG tests: chunk lists of written files, painting-like pictures, libpng's
// decode of our bytes, and the outside players run on them when they are installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/plain/image.h"

namespace png_test {

using TBytes = std::vector<uint8_t>;

struct TChunk {
    std::string type;
    uint32_t length = 0;
    TBytes data;
    bool crcOk = false;
};

// Every chunk after the signature; stops at the first one that does not fit.
std::vector<TChunk> ListChunks(const TBytes& file);
std::vector<std::string> ChunkTypes(const TBytes& file);

uint32_t BE32(const uint8_t* p);

// Smooth gradients, soft strokes and some transparency, the same for the same seed.
void MakePainting(neet::CImage32& image, int width, int height, uint32_t seed);
// Every byte from a fixed pseudo-random sequence: deflate cannot shrink it.
void MakeNoise(neet::CImage32& image, int width, int height, uint32_t seed);

// libpng's own decode as 0xAARRGGBB words (straight alpha); false when libpng refuses.
bool DecodeWithLibpng(const TBytes& file, int* width, int* height, std::vector<uint32_t>* pixels);
std::vector<uint32_t> Pixels(const neet::CImage32& image);

TBytes ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const TBytes& bytes);

// Builds a PNG from chunks: the signature, then each (type, body) with its CRC.
TBytes BuildPNG(const std::vector<std::pair<std::string, TBytes>>& chunks);
TBytes Ihdr(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0);
TBytes Zlib(const TBytes& raw, int level = 6);

// A command's exit status (-1 when it could not run).
int Run(const std::string& command);
bool HaveProgram(const char* name);
// A python3 that imports PIL, or empty.
std::string PythonWithPil();

}  // namespace png_test
