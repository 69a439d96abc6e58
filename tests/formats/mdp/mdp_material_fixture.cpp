// The hand-written material file: its XML part from the data folder, its chunks made here.
#include "tests/formats/mdp/mdp_material_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/io/convert.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_pack.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace materialfixture {

namespace {

// The pieces are joined as adjacent literals, so the macro has to expand to a string literal, not
// to a variable.
const char* const kDataFile = BRELVANE_TESTDATA_DIR "/../formats/mdp/data/materials.xml";

// Draws the picture in memory by asking pixel for each position, then writes it as one chunk;
// false when either the resize or the write fails.
bool PutChunk(CPackWriter& writer, const std::string& name, int w, int h, int binType,
              uint32_t (*pixel)(int, int)) {
    CImageTile<CImage32, 128> image;
    if (!image.Resize(w, h)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, pixel(x, y));
    return WriteImageChunk<CImage32>(writer, binType, name, image, 1);
}

// A checkerboard of 25-pixel squares: (0, 0) sums to 0 and is white, (25, 0) sums to 1 and is
// tinted, (25, 25) sums to 2 and is white again.
uint32_t Paper(int x, int y) {
    return (x / 25 + y / 25) % 2 ? 0xffd0d8e0u : 0xffffffffu;
}

}  // namespace

std::string FixtureXml() {
    std::ifstream in(kDataFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every third diagonal is fully zero; elsewhere (1, 0) gives 0xff1e0007. At 8 x 6 the largest
// products are 210 and 200, so each fits its byte; from x = 9 on, 270 would spill into the byte
// above.
uint32_t BitmapAt(int x, int y) {
    return (x + y) % 3 == 0 ? 0u
                            : 0xff000000u | uint32_t(x * 30) << 16 | uint32_t(y * 40) << 8 | 7u;
}

bool WriteFixtureFile(const std::wstring& mdpPath, const std::string& xml,
                      const std::string& skip) {
    const std::wstring xmlPath = mdpPath + L".xml-part";
    const std::wstring binaryPath = mdpPath + L".bin-part";
    bool ok = false;
    {
        // The block closes the stream, so the XML is on disk before PackMDP reads it.
        std::ofstream out(WStringToUtf8(xmlPath), std::ios::binary);
        out << (xml.empty() ? FixtureXml() : xml);
        ok = bool(out);
    }
    CPackWriter writer;
    ok = ok && writer.Open(binaryPath);
    if (ok) {
        ok = PutChunk(writer, "layer0img", 200, 150, kMDPBinTiles, Paper);
        // Names are matched exactly, and a skip that matches neither overlay leaves nothing out.
        if (skip != "layer0overlay0")
            ok = ok && PutChunk(writer, "layer0overlay0", 5, 3, kMDPBinRows, BitmapAt);
        if (skip != "layer0overlay3")
            ok = ok && PutChunk(writer, "layer0overlay3", 8, 6, kMDPBinRows, BitmapAt);
        // Close stands first so that it runs even after a failed chunk; the file must be released
        // before it is packed or removed.
        ok = writer.Close() && ok;
    }
    ok = ok && PackMDP(xmlPath, binaryPath, mdpPath);
    // The two part files are removed on failure as well.
    std::remove(WStringToUtf8(xmlPath).c_str());
    std::remove(WStringToUtf8(binaryPath).c_str());
    return ok;
}

}  // namespace materialfixture
}  // namespace neet
