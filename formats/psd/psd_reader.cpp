// The PSD reader's structure pass (every section parsed and every channel placed before the
// document changes) and its build pass (layers, folders, masks and settings into the document).
#include "formats/psd/psd_reader.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "base/io/file.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/psd/psd_reader_internal.h"
#include "formats/registry/builtin_codecs.h"
#include "image/plain/image.h"
#include "image/qt/image_load.h"

namespace neet {

namespace {

// The smallest layer record: rectangle, channel count, blend block and extra length.
constexpr size_t kMinRecordBytes = 16 + 2 + 12 + 4;

// Decodes bytes that need no terminating zero, since the count n goes into the QByteArray. A codec
// that Qt does not have leads to Latin-1, so a layer still gets a name, though perhaps one with
// the wrong letters.
std::wstring DecodePsdText(const char* codecName, const uint8_t* bytes, size_t n) {
    QTextCodec* codec = QTextCodec::codecForName(codecName);
    const QByteArray raw(reinterpret_cast<const char*>(bytes), int(n));
    return (codec ? codec->toUnicode(raw) : QString::fromLatin1(raw)).toStdWString();
}

// Makes a four-byte key printable for the log: a byte outside 32 to 126 becomes '?', so the bytes
// 'a', 0, 'b', 200 are shown as "a?b?". Comparisons of keys use the raw bytes, not this text.
std::string Tag4(const uint8_t* p) {
    std::string s(reinterpret_cast<const char*>(p), 4);
    for (char& ch : s)
        if (ch < 32 || ch > 126) ch = '?';
    return s;
}

// Parses one file from front to back. Run holds the outer cursor, and each length-prefixed section
// is read through a second cursor that ends where the section ends; the outer cursor is then moved
// to that end by offset. A length inside a section therefore cannot carry the parse into the next
// one. The bytes are borrowed and must outlive the filled TPsdFile, whose icc pointer leads into
// them.
class CPsdParser {
public:
    CPsdParser(const uint8_t* data, size_t size, TPsdFile* file, std::vector<std::string>* log)
        : m_data(data), m_size(size), m_file(file), m_log(log) {}

    bool Run(std::string* error);

private:
    // Keeps the first reason and drops later ones, so the message names the innermost failure even
    // when callers fail in turn. Returning false lets a caller write "return Fail(...)" or
    // "SeekTo(end) || Fail(...)".
    bool Fail(const std::string& why) {
        if (m_error.empty()) m_error = why;
        return false;
    }
    // The log is optional: DecodePSDMergedImage passes null and the lines are dropped.
    void Log(const std::string& line) {
        if (m_log) m_log->push_back(line);
    }
    bool ReadResources(CPsdCursor& c);
    bool ReadLayerAndMask(CPsdCursor& c);
    bool ReadLayerInfo(size_t start, size_t end);
    bool ReadRecord(CPsdCursor& c, TPsdRecord* record);
    bool ReadExtra(CPsdCursor& c, TPsdRecord* record, int32_t realRect[4]);
    bool PlaceChannels(CPsdCursor& c);
    bool CheckMerged(CPsdCursor& c);
    bool CheckMergedAt(size_t start, bool toTheEnd);
    bool CheckPackBitsTables(const uint8_t* at, size_t avail, uint64_t rows, uint64_t minRow,
                             uint64_t* used) const;

    // Borrowed, not copied. Cursors over a section start at this same pointer with a shorter size,
    // so their positions are offsets into the whole file and can be passed between methods.
    const uint8_t* m_data;
    size_t m_size;
    TPsdFile* m_file;
    std::vector<std::string>* m_log;
    std::string m_error;
    // The real-mask rectangle of each record, for channels of id -3.
    std::vector<std::array<int32_t, 4>> m_realRects;
};

// Reads the header and the palette, then runs the three section readers. error is written only
// when the result is false.
bool CPsdParser::Run(std::string* error) {
    CPsdCursor c(m_data, m_size);
    const uint8_t* head = c.Take(kPsdHeaderSize);
    TPsdHeader& h = m_file->header;
    if (!head || !ParsePsdHeader(head, kPsdHeaderSize, &h)) {
        *error = "Signature: Not 8BPS";
        return false;
    }
    // Depths other than 16 count as one byte per sample. One-bit bitmap rows do not use this value
    // for their length; CheckMergedAt works that out from the column count.
    m_file->bytesPerSample = h.depth == 16 ? 2 : 1;

    // Colour mode data: the palette of indexed files; skipped by its length in every mode.
    const uint32_t paletteSize = c.U32();
    // Taken in every mode, because the image resources begin right after these bytes.
    const uint8_t* palette = c.Take(paletteSize);
    if (c.Failed()) {
        *error = "colour mode data cut short";
        return false;
    }
    // The table has a fixed 768 bytes: 256 reds, then 256 greens, then 256 blues. Since it is
    // zero-filled first, a shorter palette leaves the remaining components 0, and any 8-bit index
    // stays within the table when pixels are mapped. Bytes past 768 are ignored.
    if (h.mode == kPsdModeIndexed) {
        m_file->palette.assign(768, 0);
        if (palette)
            std::memcpy(m_file->palette.data(), palette, std::min<size_t>(768, paletteSize));
    }
    // The order matters: each reader leaves the cursor at the start of the next section, and
    // CheckMerged starts from the mergedOffset that ReadLayerAndMask sets. The && chain stops at
    // the first failure.
    const bool ok = ReadResources(c) && ReadLayerAndMask(c) && CheckMerged(c);
    if (!ok) *error = m_error.empty() ? "damaged file" : m_error;
    return ok;
}

// Walks the resource blocks and keeps resolution, target layer, guides and ICC profile; other ids
// are logged and passed over by their size.
bool CPsdParser::ReadResources(CPsdCursor& c) {
    Log("");
    Log("[ReadImageResourcesBlock]");
    const uint32_t length = c.U32();
    // Tested before end is formed, so end cannot lie past the file.
    if (c.Failed() || length > c.Remaining()) return Fail("image resources cut short");
    const size_t end = c.Position() + length;
    Log("imageResourcesSize: " + std::to_string(length));
    // The blocks read inside the section only; the section's end is where the next one starts.
    CPsdCursor r(m_data, end);
    // The cursor begins at the start of the file, so it has to be moved to the section first.
    r.SeekTo(c.Position());
    // One to three bytes left over cannot hold a signature and are ignored; the seek at the end
    // passes them.
    while (r.Remaining() >= 4) {
        if (!r.PeekIs("8BIM")) {
            Log("resources end at a block without 8BIM");
            break;
        }
        r.Skip(4);
        const uint16_t id = r.U16();
        const uint8_t nameLength = r.U8();
        r.Skip(nameLength);
        // The length byte and the name together take an even number of bytes. An empty name is 1
        // byte and gets 1 byte of padding; a name of 3 letters makes 4 bytes and gets none.
        if ((nameLength + 1) & 1) r.Skip(1);
        const uint32_t size = r.U32();
        const uint8_t* body = r.Take(size);
        if (r.Failed()) return Fail("image resource " + std::to_string(id) + " cut short");
        // A body of odd size is followed by a padding byte. The last block may end the section
        // without it, so nothing is skipped when no bytes remain.
        if (size & 1) r.Skip(r.Remaining() > 0 ? 1 : 0);
        Log("ID: " + std::to_string(id) + " Size: " + std::to_string(size));
        // Limited to this block's body, so that the cases below cannot read into the next block.
        CPsdCursor b(body, size);
        switch (id) {
            case kPsdResourceResolution:
                // The horizontal value is at byte 0 and the vertical one at byte 8; the 4 bytes
                // between them are passed over.
                if (size >= 16) {
                    const uint32_t horizontal = b.U32();
                    b.Skip(4);
                    const uint32_t vertical = b.U32();
                    m_file->dpi = PsdResolutionDpi(horizontal, vertical);
                }
                break;
            case kPsdResourceTargetLayer:
                // Only the exact size is accepted. The value is not compared with the layer count
                // here, which is not known yet; OpenPSDFromMemory does that when it picks the
                // active layer.
                if (size == 2) m_file->targetLayer = b.U16();
                break;
            case kPsdResourceGuides: {
                // The count sits at byte 12 and each guide after it takes 5 bytes: a 4-byte
                // location and a 1-byte direction. The loop runs to the count that
                // PsdGuideCountFits gives for the block's size, not to the stored count.
                b.Skip(12);
                const uint32_t count = b.U32();
                const size_t n = PsdGuideCountFits(size, count);
                for (size_t i = 0; i < n; ++i) {
                    const int32_t location = b.I32();
                    const uint8_t direction = b.U8();
                    m_file->guides.push_back({direction, PsdGuidePosition(location)});
                }
                Log("guides: " + std::to_string(n));
                break;
            }
            case kPsdResourceIccProfile:
                // Points into the file's bytes rather than copying them, so the buffer has to stay
                // alive until the profile has been used. If the id occurs twice, the later block
                // wins.
                m_file->icc = body;
                m_file->iccSize = size;
                break;
            default:
                break;
        }
    }
    // Goes to the declared end even if the loop stopped early at a foreign signature.
    return c.SeekTo(end) || Fail("image resources cut short");
}

// Finds the layer info in one of two places: directly at the start of the section, or, when that
// length is 0, in a tagged block further on.
bool CPsdParser::ReadLayerAndMask(CPsdCursor& c) {
    Log("");
    Log("[ReadLayerAndMask]");
    const uint32_t length = c.U32();
    if (c.Failed() || length > c.Remaining()) return Fail("layer and mask section cut short");
    const size_t end = c.Position() + length;
    // Set before the early return below, so that a file without layers still tells CheckMerged
    // where to begin. CheckMergedAt later moves it past the compression code.
    m_file->mergedOffset = end;
    Log("layerAndMaskSize: " + std::to_string(length));
    // An empty section is valid: hasLayerRecords is not set, and the document is then built from
    // the merged image.
    if (length == 0) return true;
    CPsdCursor s(m_data, end);
    s.SeekTo(c.Position());
    const uint32_t infoLength = s.U32();
    if (s.Failed() || infoLength > s.Remaining()) return Fail("layer info cut short");
    if (infoLength > 0) {
        if (!ReadLayerInfo(s.Position(), s.Position() + infoLength)) return false;
    } else {
        // Deeper files keep their layers in a tagged block after the global layer mask.
        const uint32_t globalMask = s.U32();
        s.Skip(globalMask + (globalMask & 1));
        // A block needs 12 bytes for its signature, key and length. Fewer bytes or another
        // signature end the walk without an error, because what follows may be padding.
        while (!s.Failed() && s.Remaining() >= 12 && (s.PeekIs("8BIM") || s.PeekIs("8B64"))) {
            s.Skip(4);
            const uint8_t* key = s.Take(4);
            const uint32_t blockLength = s.U32();
            if (s.Failed() || blockLength > s.Remaining()) return Fail("tagged block cut short");
            Log("keyStr: " + Tag4(key));
            // The block is used only when the header agrees on 16 bits, since bytesPerSample, and
            // with it the channel sizes, comes from the header. Otherwise it is skipped like other
            // keys.
            if (std::memcmp(key, "Lr16", 4) == 0 && m_file->header.depth == 16) {
                if (!ReadLayerInfo(s.Position(), s.Position() + blockLength)) return false;
            }
            // Still needed after an Lr16 block: ReadLayerInfo works on offsets with its own cursor
            // and leaves s at the start of the block.
            s.Skip(blockLength);
        }
    }
    return c.SeekTo(end) || Fail("layer and mask section cut short");
}

// The records come first, one after another, and the channel data of all layers follows them in
// the same order. That is why PlaceChannels is a second walk with the same cursor.
bool CPsdParser::ReadLayerInfo(size_t start, size_t end) {
    CPsdCursor c(m_data, end);
    c.SeekTo(start);
    const int16_t signedCount = c.I16();
    // A negative count stands for the same number of layers, so -3 gives 3. The sign is not used
    // further here. Widening to int before negating makes -32768 come out as 32768.
    const size_t count = size_t(signedCount < 0 ? -int(signedCount) : int(signedCount));
    // Checked before the records are allocated, so that a false count cannot ask for more of them
    // than the bytes could hold. With 34 bytes as the smallest record, a count of 100 needs at
    // least 3400 bytes.
    if (c.Failed() || count * kMinRecordBytes > c.Remaining())
        return Fail("layer count " + std::to_string(count) + " past the bytes present");
    Log("layers: " + std::to_string(count));
    // Sized once before the loop: ReadRecord finds its index from the record's address, so the
    // vector must not grow while records are read.
    m_file->records.resize(count);
    m_realRects.assign(count, {0, 0, 0, 0});
    for (size_t i = 0; i < count; ++i) {
        Log("");
        Log("Layer: " + std::to_string(i));
        if (!ReadRecord(c, &m_file->records[i])) return false;
    }
    // A count of 0 leaves this false, which sends OpenPSDFromMemory to the merged image.
    m_file->hasLayerRecords = count > 0;
    return PlaceChannels(c);
}

// Reads the fixed part of a record, then gives the extra data to ReadExtra through a cursor that
// ends with the record. The outer cursor goes to the record's end by offset, however much
// ReadExtra used.
bool CPsdParser::ReadRecord(CPsdCursor& c, TPsdRecord* record) {
    record->top = c.I32();
    record->left = c.I32();
    record->bottom = c.I32();
    record->right = c.I32();
    const uint16_t channels = c.U16();
    if (c.Failed()) return Fail("layer record cut short");
    if (!PsdRectValid(record->top, record->left, record->bottom, record->right))
        return Fail("layer rectangle out of range");
    // Each channel entry is a 2-byte id and a 4-byte length. The test comes before the resize, so
    // that the list fits both the limit and the bytes that are left.
    if (channels > kPsdMaxChannels || size_t(channels) * 6 > c.Remaining())
        return Fail("layer channel count " + std::to_string(channels) + " out of range");
    Log("rect: " + std::to_string(record->top) + " " + std::to_string(record->left) + " " +
        std::to_string(record->bottom) + " " + std::to_string(record->right) +
        " channels: " + std::to_string(channels));
    record->channels.resize(channels);
    for (TPsdChannel& channel : record->channels) {
        channel.id = c.U16();
        channel.size = c.U32();  // the stored length, for now
    }
    if (!c.PeekIs("8BIM") && !c.PeekIs("8B64")) return Fail("layer blend signature missing");
    c.Skip(4);
    const uint8_t* key = c.Take(4);
    record->opacity = c.U8();
    // Only the value 1 means clipped; other values count as not clipped.
    record->clipping = c.U8() == 1;
    record->flags = c.U8();
    // The filler byte that completes the 12-byte blend block: signature 4, key 4, then opacity,
    // clipping, flags and filler.
    c.Skip(1);
    const uint32_t extra = c.U32();
    if (c.Failed() || extra > c.Remaining()) return Fail("layer extra data cut short");
    // May be negative for a key that is not known. OpenPSDFromMemory then leaves the new layer's
    // blend mode as it is.
    record->blendMode = BlendModeFromPsdKey(key);
    Log("blend: " + Tag4(key) + " opacity: " + std::to_string(record->opacity));
    const size_t end = c.Position() + extra;
    if (extra > 0) {
        CPsdCursor e(m_data, end);
        e.SeekTo(c.Position());
        // Valid only because record is an element of m_file->records; the index selects the
        // matching entry in m_realRects.
        const size_t index = size_t(record - m_file->records.data());
        if (!ReadExtra(e, record, m_realRects[index].data())) return false;
    }
    return c.SeekTo(end) || Fail("layer extra data cut short");
}

// Reads the parts in their fixed order: mask data, blending ranges, name, tagged blocks. Tagged
// blocks may replace what was read earlier: "luni" replaces the name, and a section block can
// replace the blend mode.
bool CPsdParser::ReadExtra(CPsdCursor& e, TPsdRecord* record, int32_t realRect[4]) {
    // Layer mask data.
    const uint32_t maskSize = e.U32();
    // The whole block is taken at once, so e stands at the blending ranges whatever part of the
    // mask data is used below.
    const uint8_t* mask = e.Take(maskSize);
    if (e.Failed()) return Fail("layer mask data past the record");
    // 18 bytes are the rectangle (16), the default colour and the flags. A shorter block, such as
    // the usual length 0, does not mark the mask as present, and the mask channel is then not
    // built.
    if (maskSize >= 18) {
        CPsdCursor m(mask, maskSize);
        TPsdMask& out = record->mask;
        out.top = m.I32();
        out.left = m.I32();
        out.bottom = m.I32();
        out.right = m.I32();
        out.defaultColor = m.U8();
        out.flags = m.U8();
        if (!PsdRectValid(out.top, out.left, out.bottom, out.right))
            return Fail("mask rectangle out of range");
        out.present = true;
        // The real mask (vector and pixel masks together) comes first; its parameters are not
        // used here.
        if (maskSize >= 36) {
            // Bytes 0 to 17 have been read. Skipping 2 more puts the real-mask rectangle at bytes
            // 20 to 35, which is why at least 36 bytes are needed. PlaceChannels uses it to size
            // the channel of id -3.
            m.Skip(2);
            for (int i = 0; i < 4; ++i) realRect[i] = m.I32();
            if (!PsdRectValid(realRect[0], realRect[1], realRect[2], realRect[3]))
                return Fail("real mask rectangle out of range");
        }
        Log("mask: " + std::to_string(out.top) + " " + std::to_string(out.left) + " " +
            std::to_string(out.bottom) + " " + std::to_string(out.right) +
            " color: " + std::to_string(out.defaultColor) + " flags: " + std::to_string(out.flags));
    }
    // Blending ranges.
    const uint32_t ranges = e.U32();
    // A length past the record is not reported here; the Failed test after the name covers this
    // skip as well.
    e.Skip(ranges);
    // The name, padded to whole 4-byte groups.
    const uint8_t nameLength = e.U8();
    const uint8_t* name = e.Take(nameLength);
    if (e.Failed()) return Fail("layer name past the record");
    // The name ends at its first zero byte, or at nameLength if there is none.
    const size_t shown = name ? std::find(name, name + nameLength, 0) - name : 0;
    // Serves as the name unless a "luni" block below supplies a Unicode one.
    record->name = DecodePsdText("Shift-JIS", name, shown);
    const size_t pad = PsdNamePadding(nameLength);
    // Limited to what is left, so a record that ends right after the name without its padding is
    // still accepted.
    e.Skip(std::min(pad, e.Remaining()));
    // Additional layer information, to the end of the record.
    while (e.Remaining() >= 12) {
        e.Skip(4);
        const uint8_t* key = e.Take(4);
        const uint32_t length = e.U32();
        const uint8_t* body = e.Take(length);
        if (e.Failed()) return Fail("additional layer information past the record");
        Log("key: " + Tag4(key) + " followSize: " + std::to_string(length));
        CPsdCursor b(body, length);
        if (std::memcmp(key, "luni", 4) == 0) {
            const uint32_t units = b.U32();
            // Comparing with half the bytes left avoids doubling an unchecked count. In a block of
            // 10 bytes, 6 remain after the count, so units may be at most 3. A larger count leaves
            // the earlier name in place.
            if (!b.Failed() && units <= b.Remaining() / 2) {
                // Some writers count a terminating zero; the name ends at the first one.
                std::wstring name = DecodePsdText("UTF-16BE", b.Take(size_t(units) * 2), units * 2);
                // When there is no zero, find returns npos and substr keeps the whole name.
                record->name = name.substr(0, name.find(L'\0'));
            }
        } else if (std::memcmp(key, "lsct", 4) == 0 || std::memcmp(key, "lsdk", 4) == 0) {
            // "lsdk" is the same block in folders nested deeply.
            const uint32_t type = b.U32();
            // A type above the divider's value is ignored, and the record keeps the section it
            // had.
            if (!b.Failed() && type <= kPsdSectionDivider) record->section = int(type);
            // The longer form holds the type, a signature and a key, 4 bytes each. The folder's
            // own blend mode then replaces the one from the blend block, provided the key is
            // known.
            if (length >= 12 && b.PeekIs("8BIM")) {
                b.Skip(4);
                const int mode = BlendModeFromPsdKey(b.Take(4));
                if (mode >= 0) record->blendMode = mode;
            }
        }
    }
    return true;
}

// Fixes offset and size for each channel, in record order and then channel order, as the data
// lies. Where the layout can be worked out (raw or PackBits with a rectangle that is not empty),
// the size is calculated and the stored length is ignored. ZIP data, unknown rectangles and empty
// ones rely on the stored length. One wrong size would shift every channel after it.
bool CPsdParser::PlaceChannels(CPsdCursor& c) {
    const int bps = m_file->bytesPerSample;
    for (size_t l = 0; l < m_file->records.size(); ++l) {
        TPsdRecord& record = m_file->records[l];
        for (TPsdChannel& channel : record.channels) {
            // Copied first, because channel.size is later overwritten with the size of the data
            // alone.
            const size_t stored = channel.size;
            channel.compression = c.U16();
            if (c.Failed()) return Fail("channel data cut short");
            // The tests below for kPsdZip and above rely on the codes being ordered raw, PackBits,
            // ZIP, ZIP with prediction.
            if (channel.compression > kPsdZipPrediction)
                return Fail("unknown compression " + std::to_string(channel.compression));
            int32_t top = record.top, left = record.left, bottom = record.bottom,
                    right = record.right;
            bool known = true;
            // Mask channels have rectangles of their own, which can differ from the layer's; the
            // layer's size would give the wrong number of rows.
            if (channel.id == kPsdChannelUserMask) {
                top = record.mask.top;
                left = record.mask.left;
                bottom = record.mask.bottom;
                right = record.mask.right;
            } else if (channel.id == kPsdChannelRealMask) {
                const std::array<int32_t, 4>& r = m_realRects[l];
                top = r[0], left = r[1], bottom = r[2], right = r[3];
                // A record without a real-mask rectangle still has the zeros from ReadLayerInfo,
                // so this is false and the stored length decides.
                known = r[2] > r[0] && r[3] > r[1];
            }
            channel.top = top;
            channel.left = left;
            channel.width = right - left;
            channel.height = bottom - top;
            const int64_t w = channel.width, h = channel.height;
            size_t size = 0;
            // The stored length includes the 2-byte compression code. The condition keeps a length
            // of 0 or 1 from wrapping round to a huge size.
            if (!known || channel.compression >= kPsdZip) {
                // Only the stored length tells where these end.
                size = stored >= 2 ? stored - 2 : 0;
            } else if (w > 0 && h > 0 && channel.compression == kPsdRaw) {
                // Multiplied in 64 bits: 3000 by 2000 samples of 2 bytes make 12,000,000 bytes.
                const uint64_t raw = uint64_t(w) * uint64_t(h) * uint64_t(bps);
                if (raw > c.Remaining()) return Fail("raw channel past the bytes present");
                size = size_t(raw);
            } else if (w > 0 && h > 0) {
                if (uint64_t(h) * 2 > c.Remaining())
                    return Fail("row table past the bytes present");
                // The table has one big-endian 16-bit byte count per row; the packed rows follow
                // it without gaps.
                const uint8_t* table = c.Data() + c.Position();
                // Every row needs a 2-byte packet per 128 samples, so a row table that promises
                // less cannot be genuine and the plane is never made for it.
                const uint64_t minRow = (uint64_t(w) * bps + 127) / 128 * 2;
                // Starts with the size of the table itself, so that the sum can be compared with
                // all the bytes left and used as the channel's size.
                uint64_t sum = uint64_t(h) * 2;
                for (int64_t y = 0; y < h; ++y) {
                    const uint32_t n = uint32_t(table[2 * y] << 8 | table[2 * y + 1]);
                    // For 300 samples of one byte, minRow is (300 + 127) / 128 * 2 = 6: two full
                    // packets and one partial packet of 2 bytes each.
                    if (n < minRow) return Fail("PackBits row too short");
                    sum += n;
                }
                // Has to come before the next loop, which follows the row counts through the data
                // without testing the end again.
                if (sum > c.Remaining()) return Fail("channel data past the bytes present");
                // Every row must decode to the channel's width, so that damage is found before
                // the document changes.
                const uint8_t* rows = table + 2 * h;
                // Rows can only be found by adding up the counts before them, so the pointer moves
                // on by n after each check.
                for (int64_t y = 0; y < h; ++y) {
                    const uint32_t n = uint32_t(table[2 * y] << 8 | table[2 * y + 1]);
                    if (PackBitsDecodedSize(rows, n) != w * bps)
                        return Fail("PackBits row of the wrong length");
                    rows += n;
                }
                size = size_t(sum);
            } else if (stored > 2) {
                size = stored - 2;
            }
            // Needed for the sizes taken from the stored length, which have not been compared with
            // the file yet.
            if (size > c.Remaining()) return Fail("channel data past the bytes present");
            if (known && w > 0 && h > 0 && channel.compression >= kPsdZip) {
                const uint64_t raw = uint64_t(w) * uint64_t(h) * uint64_t(bps);
                // Deflate cannot expand data more than about 1032 times, so 1000 bytes cannot fill
                // a plane of 1,100,000. This cheap test runs before the full inflation below.
                if (uint64_t(size) * 1032 < raw) return Fail("ZIP channel too short for its size");
                if (!PsdZipInflatesTo(c.Data() + c.Position(), size, raw))
                    return Fail("ZIP channel damaged");
            }
            // The offset is that of the data after the compression code, and size now excludes
            // that code too. DecodePsdChannel is given the channel in this form.
            channel.offset = c.Position();
            channel.size = size;
            c.Skip(size);
        }
    }
    return true;
}

bool CPsdParser::CheckMerged(CPsdCursor& c) {
    if (!c.SeekTo(m_file->mergedOffset)) return Fail("merged image missing");
    // Kept in a local because each CheckMergedAt call overwrites m_file->mergedOffset; the retries
    // have to count from the declared place.
    const size_t declared = c.Position();
    if (CheckMergedAt(declared, false)) return true;
    // Some writers leave the global layer mask length and padding out of the section's length.
    // The merged image is then looked for past zero bytes only, and taken only when it ends
    // exactly at the end of the file.
    const std::string why = m_error;
    // Tries 2, 4, 6 and 8 bytes further on. Each step tests just the two bytes it newly passes: at
    // skip 4 these are bytes 2 and 3 after the declared place, as 0 and 1 were tested at skip 2.
    // The first byte that is not zero ends the search.
    for (size_t skip = 2; skip <= 8 && declared + skip <= m_size; skip += 2) {
        if (m_data[declared + skip - 2] != 0 || m_data[declared + skip - 1] != 0) break;
        // Fail keeps an existing reason, so the old one is cleared for each attempt.
        m_error.clear();
        if (CheckMergedAt(declared + skip, true)) {
            Log("merged image found " + std::to_string(skip) + " bytes past the layer section");
            return true;
        }
    }
    // If no retry succeeds, the reason from the declared place is reported, not that of the last
    // guess.
    m_error = why;
    return false;
}

// Walks `rows` 16-bit row counts at `at` and sums them (table included) into *used; false when
// a count is below what a row needs or the rows pass the bytes available.
bool CPsdParser::CheckPackBitsTables(const uint8_t* at, size_t avail, uint64_t rows,
                                     uint64_t minRow, uint64_t* used) const {
    // The table has to fit before its counts are read.
    if (rows * 2 > avail) return false;
    uint64_t sum = rows * 2;
    for (uint64_t r = 0; r < rows; ++r) {
        const uint32_t n = uint32_t(at[2 * r] << 8 | at[2 * r + 1]);
        if (n < minRow) return false;
        sum += n;
    }
    *used = sum;
    // used is filled in even when the rows do not fit, so it has a meaning for the caller only
    // when the result is true.
    return sum <= avail;
}

// Tests whether a merged image can start at this offset and records its compression, data offset
// and table layout in m_file. With toTheEnd the data must also finish exactly at the end of the
// file, which guards against taking stray bytes for an image.
bool CPsdParser::CheckMergedAt(size_t start, bool toTheEnd) {
    CPsdCursor c(m_data, m_size);
    c.SeekTo(start);
    const TPsdHeader& h = m_file->header;
    m_file->mergedCompression = c.U16();
    // Reset for each attempt, since CheckMerged may call this several times on the same m_file.
    m_file->mergedTablePerChannel = false;
    if (c.Failed()) return Fail("merged image missing");
    // From here on the offset is that of the data behind the 2-byte compression code.
    m_file->mergedOffset = c.Position();
    // Bitmap rows are packed eight pixels to a byte and rounded up, so 100 columns take 13 bytes.
    const uint64_t rowBytes = h.mode == kPsdModeBitmap
                                  ? (uint64_t(h.columns) + 7) / 8
                                  : uint64_t(h.columns) * m_file->bytesPerSample;
    // The rows of all channels together: 200 rows in 3 channels are 600.
    const uint64_t rows = uint64_t(h.rows) * h.channels;
    const size_t avail = c.Remaining();
    switch (m_file->mergedCompression) {
        case kPsdRaw:
            if (rowBytes * rows > avail || (toTheEnd && rowBytes * rows != avail))
                return Fail("merged image cut short");
            return true;
        case kPsdPackBits: {
            const uint8_t* at = c.Data() + c.Position();
            const uint64_t minRow = (rowBytes + 127) / 128 * 2;
            uint64_t used = 0;
            // The usual layout is tried first: the row counts of all channels in one table, then
            // all the rows.
            if (CheckPackBitsTables(at, avail, rows, minRow, &used) && (!toTheEnd || used == avail))
                return true;
            // Some writers put each channel's row table right before its rows.
            uint64_t offset = 0;
            for (uint32_t k = 0; k < h.channels; ++k) {
                // offset cannot pass avail, because each successful call has confirmed that used
                // fits in what was left; the subtraction therefore does not wrap.
                if (!CheckPackBitsTables(at + offset, size_t(avail - offset), h.rows, minRow,
                                         &used))
                    return Fail("merged image cut short");
                offset += used;
            }
            if (toTheEnd && offset != avail) return Fail("merged image does not end the file");
            m_file->mergedTablePerChannel = true;
            return true;
        }
        case kPsdZip:
        case kPsdZipPrediction:
            // Only the expansion limit is tested here; the data is not inflated. Nothing stored
            // says where the ZIP data ends, so a search that needs an exact end refuses it.
            if (uint64_t(avail) * 1032 < rowBytes * rows) return Fail("merged ZIP data too short");
            return !toTheEnd || Fail("merged image not where the sections put it");
        default:
            return Fail("unknown merged compression");
    }
}

// Layer pixels: the record's channels mapped by colour mode and id into 0xAARRGGBB rows.
class CPsdLayerBuilder {
public:
    // Keeps references to the file's bytes, the parsed structure and the converter; all three must
    // outlive the builder.
    CPsdLayerBuilder(const uint8_t* data, const TPsdFile& file, CPsdCmykConverter* cmyk)
        : m_data(data), m_file(file), m_cmyk(cmyk) {}

    // Fills the layer's pixels and its mask. False means that a channel did not decode or memory
    // ran out; the layer may then be half filled, and the caller abandons the document.
    bool Build(const TPsdRecord& record, CMangaLayer* layer, int docWidth, int docHeight);
    // A folder's record: its user mask alone (folders have no pixels of their own).
    bool BuildFolder(const TPsdRecord& record, CMangaLayer* layer);

private:
    bool BuildMask(const TPsdRecord& record, const TPsdChannel& channel, CMangaLayer* layer);

    const uint8_t* m_data;
    const TPsdFile& m_file;
    CPsdCmykConverter* m_cmyk;
    // Kept from layer to layer to save allocations. A plane can therefore still hold the previous
    // layer's samples, and Build must decode or fill each plane it reads.
    std::vector<uint8_t> m_planes[5];  // colour 0..3 and alpha
    std::vector<uint8_t> m_maskPlane;
    std::vector<uint8_t> m_scratch;
    std::vector<uint32_t> m_row;
    std::vector<uint32_t> m_pixels;
};

bool CPsdLayerBuilder::Build(const TPsdRecord& record, CMangaLayer* layer, int docWidth,
                             int docHeight) {
    const int width = record.right - record.left;
    const int height = record.bottom - record.top;
    const int mode = m_file.header.mode;
    // Grey, indexed and bitmap use a single plane; only RGB and CMYK have more.
    const int colours = mode == kPsdModeCMYK ? 4 : mode == kPsdModeRGB ? 3 : 1;
    bool have[5] = {false, false, false, false, false};
    for (const TPsdChannel& channel : record.channels) {
        // Handled before the test for an empty rectangle, so a layer without pixels still gets its
        // mask.
        if (channel.id == kPsdChannelUserMask) {
            if (record.mask.present && !BuildMask(record, channel, layer)) return false;
            continue;
        }
        int slot = -1;
        if (channel.id == kPsdChannelAlpha)
            slot = 4;
        else if (channel.id < colours)
            slot = channel.id;
        // A slot below 0 is a channel with no place in the picture. With an empty rectangle there
        // is nothing to decode, whatever the channel.
        if (slot < 0 || width <= 0 || height <= 0) continue;  // spot, real-mask, extra channels
        if (!DecodePsdChannel(m_data, channel, m_file.bytesPerSample, &m_planes[slot], &m_scratch))
            return false;
        have[slot] = true;
    }
    if (width <= 0 || height <= 0) return true;
    // Channels the record lacks: no colour (ink-free white in CMYK) and, without -1, opaque.
    const size_t count = size_t(width) * size_t(height);
    // Fills the colour planes in use and the alpha plane when the record had no channel for them.
    // In RGB, slot 3 is neither filled nor read.
    for (int slot = 0; slot < 5; ++slot) {
        if (have[slot]) continue;
        if (slot < colours || slot == 4)
            m_planes[slot].assign(count, slot == 4 || mode == kPsdModeCMYK ? 255 : 0);
    }

    // The layer image covers the document and the record's rectangle.
    const int ofsx = std::min(0, record.left);
    // Offsets are 0 or negative. With left -20, right 500 and a document 400 wide, ofsx is -20,
    // the image is max(400, 500) + 20 = 520 wide, and the record starts at image column 0. With
    // left 30, ofsx is 0 and it starts at column 30.
    const int ofsy = std::min(0, record.top);
    const int imageWidth = std::max(docWidth, record.right) - ofsx;
    const int imageHeight = std::max(docHeight, record.bottom) - ofsy;
    if (imageWidth != layer->GetLayerWidth() || imageHeight != layer->GetLayerHeight()) {
        if (!layer->SetSize(imageWidth, imageHeight)) return false;
    }
    layer->SetOffset(ofsx, ofsy);
    CMangaLayer::Image32& image = layer->GetImage32();
    // As long as a full row of 128-pixel tiles, because spans are placed in the buffer at their
    // image x, not at its start.
    m_row.assign(size_t(image.columns) * 128, 0);
    m_pixels.resize(size_t(width));
    const uint8_t* palette = m_file.palette.empty() ? nullptr : m_file.palette.data();
    const int x0 = record.left - ofsx;
    for (int y = 0; y < height; ++y) {
        const size_t at = size_t(y) * size_t(width);
        const uint8_t* a = m_planes[4].data() + at;
        uint32_t* out = m_pixels.data();
        // The planes are tightly packed without row padding, so one offset serves all of them.
        if (mode == kPsdModeCMYK) {
            m_cmyk->Convert(m_planes[0].data() + at, m_planes[1].data() + at,
                            m_planes[2].data() + at, m_planes[3].data() + at, a, width, out);
        } else if (mode == kPsdModeRGB) {
            const uint8_t* r = m_planes[0].data() + at;
            const uint8_t* g = m_planes[1].data() + at;
            const uint8_t* b = m_planes[2].data() + at;
            for (int x = 0; x < width; ++x)
                out[x] = uint32_t(a[x]) << 24 | uint32_t(r[x]) << 16 | uint32_t(g[x]) << 8 | b[x];
        } else if (mode == kPsdModeIndexed && palette) {
            const uint8_t* v = m_planes[0].data() + at;
            // The palette's three parts of 256 entries each give one component; alpha comes from
            // its own plane.
            for (int x = 0; x < width; ++x)
                out[x] = uint32_t(a[x]) << 24 | uint32_t(palette[v[x]]) << 16 |
                         uint32_t(palette[256 + v[x]]) << 8 | palette[512 + v[x]];
        } else {
            const uint8_t* v = m_planes[0].data() + at;
            // Multiplying by 0x010101 copies the grey into red, green and blue: 0x80 becomes
            // 0x808080.
            for (int x = 0; x < width; ++x) out[x] = uint32_t(a[x]) << 24 | v[x] * 0x010101u;
        }
        // Turns a row of the record into a row of the image: with top -10, ofsy is -10 and row 0
        // of the record is row 0 of the image.
        const int iy = record.top - ofsy + y;
        image.GetSpan(m_row.data(), x0, iy, width);
        std::memcpy(m_row.data() + x0, out, size_t(width) * 4);
        image.PutSpan(m_row.data(), x0, iy, width);
        // Writing a span reports no error itself, so the image's count of failed allocations is
        // read after each row.
        if (image.CountFailedAllocations() > 0) return false;
    }
    layer->Optimize();
    // Comes last because the image may have been made larger than the document to take the whole
    // record.
    if (!layer->FitToDocument(docWidth, docHeight)) return false;
    return true;
}

// Uses the first user mask channel it finds. A folder without one succeeds unchanged.
bool CPsdLayerBuilder::BuildFolder(const TPsdRecord& record, CMangaLayer* layer) {
    for (const TPsdChannel& channel : record.channels)
        if (channel.id == kPsdChannelUserMask && record.mask.present)
            return BuildMask(record, channel, layer);
    return true;
}

// The layer's mask is stored inverted and in 16 bits: 0 shows and 0xFFFF hides, while the file's
// 255 shows and 0 hides. The background and each sample are converted to that form.
bool CPsdLayerBuilder::BuildMask(const TPsdRecord& record, const TPsdChannel& channel,
                                 CMangaLayer* layer) {
    CMangaLayerMask* mask = layer->AddMask(0);
    if (!mask) return false;
    CImageTile<CImage16, 128>& image = mask->image;
    // Outside the rectangle the default colour rules: 0 hides, 255 shows.
    image.Clear(record.mask.defaultColor == 0 ? 0xFFFF : 0);
    const int w = channel.width, h = channel.height;
    if (w > 0 && h > 0) {
        if (!DecodePsdChannel(m_data, channel, m_file.bytesPerSample, &m_maskPlane, &m_scratch))
            return false;
        // The mask image covers the document; what lies outside it is dropped.
        const int x0 = std::max(0, channel.left), x1 = std::min(image.width, channel.left + w);
        // Indexed by image x like the spans, hence the full tile row even for a narrow mask.
        std::vector<uint16_t> row(size_t(image.columns) * 128);
        for (int y = std::max(0, channel.top); y < std::min(image.height, channel.top + h); ++y) {
            // The mask lies wholly to the left or right of the document; the background colour
            // alone remains.
            if (x1 <= x0) break;
            image.GetSpan(row.data(), x0, y, x1 - x0);
            // Subtracting channel.left lets the loop index by document x: with left 10, src[10] is
            // the first sample of the row.
            const uint8_t* src = m_maskPlane.data() + size_t(y - channel.top) * w - channel.left;
            // Inverts and widens to 16 bits: 255 gives 0, 0 gives 255 * 257 = 65535, and 128 gives
            // 127 * 257 = 32639.
            for (int x = x0; x < x1; ++x) row[x] = uint16_t((255 - src[x]) * 257);
            image.PutSpan(row.data(), x0, y, x1 - x0);
        }
        if (image.CountFailedAllocations() > 0) return false;
    }
    mask->OnUpdate();
    // Both flag bits are negative: bit 0 set means not linked to the layer, bit 1 set means
    // disabled.
    layer->SetMaskLink((record.mask.flags & 1) == 0);
    mask->SetEnabled((record.mask.flags & 2) == 0);
    return true;
}

}  // namespace

// Runs the structure pass without touching a document. data must stay alive as long as file is
// used, since the ICC profile is referenced in place; log may be null.
bool ParsePsdStructure(const uint8_t* data, size_t size, TPsdFile* file, std::string* error,
                       std::vector<std::string>* log) {
    CPsdParser parser(data, size, file, log);
    return parser.Run(error);
}

// The buffer is a local that lives until OpenPSDFromMemory returns, which covers the use of the
// profile and channel pointers into it. The size is tested before loading, so an oversized file is
// not read at all. A file that cannot be read leaves m_error at kPsdErrorNone.
bool CPSDReader::OpenPSD(const std::wstring& path, CMangaEngine* engine, TProgressFunc progress) {
    m_log.clear();
    m_recognised = false;
    m_error = kPsdErrorNone;
    CFileBuffer file;
    if (GetFileSize(path) > kMaxPictureFileBytes || !file.Load(path)) {
        m_log.push_back("** OpenPSD ** the file cannot be read");
        return false;
    }
    return OpenPSDFromMemory(file.GetData(), size_t(file.GetSize()), engine, progress);
}

// Works in two stages. Up to engine->Reset every check only reads the data, and a failure leaves
// the document as it was. After Reset the old content is given up, and failures in building go
// through abandon.
bool CPSDReader::OpenPSDFromMemory(const uint8_t* data, size_t size, CMangaEngine* engine,
                                   TProgressFunc progress) {
    m_log.clear();
    m_recognised = false;
    m_error = kPsdErrorNone;
    m_usedCmykProfile = false;
    m_log.push_back("** OpenPSD **");
    m_log.push_back("Filesize: " + std::to_string(size) + " bytes");
    if (!engine) return false;

    TPsdFile file;
    m_recognised = size >= 4 && std::memcmp(data, "8BPS", 4) == 0;
    // The header is parsed here for the log and the checks below; ParsePsdStructure parses it
    // again into the same struct.
    if (!m_recognised || !ParsePsdHeader(data, size, &file.header)) {
        m_log.push_back("Signature: Not 8BPS");
        m_error = kPsdErrorInvalid;
        return false;
    }
    const TPsdHeader& h = file.header;
    m_log.push_back("");
    m_log.push_back("[ReadHeader]");
    m_log.push_back("Version: " + std::to_string(h.version));
    m_log.push_back("Channels: " + std::to_string(h.channels));
    m_log.push_back("Rows: " + std::to_string(h.rows));
    m_log.push_back("Columns: " + std::to_string(h.columns));
    m_log.push_back("Depth: " + std::to_string(h.depth));
    m_log.push_back("Mode: " + std::to_string(h.mode));
    // Runs before the structure pass, so that an unsupported kind of file gets its own error code
    // rather than a report of damage.
    m_error = CheckPsdHeader(h);
    if (m_error != kPsdErrorNone) {
        m_log.push_back("refused: error " + std::to_string(m_error));
        return false;
    }
    std::string why;
    if (!ParsePsdStructure(data, size, &file, &why, &m_log)) {
        m_log.push_back("damaged: " + why);
        m_error = kPsdErrorInvalid;
        return false;
    }
    // Tested before Reset, while refusing the file still costs the document nothing.
    if (file.records.size() > size_t(kDocumentMaxLayers)) {
        m_log.push_back("damaged: more layers than a document holds");
        m_error = kPsdErrorInvalid;
        return false;
    }
    const int width = int(h.columns), height = int(h.rows);

    // The merged image is decoded first when it is all there is, so that damage in it leaves
    // the document as it was.
    std::vector<uint8_t> merged;
    // The file may have fewer planes than the mode needs, or more: grey with 5 channels decodes 3
    // and uses the first. Alpha is not used when the document is built from the merged image.
    const int mergedChannels = std::min<int>(h.channels, h.mode == kPsdModeCMYK ? 4 : 3);
    if (!file.hasLayerRecords &&
        !DecodePsdMergedPlanes(data, size, file, mergedChannels, &merged)) {
        m_log.push_back("damaged: merged image");
        m_error = kPsdErrorInvalid;
        return false;
    }

    if (!engine->Reset(width, height)) {
        m_log.push_back("the document cannot be sized");
        m_error = kPsdErrorInvalid;
        return false;
    }
    // Used after Reset, when layers may be half built: it starts the document over at the same
    // size and returns false, so that callers can return its result directly.
    auto abandon = [&](const std::string& line) {
        m_log.push_back(line);
        m_error = kPsdErrorInvalid;
        engine->Initialize(width, height, kLayer32bpp);
        return false;
    };
    engine->SetDpi(file.dpi);
    engine->guides.clear();
    for (const auto& guide : file.guides) {
        CMangaGuide g;
        g.direction = guide.first;
        g.position = guide.second;
        engine->guides.push_back(g);
    }
    CMangaICCProfiles* profiles = engine->GetICCProfiles();
    // Only CMYK files hand their profile to the converter; other modes pass null. UsesProfile then
    // tells whether the profile was accepted.
    CPsdCmykConverter cmyk(h.mode == kPsdModeCMYK ? file.icc : nullptr, file.iccSize);
    m_usedCmykProfile = cmyk.UsesProfile();
    // The document takes over the CMYK profile only if the pixels were converted with it, so that
    // the two agree.
    if (profiles && file.icc && h.mode == kPsdModeCMYK && cmyk.UsesProfile()) {
        profiles->LoadCmykProfile(file.icc, int64_t(file.iccSize));
    } else if (profiles && file.icc && h.mode == kPsdModeRGB && h.depth == 8) {
        // A profile Little CMS cannot open leaves the document's profiles as they were.
        if (profiles->LoadRgbProfile(file.icc, int64_t(file.iccSize))) profiles->SetEnabled(true);
    }

    if (file.hasLayerRecords) {
        // One builder for all layers, so its buffers are reused.
        CPsdLayerBuilder builder(data, file, &cmyk);
        // Ids in record order. Parents are set by id because removing the dividers shifts the
        // indices.
        std::vector<int32_t> ids;
        const int count = int(file.records.size());
        // Layers are added in record order. The steps after the loop pair GetLayer(i) with
        // types[i], so each record must add exactly one layer, dividers included.
        for (int i = 0; i < count; ++i) {
            ReportProgressCount(progress, i, count);
            const TPsdRecord& record = file.records[size_t(i)];
            CMangaLayer* layer = engine->AddLayer(nullptr, false, false);
            if (!layer) return abandon("no room for layer " + std::to_string(i));
            ids.push_back(layer->GetId());
            layer->SetName(record.name);
            if (record.blendMode >= 0) layer->SetBlendMode(record.blendMode);
            layer->SetAlpha(record.opacity);
            layer->SetClipping(record.clipping ? 1 : 0);
            layer->SetProtectAlpha(record.flags & 1);
            // Bit 1 set means hidden, so the test is inverted; bit 0 protects transparency.
            layer->SetVisible((record.flags & 2) == 0);
            // An ordinary layer gets pixels and mask, a folder its mask alone, and a divider
            // nothing, since it is removed below.
            const bool built =
                record.section == kPsdSectionLayer
                    ? builder.Build(record, layer, width, height)
                    : record.section == kPsdSectionDivider || builder.BuildFolder(record, layer);
            if (!built) return abandon("layer " + std::to_string(i) + ": pixels damaged");
            layer->OnUpdate();
        }
        // Folders, then parents, then the dividers go (highest first, so indices hold).
        std::vector<int> types;
        for (const TPsdRecord& record : file.records) types.push_back(record.section);
        const std::vector<int> parents = PsdParentsFromSections(types);
        for (int i = 0; i < count; ++i) {
            CMangaLayer* layer = engine->GetLayer(i);
            if (!layer) continue;
            const int type = types[size_t(i)];
            if (type == kPsdSectionOpenFolder || type == kPsdSectionClosedFolder) {
                layer->SetKind(kLayerFolder);
                layer->SetFolderOpen(type == kPsdSectionOpenFolder);
            }
            // parents holds record indices, with a negative value for a layer at the top level;
            // the index is turned into the parent's id.
            if (parents[size_t(i)] >= 0) layer->SetParentId(ids[size_t(parents[size_t(i)])]);
        }
        for (int i = count - 1; i >= 0; --i)
            if (types[size_t(i)] == kPsdSectionDivider) engine->layers.RemoveAt(i);
        // A file made of dividers alone would otherwise leave a document without layers.
        if (engine->GetLayers()->GetCount() == 0) engine->AddLayer(nullptr, false, false);
    } else {
        // The merged image alone: one layer of the kind the colour mode asks for.
        const size_t plane = size_t(width) * size_t(height);
        CMangaLayer* layer = nullptr;
        if (h.mode == kPsdModeBitmap) {
            layer = engine->Add1bppLayer(nullptr, false, false);
            if (!layer) return abandon("no layer");
            CMangaLayer::Image1& image = layer->GetImage1();
            // Rounded up to whole bytes, as in CheckMergedAt. The leftmost pixel is the highest
            // bit: x = 10 is read from byte 1 with mask 0x20.
            const size_t rowBytes = (size_t(width) + 7) / 8;
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = merged.data() + size_t(y) * rowBytes;
                for (int x = 0; x < width; ++x)
                    if (row[x >> 3] & (0x80 >> (x & 7))) image.SetPixel(x, y, 1);
            }
        } else if (h.mode == kPsdModeGray && h.channels == 1) {
            layer = engine->Add8bppLayer(0, nullptr, false, false);
            if (!layer) return abandon("no layer");
            CMangaLayer::Image8& image = layer->GetImage8();
            std::vector<uint8_t> row(size_t(image.columns) * 128);
            for (int y = 0; y < height; ++y) {
                const uint8_t* src = merged.data() + size_t(y) * size_t(width);
                // The 8-bit layer stores grey inverted: white 255 becomes 0 and black 0 becomes
                // 255.
                for (int x = 0; x < width; ++x) row[x] = uint8_t(255 - src[x]);
                image.PutSpan(row.data(), 0, y, width);
            }
        } else {
            layer = engine->AddLayer(nullptr, false, false);
            if (!layer) return abandon("no layer");
            CMangaLayer::Image32& image = layer->GetImage32();
            std::vector<uint32_t> row(size_t(image.columns) * 128);
            // The merged picture is made opaque in the document, so the converter gets a constant
            // alpha row.
            std::vector<uint8_t> opaque(size_t(width), 255);
            const uint8_t* palette = file.palette.empty() ? nullptr : file.palette.data();
            for (int y = 0; y < height; ++y) {
                const size_t at = size_t(y) * size_t(width);
                const uint8_t* p0 = merged.data() + at;
                // Tests the plane count as well as the mode. With fewer planes than the mode
                // needs, the last branch reads the first plane as grey, so no plane outside the
                // buffer is read.
                if (h.mode == kPsdModeCMYK && mergedChannels == 4) {
                    cmyk.Convert(p0, p0 + plane, p0 + 2 * plane, p0 + 3 * plane, opaque.data(),
                                 width, row.data());
                } else if (h.mode == kPsdModeRGB && mergedChannels == 3) {
                    for (int x = 0; x < width; ++x)
                        row[x] = 0xFF000000u | uint32_t(p0[x]) << 16 |
                                 uint32_t(p0[plane + x]) << 8 | p0[2 * plane + x];
                } else if (h.mode == kPsdModeIndexed && palette) {
                    for (int x = 0; x < width; ++x)
                        row[x] = 0xFF000000u | uint32_t(palette[p0[x]]) << 16 |
                                 uint32_t(palette[256 + p0[x]]) << 8 | palette[512 + p0[x]];
                } else {
                    for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | p0[x] * 0x010101u;
                }
                image.PutSpan(row.data(), 0, y, width);
            }
            // Tested once after the rows; a tile that could not be allocated would leave a gap in
            // the picture.
            if (image.CountFailedAllocations() > 0) return abandon("out of memory");
        }
        layer->Optimize();
        layer->OnUpdate();
    }

    // Has to follow the removal of the dividers, which shifted the positions of the layers.
    engine->RebuildParentIndices();
    engine->RepairTree();
    const int layers = engine->GetLayers()->GetCount();
    // The stored index is used only if it is in range: with 5 layers, 3 is taken as it is, while 7
    // or a negative value selects the last layer, 4.
    const int active =
        file.targetLayer >= 0 && file.targetLayer < layers ? file.targetLayer : layers - 1;
    engine->SetActiveLayer(std::max(0, active));
    m_log.push_back("");
    m_log.push_back("End: " + std::to_string(layers) + " layers");
    return true;
}

// Decodes the flattened picture without a document. The full structure pass still runs, so damage
// in the layer section also gives kCorrupt, even though no layer is used.
ECodecStatus DecodePSDMergedImage(const uint8_t* data, size_t size, CImage32* image, int* dpi) {
    TPsdFile file;
    if (!image || !ParsePsdHeader(data, size, &file.header)) return ECodecStatus::kUnsupported;
    const TPsdHeader& h = file.header;
    const int check = CheckPsdHeader(h);
    if (check == kPsdErrorInvalid) return ECodecStatus::kTooLarge;
    if (check != kPsdErrorNone) return ECodecStatus::kUnsupported;
    std::string why;
    if (!ParsePsdStructure(data, size, &file, &why, nullptr)) return ECodecStatus::kCorrupt;
    const bool bitmap = h.mode == kPsdModeBitmap;
    // Colour, then alpha where the mode has a place for it.
    const int colours = h.mode == kPsdModeCMYK ? 4 : h.mode == kPsdModeRGB ? 3 : 1;
    // The first channel after the colours is taken as alpha, for example the fourth of an RGB
    // file. Further channels are not decoded, and indexed and bitmap pictures are opaque.
    const bool hasAlpha = !bitmap && h.mode != kPsdModeIndexed && h.channels > colours;
    const int channels = std::min<int>(h.channels, colours + (hasAlpha ? 1 : 0));
    std::vector<uint8_t> planes;
    if (!DecodePsdMergedPlanes(data, size, file, channels, &planes)) return ECodecStatus::kCorrupt;
    const int width = int(h.columns), height = int(h.rows);
    CImage32 out;
    if (!out.Resize(width, height)) return ECodecStatus::kOutOfMemory;
    const size_t plane = size_t(width) * size_t(height);
    std::vector<uint8_t> opaque(size_t(width), 255);
    CPsdCmykConverter cmyk(h.mode == kPsdModeCMYK ? file.icc : nullptr, file.iccSize);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = out.RowPtr(y);
        const size_t at = size_t(y) * size_t(width);
        // Bitmap rows are not one byte per pixel, so the offset at does not apply; that branch
        // works out its own row pointer.
        const uint8_t* p = planes.data() + (bitmap ? 0 : at);
        // The alpha plane lies right behind the colour planes; without one, a constant row of 255
        // stands in.
        const uint8_t* a = hasAlpha ? p + size_t(colours) * plane : opaque.data();
        if (bitmap) {
            // A set bit is black and a clear bit is white.
            const uint8_t* bits = planes.data() + size_t(y) * ((size_t(width) + 7) / 8);
            for (int x = 0; x < width; ++x)
                row[x] = bits[x >> 3] & (0x80 >> (x & 7)) ? 0xFF000000u : 0xFFFFFFFFu;
        } else if (h.mode == kPsdModeCMYK && channels >= 4) {
            cmyk.Convert(p, p + plane, p + 2 * plane, p + 3 * plane, a, width, row);
        } else if (h.mode == kPsdModeRGB && channels >= 3) {
            for (int x = 0; x < width; ++x)
                row[x] = uint32_t(a[x]) << 24 | uint32_t(p[x]) << 16 | uint32_t(p[plane + x]) << 8 |
                         p[2 * plane + x];
        } else if (h.mode == kPsdModeIndexed && !file.palette.empty()) {
            const uint8_t* pal = file.palette.data();
            for (int x = 0; x < width; ++x)
                row[x] = 0xFF000000u | uint32_t(pal[p[x]]) << 16 | uint32_t(pal[256 + p[x]]) << 8 |
                         pal[512 + p[x]];
        } else {
            for (int x = 0; x < width; ++x) row[x] = uint32_t(a[x]) << 24 | p[x] * 0x010101u;
        }
    }
    // The caller's image is touched only now, after all rows have been made, so a failure up to
    // this point leaves it unchanged.
    if (!image->Resize(width, height)) return ECodecStatus::kOutOfMemory;
    for (int y = 0; y < height; ++y)
        std::memcpy(image->RowPtr(y), out.RowPtr(y), size_t(width) * 4);
    // 0 tells the caller that the file gave no usable resolution.
    if (dpi) *dpi = file.dpi > 0 ? file.dpi : 0;
    return ECodecStatus::kOk;
}

// Gives a plain yes or no; the reason for a failure and the resolution are dropped.
bool ReadPSDMergedImage(const std::wstring& path, CImage32& image) {
    if (GetFileSize(path) > kMaxPictureFileBytes) return false;
    CFileBuffer file;
    if (!file.Load(path)) return false;
    return DecodePSDMergedImage(file.GetData(), size_t(file.GetSize()), &image, nullptr) ==
           ECodecStatus::kOk;
}

namespace {

// dpi is changed only when the file has a resolution, so the caller's value otherwise stands. The
// bit depth argument is left as it was.
bool ReadPsdTexture(CImage32& image, const std::wstring& path, int& dpi, int& /*bitDepth*/) {
    if (GetFileSize(path) > kMaxPictureFileBytes) return false;
    CFileBuffer file;
    if (!file.Load(path)) return false;
    int fileDpi = 0;
    if (DecodePSDMergedImage(file.GetData(), size_t(file.GetSize()), &image, &fileDpi) !=
        ECodecStatus::kOk)
        return false;
    if (fileDpi > 0) dpi = fileDpi;
    return true;
}

}  // namespace

// ReadPsdTexture is local to this source file, so handing over its address is what makes it
// callable from elsewhere.
void InstallPsdTextureReader() {
    SetPsdTextureReader(&ReadPsdTexture);
}

}  // namespace neet
