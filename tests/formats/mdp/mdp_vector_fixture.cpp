// The hand-written vector layer file: its XML part from the data folder, and chunks made here
// from pixel functions the tests can check against.
#include "tests/formats/mdp/mdp_vector_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/io/convert.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_pack.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace vectorfixture {

namespace {

// The two literals are joined at compile time, so the macro must expand to a string literal; the
// path then climbs one folder above it.
const char* const kDataFile = BRELVANE_TESTDATA_DIR "/../formats/mdp/data/vector_kinds.xml";

// Fills a w x h tile image by calling pixel(x, y) once per position, then stores it as one chunk.
// T is named by the caller, F is deduced. False when the resize or the write fails.
template <class T, class F>
bool PutChunk(CPackWriter& writer, const std::string& name, int w, int h, int binType, F pixel) {
    CImageTile<T, 128> image;
    if (!image.Resize(w, h)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, pixel(x, y));
    return WriteImageChunk<T>(writer, binType, name, image, 1);
}

bool WriteText(const std::wstring& path, const std::string& text) {
    std::ofstream out(WStringToUtf8(path), std::ios::binary);
    out << text;
    return bool(out);
}

}  // namespace

std::string FixtureXml() {
    std::ifstream in(kDataFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string XmlWithLayers(const std::string& layers) {
    const std::string xml = FixtureXml();
    const size_t open = xml.find("<Layers>");
    const size_t close = xml.find("</Layers>");
    if (open == std::string::npos || close == std::string::npos) return std::string();
    // The 8 is the length of "<Layers>", so the opening tag stays and the cut ends before
    // "</Layers>". The search needs that tag without attributes.
    return xml.substr(0, open + 8) + "\n" + layers + xml.substr(close);
}

// Within 5 x 4 no channel leaves its byte: the largest values are 200, 180 and 108. Pixel (2, 1)
// is 0xff643c12.
uint32_t Bitmap32At(int x, int y) {
    return 0xff000000u | uint32_t(x * 50) << 16 | uint32_t(y * 60) << 8 | uint32_t(x * y * 9);
}
// The cast wraps at 256: (6, 2) gives 180 + 140 + 5 = 325, stored as 69.
uint8_t Bitmap8At(int x, int y) {
    return uint8_t(30 * x + 70 * y + 5);
}
uint8_t Bitmap1At(int x, int y) {
    return uint8_t((x + y) % 2);
}
// Squares of 20 pixels: (0, 0) and (20, 20) are white, (20, 0) is grey.
uint32_t PaperAt(int x, int y) {
    return (x / 20 + y / 20) % 2 ? 0xffe0e0e0u : 0xffffffffu;
}

bool WriteFixtureChunks(const std::wstring& binaryPath, const std::string& skip) {
    CPackWriter writer;
    if (!writer.Open(binaryPath)) return false;
    bool ok = true;
    if (skip != "layer0img")
        ok = ok && PutChunk<CImage32>(writer, "layer0img", 200, 150, kMDPBinTiles, PaperAt);
    if (skip != "layer1vector2")
        ok = ok && PutChunk<CImage32>(writer, "layer1vector2", 5, 4, kMDPBinRows, Bitmap32At);
    if (skip != "layer1vector5")
        ok = ok && PutChunk<CImage8>(writer, "layer1vector5", 7, 3, kMDPBinRows, Bitmap8At);
    if (skip != "layer1vector9")
        ok = ok && PutChunk<CImage1>(writer, "layer1vector9", 9, 2, kMDPBinRows, Bitmap1At);
    // Close stands first so that it runs even after a failed chunk.
    return writer.Close() && ok;
}

bool WriteFixtureFile(const std::wstring& mdpPath, const std::string& xml,
                      const std::string& skip) {
    const std::wstring xmlPath = mdpPath + L".xml-part";
    const std::wstring binaryPath = mdpPath + L".bin-part";
    const bool ok = WriteText(xmlPath, xml.empty() ? FixtureXml() : xml) &&
                    WriteFixtureChunks(binaryPath, skip) && PackMDP(xmlPath, binaryPath, mdpPath);
    // The two parts are removed whether or not the packing worked.
    std::remove(WStringToUtf8(xmlPath).c_str());
    std::remove(WStringToUtf8(binaryPath).c_str());
    return ok;
}

}  // namespace vectorfixture
}  // namespace neet
