/*
 * Builds the parts of a PSD file that surround its layers, with numbers stored high byte first.
 * Resource payloads are put together first and then wrapped by AppendPsdResource, which adds
 * signature, name and padding; AppendPsdResourceSection joins such finished blocks behind one
 * total length. The merged picture takes another path: it is measured first, then packed straight
 * into space reserved in the output. A false result may leave part of a block in the output
 * buffer.
 */
#include "formats/psd/psd_writer_resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/io/byte_buffer.h"
#include "engine/document/drawing_aids.h"
#include "formats/psd/psd_pack.h"
#include "image/plain/image.h"

namespace neet {

namespace {

// Both grid fields of the guides block, as every writer of this block stores them.
constexpr int kGuideGrid = 576;

}  // namespace

bool AppendPsdHeader(CByteBuffer& out, int channels, int width, int height, int depth, int mode) {
    TPsdHeader header;
    header.channels = uint16_t(channels);
    header.rows = uint32_t(height);
    header.columns = uint32_t(width);
    header.depth = uint16_t(depth);
    header.mode = uint16_t(mode);
    uint8_t bytes[kPsdHeaderSize];
    WritePsdHeader(header, bytes);
    return out.Append(bytes, kPsdHeaderSize);
}

bool AppendPsdResource(CByteBuffer& out, int id, const char* name, const uint8_t* data,
                       int64_t size) {
    // Padding is judged from the start of this block, so it comes out the same wherever the block
    // lands in out.
    const int64_t start = out.GetSize();
    const size_t nameLength = std::strlen(name);
    // Each append stands before "&& ok", so it still runs after a failure, while ok stays false
    // once it has become false.
    bool ok = out.Append("8BIM", 4);
    ok = out.AppendInt16(id, true) && ok;
    // The count is a single byte, so a name may have at most 255 characters.
    ok = out.AppendByte(int(nameLength)) && ok;
    ok = out.Append(name, int64_t(nameLength)) && ok;
    // Signature, id, count and name take 7 bytes plus the name: "Resolution" gives 17 and gets a
    // pad byte, "TargetLayer" gives 18 and gets none.
    if ((out.GetSize() - start) % 2) ok = out.AppendByte(0) && ok;
    ok = out.AppendInt32(int32_t(size), true) && ok;
    ok = out.Append(data, size) && ok;
    // The size written above leaves this pad byte out, so a reader has to round an odd size up to
    // reach the next block.
    if ((out.GetSize() - start) % 2) ok = out.AppendByte(0) && ok;
    return ok;
}

bool AppendPsdResolution(CByteBuffer& out, int dpi) {
    CByteBuffer data;
    const int32_t fixed = int32_t(PsdResolutionFixed(dpi));
    for (int axis = 0; axis < 2; ++axis) {
        data.AppendInt32(fixed, true);
        data.AppendInt16(1, true);  // pixels per inch
        data.AppendInt16(2, true);  // sizes shown in centimetres
    }
    // The results of the single appends go unread; Failed() is asked once for all of them before
    // the payload is used.
    return !data.Failed() && AppendPsdResource(out, kPsdResourceResolution, "Resolution",
                                               data.GetData(), data.GetSize());
}

bool AppendPsdTargetLayer(CByteBuffer& out, int index) {
    // High byte first, and only the low 16 bits are kept: index 258 becomes 1, 2.
    const uint8_t data[2] = {uint8_t(uint16_t(index) >> 8), uint8_t(index)};
    return AppendPsdResource(out, kPsdResourceTargetLayer, "TargetLayer", data, 2);
}

bool AppendPsdThumbnail(CByteBuffer& out, const CImage32* thumbnail, TPsdJpegEncoder encoder) {
    // A thumbnail is optional, so going without one counts as success and does not stop the save.
    if (!thumbnail || !encoder || !thumbnail->HasPixels()) return true;
    uint8_t* jpeg = nullptr;
    int64_t jpegSize = 0;
    if (!encoder(*thumbnail, &jpeg, &jpegSize) || !jpeg || jpegSize <= 0) {
        // The encoder may have set the block and still count as failed, for instance with a size
        // of 0. Freeing null does nothing, so one path serves every case.
        std::free(jpeg);
        return true;
    }
    const int w = thumbnail->Width();
    const int h = thumbnail->Height();
    // Rows of 24-bit pixels rounded up to whole 4-byte units: a width of 5 needs 15 bytes and gets
    // (120 + 31) / 32 * 4 = 16.
    const int32_t rowBytes = ((w * 24 + 31) / 32) * 4;
    CByteBuffer data;
    data.AppendInt32(1, true);  // JPEG
    data.AppendInt32(w, true);
    data.AppendInt32(h, true);
    data.AppendInt32(rowBytes, true);
    data.AppendInt32(rowBytes * h, true);
    data.AppendInt32(int32_t(jpegSize), true);
    data.AppendInt16(24, true);
    data.AppendInt16(1, true);
    data.Append(jpeg, jpegSize);
    std::free(jpeg);
    return !data.Failed() && AppendPsdResource(out, kPsdResourceThumbnail, "Thumbnail",
                                               data.GetData(), data.GetSize());
}

bool AppendPsdGuides(CByteBuffer& out, const std::vector<CMangaGuide>& guides) {
    if (guides.empty()) return true;
    CByteBuffer data;
    data.AppendInt32(1, true);
    data.AppendInt32(kGuideGrid, true);
    data.AppendInt32(kGuideGrid, true);
    data.AppendInt32(int32_t(guides.size()), true);
    // Each guide adds 5 bytes to the 16 before it, so one guide makes a payload of 21, which
    // AppendPsdResource pads to even.
    for (const CMangaGuide& guide : guides) {
        data.AppendInt32(PsdGuideLocation(guide.position), true);
        data.AppendByte(guide.direction & 0xFF);
    }
    return !data.Failed() &&
           AppendPsdResource(out, kPsdResourceGuides, "Guides", data.GetData(), data.GetSize());
}

bool AppendPsdIccProfile(CByteBuffer& out, const std::vector<uint8_t>& profile) {
    if (profile.empty()) return true;
    return AppendPsdResource(out, kPsdResourceIccProfile, "ICC Profile", profile.data(),
                             int64_t(profile.size()));
}

bool AppendPsdResourceSection(CByteBuffer& out, const std::vector<const CByteBuffer*>& blocks) {
    int64_t total = 0;
    // The blocks already contain their own pad bytes, so the plain sum is the section's length. No
    // pointer in the list may be null; an empty list gives a length of 0.
    for (const CByteBuffer* block : blocks) total += block->GetSize();
    bool ok = out.AppendInt32(int32_t(total), true);
    for (const CByteBuffer* block : blocks)
        ok = out.Append(block->GetData(), block->GetSize()) && ok;
    return ok;
}

namespace {

// Carries the caller's fill and its context through the packer's single source pointer.
struct TChannelRows {
    TPsdRowFill fill;
    void* context;
    int channels;
};

// The packer asks for row y of all channels at once; this splits the request into one fill call
// per channel, each writing to its own row buffer.
void FillByChannel(const void* source, int y, uint8_t*, uint8_t* const* rows) {
    const TChannelRows& r = *static_cast<const TChannelRows*>(source);
    for (int c = 0; c < r.channels; ++c) r.fill(r.context, c, y, rows[c]);
}

}  // namespace

bool AppendPsdMergedImage(CByteBuffer& out, int channels, int rowBytes, int height,
                          TPsdRowFill fill, void* context, TProgressFunc progress) {
    TChannelRows source{fill, context, channels};
    std::vector<TPsdPackUnit> units(1);
    units[0].channels = channels;
    units[0].rows = std::max(height, 0);
    units[0].rowBytes = rowBytes;
    units[0].fill = FillByChannel;
    units[0].source = &source;
    CPsdPacker packer;
    // The channel range is tested before Count runs, and a refusal here leaves out untouched.
    if (channels < 1 || channels > kPsdPackMaxChannels || !packer.Count(units)) return false;
    const int64_t length = PlacePsdMergedChannels(units, 0, packer, 0);
    uint8_t* block = out.BeginAppend(length);
    if (!block) return false;
    block[0] = 0;
    block[1] = uint8_t(kPsdPackBits);
    const bool ok = packer.Write(block);
    // Closes the reservation made by BeginAppend whether or not packing succeeded; ok tells the
    // buffer which it was.
    out.EndAppend(length, ok);
    // Reported as complete even when Write failed, so success must be read from the return value.
    ReportProgress(progress, channels, channels);
    return ok;
}

// The four bytes at pos must already have been appended, usually as a placeholder. A value of 300
// is stored as 00 00 01 2C.
void PokePsdInt32(CByteBuffer& out, int64_t pos, uint32_t value) {
    uint8_t* p = out.GetData() + pos;
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

}  // namespace neet
