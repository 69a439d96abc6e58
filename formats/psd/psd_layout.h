// The byte layout of Photoshop documents (version 1) shared by the PSD reader and writers: the
// header, a bounded big-endian cursor, PackBits rows both ways, blend keys both ways, padded
// names, fixed-point resolution and guides, the folder plan of layer records and its reverse,
// and the bounds a reader checks before it allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace neet {

constexpr size_t kPsdHeaderSize = 26;
// Sides past this are PSB territory; the program refuses them both ways.
constexpr int kPsdMaxSide = 30000;
constexpr int kPsdMaxChannels = 56;
// Layer and mask rectangles reach at most this far from the origin.
constexpr int32_t kPsdMaxCoordinate = 60000;

enum EPsdColorMode : int {
    kPsdModeBitmap = 0,
    kPsdModeGray = 1,
    kPsdModeIndexed = 2,
    kPsdModeRGB = 3,
    kPsdModeCMYK = 4,
    kPsdModeMultichannel = 7,
    kPsdModeDuotone = 8,
    kPsdModeLab = 9,
};

enum EPsdCompression : int {
    kPsdRaw = 0,
    kPsdPackBits = 1,
    kPsdZip = 2,
    kPsdZipPrediction = 3,
};

// The section type of a layer record ("lsct").
enum EPsdSection : int {
    kPsdSectionLayer = 0,
    kPsdSectionOpenFolder = 1,
    kPsdSectionClosedFolder = 2,
    kPsdSectionDivider = 3,
};

// Image resource ids the program reads or writes.
constexpr uint16_t kPsdResourceResolution = 1005;
constexpr uint16_t kPsdResourceTargetLayer = 1024;
constexpr uint16_t kPsdResourceGuides = 1032;
constexpr uint16_t kPsdResourceThumbnail = 1036;
constexpr uint16_t kPsdResourceIccProfile = 1039;

// Channel ids as the file's unsigned 16-bit values.
constexpr uint16_t kPsdChannelAlpha = 0xFFFF;     // -1
constexpr uint16_t kPsdChannelUserMask = 0xFFFE;  // -2
constexpr uint16_t kPsdChannelRealMask = 0xFFFD;  // -3

// Reader error codes, shown as the "invalid file", "colour depth" and "colour mode" messages.
enum EPsdError : int {
    kPsdErrorNone = 0,
    kPsdErrorInvalid = 1,
    kPsdErrorDepth = 2,
    kPsdErrorMode = 3,
};

struct TPsdHeader {
    uint16_t version = 1;
    uint16_t channels = 0;
    uint32_t rows = 0;     // height
    uint32_t columns = 0;  // width
    uint16_t depth = 8;
    uint16_t mode = kPsdModeRGB;
};

// False when there are fewer than 26 bytes or they do not start with "8BPS".
bool ParsePsdHeader(const uint8_t* data, size_t size, TPsdHeader* out);
void WritePsdHeader(const TPsdHeader& header, uint8_t out[kPsdHeaderSize]);
// What a reader makes of a parsed header: kPsdErrorNone when it is taken. Sides must be
// 1..kPsdMaxSide and channels 1..kPsdMaxChannels (else invalid); the depth 1, 8 or 16 (else
// depth); the mode 0..4 (else mode); bitmap only with one channel of 1 or 8 bits, 1 bit only
// for bitmap and 16 bits only for RGB (else depth).
int CheckPsdHeader(const TPsdHeader& header);

// Big-endian reads over bytes in memory. A read that would pass the end reads nothing, moves to
// the end and marks the cursor failed for good, so loops driven by counts in the file end.
class CPsdCursor {
public:
    CPsdCursor(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    size_t Position() const { return m_pos; }
    size_t Size() const { return m_size; }
    size_t Remaining() const { return m_size - m_pos; }
    bool Failed() const { return m_failed; }
    const uint8_t* Data() const { return m_data; }

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    // The next n bytes, or null (and failed) when fewer are left.
    const uint8_t* Take(size_t n);
    bool Skip(size_t n) { return Take(n) != nullptr || n == 0; }
    bool Read(void* out, size_t n);
    // True when the next 4 bytes are these; nothing is consumed.
    bool PeekIs(const char tag[4]) const;
    // Only forward, and not past the end (which fails the cursor).
    bool SeekTo(size_t pos);

private:
    bool Fail();

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};

// PackBits. A packet starts with a signed header n: 0..127 copies n + 1 literal bytes, -127..-1
// repeats the next byte 1 - n times, -128 is skipped.

// One row of a layer channel: src holds exactly the row's counted bytes. True when they decode
// to exactly width bytes; bytes past the width-th one may only be -128 headers. Nothing is
// written past dst[width].
bool DecodePackBitsRow(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t width);
// Packets one after another until expected bytes are out (the merged image's plane, its row
// table unused). True when that count is met exactly within srcSize; consumed (may be null)
// receives the bytes read. Nothing is written past dst[expected].
bool DecodePackBitsStream(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t expected,
                          size_t* consumed);

// The bytes the packets of src[0, srcSize) decode to, without writing them; -1 when a packet
// runs past srcSize.
int64_t PackBitsDecodedSize(const uint8_t* src, size_t srcSize);

// The most bytes EncodePackBitsRow can make of n bytes.
size_t PackBitsBound(size_t n);
// Encodes a row into dst (PackBitsBound(n) bytes of room), packets of at most 125 bytes: runs of
// three or more equal bytes as repeats, the rest as literals. Returns the bytes written.
size_t EncodePackBitsRow(const uint8_t* src, size_t n, uint8_t* dst);
// What EncodePackBitsRow returns for the row, without writing.
size_t PackBitsRowSize(const uint8_t* src, size_t n);
// A row of n copies of value: packets of 120 copies (header 0x89) and one for the rest.
size_t EncodePackBitsUniformRow(uint8_t value, size_t n, uint8_t* dst);
size_t PackBitsUniformSize(size_t n);

// Blend keys: the mode a key sets, or -1 for "norm" and unknown keys (the layer keeps its mode).
// Keys compare byte for byte, trailing blanks included.
int BlendModeFromPsdKey(const uint8_t key[4]);
// The key written for a mode; modes without their own key (inverse, ldodge, unknown) give "norm",
// add2 gives "lddg" like add.
void PsdKeyFromBlendMode(int mode, uint8_t key[4]);

// A counted name of n text bytes padded so that length byte plus text fill whole 4-byte groups:
// the bytes it takes in a record, and the zero bytes after the text.
size_t PsdPaddedNameSize(size_t n);
size_t PsdNamePadding(size_t n);

// Resolution resource fields: 16.16 pixels per inch. The document dpi is the mean of both,
// computed without overflow (0 or less means the file gives none).
int PsdResolutionDpi(uint32_t horizontal, uint32_t vertical);
uint32_t PsdResolutionFixed(int dpi);
// Guide locations are in 1/32 pixel.
double PsdGuidePosition(int32_t location);
int32_t PsdGuideLocation(double position);
// Bytes of a guide resource with count guides, and how many guides S bytes can hold.
constexpr size_t kPsdGuideHeaderSize = 16;
constexpr size_t kPsdGuideEntrySize = 5;
size_t PsdGuideCountFits(size_t dataSize, uint32_t count);

// The folder plan. A layer tree, bottom first, each node naming its parent node (-1 top level)
// and whether it is a folder, becomes record order: every folder as a divider record (-1 in
// the plan), then its contents, then its own record. Nodes whose parent is missing, not a
// folder, or part of a loop go at the top level; every node appears exactly once.
std::vector<int> PsdSectionPlan(const std::vector<int>& parents, const std::vector<bool>& folders);
// The reverse: from the records' section types (bottom first), the record index of each
// record's folder, or -1 for the top level (dividers get -1 too). A divider opens a level and
// the next folder record closes it; a folder without its divider holds nothing, and what an
// unclosed divider opened stays at the top level.
std::vector<int> PsdParentsFromSections(const std::vector<int>& types);

// Layer and mask rectangles: every side within +-kPsdMaxCoordinate and not inverted.
bool PsdRectValid(int32_t top, int32_t left, int32_t bottom, int32_t right);
// The fewest bytes a channel of width x height can take in the file with this compression at
// bytesPerSample (1 or 2), past its 2-byte compression code; -1 for an unknown compression.
int64_t PsdChannelMinBytes(int64_t width, int64_t height, int bytesPerSample, int compression);

}  // namespace neet
