// Helpers the PSD tests share: test data paths, layer pixels by document position, and small
// PSD files built byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace neet {
class CMangaLayer;
}

namespace psd_test_util {

using TBytes = std::vector<uint8_t>;

std::string TestDataPath(const std::string& relative);
TBytes LoadFile(const std::string& path);

// The layer's 32-bit pixel at a document position; 0 outside its image.
uint32_t LayerPixel(const neet::CMangaLayer& layer, int x, int y);

// A PSD built from its parts, big-endian.
class CPsdMaker {
public:
    CPsdMaker& U8(int v);
    CPsdMaker& U16(int v);
    CPsdMaker& U32(uint32_t v);
    CPsdMaker& Tag(const char* four);
    CPsdMaker& Bytes(const TBytes& b);
    // A 32-bit length placeholder; Close fills in the bytes written since.
    size_t Open();
    CPsdMaker& Close(size_t at);
    size_t Size() const { return m_bytes.size(); }
    const TBytes& Data() const { return m_bytes; }

private:
    TBytes m_bytes;
};

struct TMakeLayer {
    int top = 0, left = 0, bottom = 0, right = 0;
    // Channel ids (-1 transparency, -2 user mask) and their raw planes.
    std::vector<int> ids;
    std::vector<TBytes> planes;
    std::string blend = "norm";
    int opacity = 255;
    int clipping = 0;
    int flags = 0;
    std::string name = "L";
    int section = -1;  // no "lsct" block
    // The user mask when maskRect is set (top, left, bottom, right).
    bool hasMask = false;
    int maskRect[4] = {0, 0, 0, 0};
    int maskColor = 0;
    int maskFlags = 0;
    int compression = 0;  // 0 raw, 1 PackBits, 2 ZIP, 3 ZIP with prediction (8-bit rows)
};

struct TMakeFile {
    int width = 4, height = 3, channels = 3, depth = 8, mode = 3;
    std::vector<TMakeLayer> layers;
    bool negativeCount = false;
    TBytes resources;  // whole resource blocks
    // The merged image: channels planes of width x height, raw.
    std::vector<TBytes> merged;
};

TBytes MakePsd(const TMakeFile& file);
// A resource block with its 8BIM signature, id, empty name and data.
TBytes ResourceBlock(int id, const TBytes& data);

// A small layered file: an RGBA layer, a folder holding a masked layer, and a hidden one.
TBytes SmallLayeredPsd();

}  // namespace psd_test_util
