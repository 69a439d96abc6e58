/*
 * Walks a PSD file from its first byte to its last and stops at the first thing that does not add
 * up, giving the reason as text. One cursor goes through the header, colour mode data, resources,
 * layer section and merged image in file order. Length fields are turned into end positions and
 * compared with where the cursor really stands. Layer records are collected first, because their
 * channel data follows only after the last record. Only a narrow form passes: PackBits data, no
 * blending ranges, no global mask, and no additional blocks but "luni" and "lsct".
 */
#include "tests/formats/psd/psd_test_file.h"

namespace psd_test {

// Gives the first channel with this id, or null. The pointer goes into the record's own vector and
// holds only while that is unchanged.
const TPsdChannel* TPsdRecord::Channel(int id) const {
    for (const TPsdChannel& c : channels)
        if (c.id == id) return &c;
    return nullptr;
}

namespace {

// One channel: its compression code and rows of width bytes; PackBits only, as the writer makes.
std::string ReadChannel(neet::CPsdCursor& in, int width, int height, size_t length,
                        std::vector<uint8_t>* out) {
    // Taken before the compression code, because the length in the layer record counts those two
    // bytes too. A channel without rows has nothing else, so its length must be 2.
    const size_t start = in.Position();
    const int code = in.U16();
    out->assign(size_t(width) * size_t(height), 0);
    if (code != neet::kPsdPackBits) return "channel compression " + std::to_string(code);
    std::vector<uint16_t> sizes(static_cast<size_t>(height));
    // The packed sizes of all rows stand together ahead of the first row's data, so the table must
    // be read whole before any row.
    for (uint16_t& s : sizes) s = in.U16();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = in.Take(sizes[size_t(y)]);
        if (!row) return "channel rows cut";
        if (!neet::DecodePackBitsRow(row, sizes[size_t(y)], out->data() + size_t(y) * width,
                                     size_t(width)))
            return "bad PackBits row " + std::to_string(y);
    }
    // Catches a wrong length in the record even when each row decoded well.
    if (in.Position() - start != length) return "channel length disagrees";
    return std::string();
}

}  // namespace

// Clears the result first, so one TPsdFile can be used again. After a failure it holds what was
// read up to that point.
std::string ParsePsd(const std::vector<uint8_t>& bytes, TPsdFile* out) {
    *out = TPsdFile();
    if (!neet::ParsePsdHeader(bytes.data(), bytes.size(), &out->header)) return "header";
    neet::CPsdCursor in(bytes.data(), bytes.size());
    // The header was parsed from the raw bytes, so the cursor still stands at 0 and has to be
    // moved past it.
    in.Skip(neet::kPsdHeaderSize);
    if (in.U32() != 0) return "colour mode data";
    const uint32_t resourceLength = in.U32();
    const size_t resourceEnd = in.Position() + resourceLength;
    while (in.Position() < resourceEnd && !in.Failed()) {
        if (!in.PeekIs("8BIM")) return "resource signature";
        in.Skip(4);
        const int id = in.U16();
        const size_t nameLength = in.U8();
        const uint8_t* name = in.Take(nameLength);
        // A null pointer is an error only when there were bytes to take; empty names are allowed.
        if (!name && nameLength) return "resource name";
        out->resourceNames.emplace_back(reinterpret_cast<const char*>(name), nameLength);
        // The count byte is part of what is padded to even: an empty name takes 1 byte and gets a
        // pad, a name of 3 takes 4 and gets none.
        if ((nameLength + 1) % 2) in.Skip(1);
        const uint32_t size = in.U32();
        const uint8_t* data = in.Take(size);
        if (!data) return "resource data";
        // A later resource with the same id replaces the earlier one here, while resourceNames
        // keeps an entry for each.
        out->resources[id].assign(reinterpret_cast<const char*>(data), size);
        // The pad byte is not counted in the size: 5 bytes of data take 6 in the file.
        if (size % 2) in.Skip(1);
    }
    // The loop also ends when a block runs past the section, so the end must be met exactly.
    if (in.Position() != resourceEnd) return "resource section length";

    const uint32_t sectionLength = in.U32();
    const size_t sectionEnd = in.Position() + sectionLength;
    out->hasLayerSection = sectionLength != 0;
    if (sectionLength) {
        const uint32_t infoLength = in.U32();
        const size_t infoEnd = in.Position() + infoLength;
        // Signed in the format, but only positive counts are walked. With a negative one no record
        // is read, and the data left over fails the length check below.
        const int count = in.I16();
        for (int r = 0; r < count && !in.Failed(); ++r) {
            TPsdRecord record;
            record.top = in.I32();
            record.left = in.I32();
            record.bottom = in.I32();
            record.right = in.I32();
            const int channels = in.U16();
            for (int c = 0; c < channels; ++c) {
                TPsdChannel channel;
                channel.id = in.I16();
                channel.length = in.U32();
                // Only the id and length are known at this point; the pixels are filled in by the
                // second loop.
                record.channels.push_back(channel);
            }
            if (!in.PeekIs("8BIM")) return "blend signature";
            in.Skip(4);
            const uint8_t* key = in.Take(4);
            if (!key) return "blend key";
            record.key.assign(reinterpret_cast<const char*>(key), 4);
            record.opacity = in.U8();
            record.clipping = in.U8();
            record.flags = in.U8();
            in.U8();
            const uint32_t extra = in.U32();
            const size_t extraEnd = in.Position() + extra;
            const uint32_t maskSize = in.U32();
            // The long form is a rectangle of 16 bytes, the default colour, the flags and 2 bytes
            // of padding, 20 in all.
            if (maskSize != 0 && maskSize != 20) return "mask size";
            if (maskSize == 20) {
                record.hasMask = true;
                record.maskTop = in.I32();
                record.maskLeft = in.I32();
                record.maskBottom = in.I32();
                record.maskRight = in.I32();
                record.maskDefault = in.U8();
                record.maskFlags = in.U8();
                in.Skip(2);
            }
            if (in.U32() != 0) return "blending ranges";
            const size_t nameStart = in.Position();
            const size_t nameLength = in.U8();
            const uint8_t* name = in.Take(nameLength);
            if (!name && nameLength) return "name";
            if (nameLength) record.name.assign(reinterpret_cast<const char*>(name), nameLength);
            in.Skip(neet::PsdNamePadding(nameLength));
            // Covers the count byte, the name and its padding: "Paint" takes 1 + 5 + 2 = 8, a
            // multiple of 4.
            record.nameField = in.Position() - nameStart;
            while (in.Position() < extraEnd && !in.Failed()) {
                if (!in.PeekIs("8BIM")) return "additional signature";
                in.Skip(4);
                const uint8_t* tag = in.Take(4);
                const uint32_t length = in.U32();
                const size_t blockEnd = in.Position() + length;
                const std::string k(reinterpret_cast<const char*>(tag), 4);
                if (k == "luni") {
                    const uint32_t units = in.U32();
                    // The block must hold the count and its units and nothing more: 8 units need a
                    // length of 20.
                    if (4 + 2 * size_t(units) != length) return "luni length";
                    for (uint32_t u = 0; u < units; ++u) record.luni.push_back(char16_t(in.U16()));
                } else if (k == "lsct") {
                    // The short form holds the section type alone; the long one adds a signature
                    // and the folder's blend key.
                    if (length != 4 && length != 12) return "lsct length";
                    record.section = int(in.U32());
                    if (length == 12) {
                        if (!in.PeekIs("8BIM")) return "lsct signature";
                        in.Skip(4);
                        const uint8_t* folderKey = in.Take(4);
                        if (!folderKey) return "lsct key";
                        record.sectionKey.assign(reinterpret_cast<const char*>(folderKey), 4);
                    }
                } else {
                    // An unknown block is refused instead of skipped, so a block newly added to
                    // the writer fails here until it is handled.
                    return "unexpected block " + k;
                }
                if (in.Position() != blockEnd) return "block length " + k;
            }
            if (in.Position() != extraEnd) return "extra data length";
            out->records.push_back(std::move(record));
        }
        if ((in.Position() - (infoEnd - infoLength)) % 2) in.Skip(1);
        // Channel data carries no ids of its own and is matched by order alone: records as listed,
        // and within each its channels as listed.
        for (TPsdRecord& record : out->records) {
            for (TPsdChannel& channel : record.channels) {
                // The mask channel has its own rectangle, often smaller than the layer's: with a 6
                // x 5 layer and a 2 x 2 mask it decodes to 4 bytes, not 30.
                const bool mask = channel.id == -2;
                const int w = mask ? record.maskRight - record.maskLeft : record.Width();
                const int h = mask ? record.maskBottom - record.maskTop : record.Height();
                const std::string why = ReadChannel(in, w, h, channel.length, &channel.pixels);
                if (!why.empty()) return why;
            }
        }
        if (in.Position() != infoEnd) return "layer info length";
        if (in.U32() != 0) return "global layer mask info";
        if (in.Position() != sectionEnd) return "layer section length";
    }

    const int code = in.U16();
    if (code != neet::kPsdPackBits) return "merged compression";
    const int channels = out->header.channels;
    const int h = int(out->header.rows);
    // One-bit rows are rounded up to whole bytes, so 21 columns take 3. Any other depth is counted
    // as one byte per pixel.
    const int rowBytes =
        out->header.depth == 1 ? int(out->header.columns + 7) / 8 : int(out->header.columns);
    // Unlike layer channels, the merged image has one code and one size table for all its
    // channels. Row y of channel c is entry c * h + y: with 9 rows, row 2 of channel 1 is entry
    // 11.
    std::vector<uint16_t> sizes(size_t(channels) * h);
    for (uint16_t& s : sizes) s = in.U16();
    for (int c = 0; c < channels; ++c) {
        std::vector<uint8_t> plane(size_t(rowBytes) * h);
        for (int y = 0; y < h; ++y) {
            const uint16_t n = sizes[size_t(c) * h + y];
            const uint8_t* row = in.Take(n);
            if (!row || !neet::DecodePackBitsRow(row, n, plane.data() + size_t(y) * rowBytes,
                                                 size_t(rowBytes)))
                return "merged row";
        }
        out->merged.push_back(std::move(plane));
    }
    // Most single reads above are not checked one by one; the cursor remembers a failed one, and
    // it is reported here at the latest.
    if (in.Failed()) return "cut short";
    if (in.Remaining() != 0) return "bytes after the merged image";
    return std::string();
}

}  // namespace psd_test
