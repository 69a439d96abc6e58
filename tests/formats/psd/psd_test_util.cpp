/*
 * Builds PSD files in memory for tests, and has small helpers that find and load test files and
 * read a layer's pixel by document position. CPsdMaker appends big-endian values to one growing
 * array; a length not yet known is reserved with Open and filled in by Close, and such pairs may
 * nest. MakePsd lays out a whole file from a description, packing each plane before its layer
 * record because the record states the packed length. Field values go in largely as given, so the
 * caller answers for their making sense together.
 */
#include "tests/formats/psd/psd_test_util.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "engine/layer/layer.h"
#include "formats/psd/psd_layout.h"
#include "image/tiles/tile_image.h"

namespace psd_test_util {

std::string TestDataPath(const std::string& relative) {
    return std::string(BRELVANE_TESTDATA_DIR) + "/" + relative;
}

// A file that cannot be opened and an empty file both give an empty result.
TBytes LoadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return TBytes(bytes.begin(), bytes.end());
}

// Turns document coordinates into the layer's own by taking off its offset: with offset (-4, 37),
// document (1, 40) is image (5, 3). Outside the image the answer is 0, fully transparent.
uint32_t LayerPixel(const neet::CMangaLayer& layer, int x, int y) {
    const auto& image = layer.GetImage32();
    const int ix = x - layer.GetOffsetX(), iy = y - layer.GetOffsetY();
    if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) return 0;
    return image.GetPixel(ix, iy);
}

CPsdMaker& CPsdMaker::U8(int v) {
    m_bytes.push_back(uint8_t(v));
    return *this;
}

// U8 keeps only the low byte, so the high half needs no mask, and a negative id works too: -2
// becomes FF FE.
CPsdMaker& CPsdMaker::U16(int v) {
    return U8(v >> 8).U8(v);
}

CPsdMaker& CPsdMaker::U32(uint32_t v) {
    return U16(int(v >> 16)).U16(int(v & 0xFFFF));
}

// Copies exactly four bytes and no terminator, so shorter keys must be filled with spaces, as in
// "mul ".
CPsdMaker& CPsdMaker::Tag(const char* four) {
    m_bytes.insert(m_bytes.end(), four, four + 4);
    return *this;
}

CPsdMaker& CPsdMaker::Bytes(const TBytes& b) {
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    return *this;
}

// Returns a position and not a pointer, because the array may move as it grows.
size_t CPsdMaker::Open() {
    const size_t at = m_bytes.size();
    U32(0);
    return at;
}

// Counts what came after the four length bytes themselves: opened at 100 and closed at size 130,
// the length is 26. It must be called right after the last byte that belongs to the block.
CPsdMaker& CPsdMaker::Close(size_t at) {
    const uint32_t n = uint32_t(m_bytes.size() - at - 4);
    m_bytes[at] = uint8_t(n >> 24);
    m_bytes[at + 1] = uint8_t(n >> 16);
    m_bytes[at + 2] = uint8_t(n >> 8);
    m_bytes[at + 3] = uint8_t(n);
    return *this;
}

TBytes ResourceBlock(int id, const TBytes& data) {
    CPsdMaker m;
    m.Tag("8BIM").U16(id).U16(0);  // empty name, padded to even
    // The size is that of the data alone; the pad byte for odd data follows uncounted.
    m.U32(uint32_t(data.size())).Bytes(data);
    if (data.size() & 1) m.U8(0);
    return m.Data();
}

namespace {

// A channel's bytes after its compression code.
TBytes ChannelBody(const TBytes& plane, int width, int height, int compression) {
    // Raw planes, and those of layers without area, go out unchanged, whatever their size.
    if (compression == 0 || width <= 0 || height <= 0) return plane;
    if (compression >= 2) {
        TBytes rows = plane;
        if (compression == 3) {
            // Compression 3 stores differences to the left neighbour. Going from right to left
            // keeps that neighbour unchanged until it is used: 10, 12, 15 becomes 10, 2, 3,
            // whereas left to right would give 13 at the end.
            for (int y = 0; y < height; ++y)
                for (int x = width - 1; x > 0; --x) {
                    uint8_t* row = rows.data() + size_t(y) * width;
                    row[x] = uint8_t(row[x] - row[x - 1]);
                }
        }
        // compress() takes the room available in size and puts the bytes used there, so the buffer
        // starts at the worst case and is cut afterwards.
        uLongf size = compressBound(uLong(rows.size()));
        TBytes packed(size);
        compress(packed.data(), &size, rows.data(), uLong(rows.size()));
        packed.resize(size);
        return packed;
    }
    CPsdMaker table;
    TBytes rows;
    for (int y = 0; y < height; ++y) {
        TBytes packed(neet::PackBitsBound(size_t(width)));
        packed.resize(neet::EncodePackBitsRow(plane.data() + size_t(y) * width, size_t(width),
                                              packed.data()));
        // The table of row sizes has to precede all rows, so the two are gathered apart and joined
        // at the end.
        table.U16(int(packed.size()));
        rows.insert(rows.end(), packed.begin(), packed.end());
    }
    TBytes body = table.Data();
    body.insert(body.end(), rows.begin(), rows.end());
    return body;
}

}  // namespace

TBytes MakePsd(const TMakeFile& f) {
    CPsdMaker m;
    m.Tag("8BPS").U16(1).U16(0).U32(0).U16(f.channels).U32(uint32_t(f.height));
    m.U32(uint32_t(f.width)).U16(f.depth).U16(f.mode);
    m.U32(0);  // colour mode data
    m.U32(uint32_t(f.resources.size())).Bytes(f.resources);
    const size_t section = m.Open();
    if (!f.layers.empty()) {
        const size_t info = m.Open();
        const int count = int(f.layers.size());
        // A negative count tells readers that the merged image's first extra channel is its
        // transparency; for 5 layers it is written as 0xFFFB.
        m.U16(f.negativeCount ? (-count & 0xFFFF) : count);
        std::vector<std::vector<TBytes>> bodies;
        for (const TMakeLayer& l : f.layers) {
            // Rectangles at the ends of the int range make no planes.
            const int w =
                int(std::max<int64_t>(0, std::min<int64_t>(int64_t(l.right) - l.left, 1 << 20)));
            const int h =
                int(std::max<int64_t>(0, std::min<int64_t>(int64_t(l.bottom) - l.top, 1 << 20)));
            std::vector<TBytes> channelBodies;
            m.U32(uint32_t(l.top)).U32(uint32_t(l.left)).U32(uint32_t(l.bottom));
            m.U32(uint32_t(l.right)).U16(int(l.ids.size()));
            for (size_t c = 0; c < l.ids.size(); ++c) {
                const bool mask = l.ids[c] == -2;
                // maskRect is in file order: top, left, bottom, right.
                const int cw = mask ? l.maskRect[3] - l.maskRect[1] : w;
                const int ch = mask ? l.maskRect[2] - l.maskRect[0] : h;
                channelBodies.push_back(ChannelBody(l.planes[c], cw, ch, l.compression));
                // The stated length includes the 2-byte compression code, which is written later,
                // in front of the body.
                m.U16(l.ids[c] & 0xFFFF).U32(uint32_t(channelBodies.back().size() + 2));
            }
            bodies.push_back(channelBodies);
            m.Tag("8BIM").Tag(l.blend.c_str()).U8(l.opacity).U8(l.clipping).U8(l.flags).U8(0);
            const size_t extra = m.Open();
            if (l.hasMask) {
                m.U32(20);
                for (int v : l.maskRect) m.U32(uint32_t(v));
                m.U8(l.maskColor).U8(l.maskFlags).U16(0);
            } else {
                m.U32(0);
            }
            m.U32(0);  // blending ranges
            // The count is one byte, so a name can have at most 255 bytes.
            m.U8(int(l.name.size()));
            m.Bytes(TBytes(l.name.begin(), l.name.end()));
            for (size_t p = 0; p < neet::PsdNamePadding(l.name.size()); ++p) m.U8(0);
            if (l.section >= 0) m.Tag("8BIM").Tag("lsct").U32(4).U32(uint32_t(l.section));
            m.Close(extra);
        }
        for (size_t i = 0; i < f.layers.size(); ++i)
            for (const TBytes& body : bodies[i]) m.U16(f.layers[i].compression).Bytes(body);
        // Padding goes in before the length is closed, so it is counted in it.
        if (m.Size() & 1) m.U8(0);
        m.Close(info);
        m.U32(0);  // global layer mask
    }
    m.Close(section);
    // One code for the whole merged image: 0, raw planes.
    m.U16(0);
    // Planes not supplied are filled with 0xFF at their full size. A one-bit row is rounded up to
    // bytes, while 16-bit rows take two bytes per pixel.
    for (int c = 0; c < f.channels; ++c) {
        if (size_t(c) < f.merged.size())
            m.Bytes(f.merged[size_t(c)]);
        else
            m.Bytes(
                TBytes((f.depth == 1 ? (size_t(f.width) + 7) / 8 : size_t(f.width) * f.depth / 8) *
                           size_t(f.height),
                       0xFF));
    }
    return m.Data();
}

// A 6 x 5 file with five records, listed from the bottom up. The divider opens the group and the
// folder record ends it, so "Masked" lies inside "Folder", with "Paint" below and "Hidden" above.
TBytes SmallLayeredPsd() {
    TMakeFile f;
    f.width = 6;
    f.height = 5;
    f.channels = 3;
    TMakeLayer rgba;
    rgba.top = 1, rgba.left = 1, rgba.bottom = 4, rgba.right = 5;
    rgba.ids = {-1, 0, 1, 2};
    for (int c = 0; c < 4; ++c) {
        TBytes plane(12);
        // Each of the 12 bytes for the 4 x 3 rectangle differs from its neighbours, and each
        // channel starts 60 higher. The last value of the last channel, 258, wraps to 2.
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(c * 60 + i * 7 + 1);
        rgba.planes.push_back(plane);
    }
    rgba.compression = 1;
    rgba.name = "Paint";
    rgba.blend = "mul ";
    rgba.opacity = 200;
    TMakeLayer divider;
    divider.name = "</Layer group>";
    divider.section = neet::kPsdSectionDivider;
    TMakeLayer masked;
    masked.top = 0, masked.left = 0, masked.bottom = 5, masked.right = 6;
    masked.ids = {0, 1, 2, -2};
    masked.planes = {TBytes(30, 10), TBytes(30, 20), TBytes(30, 30), TBytes(4, 128)};
    masked.hasMask = true;
    // Rows 1 to 2 and columns 2 to 3, which is why the mask plane has 4 bytes while the others
    // have 30.
    masked.maskRect[0] = 1, masked.maskRect[1] = 2, masked.maskRect[2] = 3, masked.maskRect[3] = 4;
    masked.name = "Masked";
    TMakeLayer folder;
    folder.name = "Folder";
    folder.section = neet::kPsdSectionClosedFolder;
    folder.blend = "pass";
    TMakeLayer hidden;
    hidden.top = 2, hidden.left = 0, hidden.bottom = 3, hidden.right = 6;
    hidden.ids = {-1, 0, 1, 2};
    hidden.planes = {TBytes(6, 255), TBytes(6, 1), TBytes(6, 2), TBytes(6, 3)};
    // Bit 1 of the flags marks a layer as hidden.
    hidden.flags = 2;
    hidden.name = "Hidden";
    f.layers = {rgba, divider, masked, folder, hidden};
    f.resources = ResourceBlock(neet::kPsdResourceTargetLayer, {0, 1});
    return MakePsd(f);
}

}  // namespace psd_test_util
