// The PSD reader's decoders: raw, PackBits and ZIP channels (with and without prediction), the
// merged image's planes, and the CMYK conversion.
#include <lcms2.h>
#include <zlib.h>

#include <cstring>

#include "engine/color/icc_profiles.h"
#include "formats/psd/psd_reader_internal.h"

namespace neet {

namespace {

uint16_t PsdPixelsBe16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

// Undoes the per-row delta of "ZIP with prediction": 8-bit samples add up byte by byte, 16-bit
// ones as big-endian words.
void UndoPsdPrediction(uint8_t* rows, size_t width, size_t height, int bytesPerSample) {
    // Each row starts afresh: its first sample is stored whole, and every later one is the
    // difference from its left neighbour. Rows must be walked left to right, since row[x - 1] has
    // to be restored before it is added.
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = rows + y * width * bytesPerSample;
        if (bytesPerSample == 1) {
            // The sum wraps modulo 256, as the cast does: a restored 250 followed by a delta of 10
            // gives 4.
            for (size_t x = 1; x < width; ++x) row[x] = uint8_t(row[x] + row[x - 1]);
        } else {
            // The first sample is read before the loop, so a 16-bit row needs a width of at least
            // 1. Adding whole words keeps the carry: 0x00F0 followed by a delta of 0x0020 gives
            // 0x0110, stored as 01 10, where bytewise sums would give 00 10.
            uint16_t prev = PsdPixelsBe16(row);
            for (size_t x = 1; x < width; ++x) {
                prev = uint16_t(prev + PsdPixelsBe16(row + 2 * x));
                row[2 * x] = uint8_t(prev >> 8);
                row[2 * x + 1] = uint8_t(prev);
            }
        }
    }
}

// Inflates exactly rawSize bytes from src; any other outcome is damage.
bool InflatePsdExactly(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t rawSize) {
    z_stream z;
    // Zeroed allocator fields make zlib use its own malloc and free; inflateInit reads them, so
    // this comes first.
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(src);
    z.next_out = dst;
    size_t inLeft = srcSize;
    size_t outLeft = rawSize;
    int status = Z_OK;
    while (status == Z_OK) {
        // zlib counts in uInt, which can be narrower than size_t, so input and output are offered
        // in pieces of at most 1 GiB. next_in and next_out are moved on by inflate itself; only
        // the counts need renewing on each turn.
        const uInt inChunk = inLeft > 0x40000000u ? 0x40000000u : uInt(inLeft);
        const uInt outChunk = outLeft > 0x40000000u ? 0x40000000u : uInt(outLeft);
        z.avail_in = inChunk;
        z.avail_out = outChunk;
        status = inflate(&z, Z_NO_FLUSH);
        // inflate lowers avail_in and avail_out by what it used, so the differences are the bytes
        // consumed and produced in this turn.
        inLeft -= inChunk - z.avail_in;
        outLeft -= outChunk - z.avail_out;
        if (status == Z_OK && outLeft == 0) {
            // Every sample is out; a stream that has not said so yet may only end here.
            z.avail_out = 0;
            if (inLeft == 0) break;
            // One spare byte of room lets zlib read the end-of-stream marker and checksum that may
            // still be waiting. If that byte gets filled, the stream holds more than rawSize
            // bytes.
            uint8_t extra = 0;
            z.next_out = &extra;
            z.avail_out = 1;
            z.avail_in = inLeft > 0x40000000u ? 0x40000000u : uInt(inLeft);
            status = inflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0) status = Z_DATA_ERROR;  // more samples than the channel holds
            break;
        }
        // The input is used up while samples are still missing, so the stream is cut short; the
        // error status ends the loop.
        if (status == Z_OK && z.avail_in == 0 && inLeft == 0) status = Z_BUF_ERROR;
    }
    inflateEnd(&z);
    // Z_OK passes as well as Z_STREAM_END, so a stream that delivered all its samples but lacks
    // its ending is accepted. PsdZipInflatesTo is stricter and demands Z_STREAM_END.
    return (status == Z_STREAM_END || status == Z_OK) && outLeft == 0;
}

// High bytes of 16-bit samples, in place.
void KeepPsdHighBytes(uint8_t* samples, size_t count) {
    // Going upwards in place works because the read index 2 * i is never behind the write index i.
    // The caller shrinks the buffer afterwards.
    for (size_t i = 0; i < count; ++i) samples[i] = samples[2 * i];
}

}  // namespace

bool PsdZipInflatesTo(const uint8_t* src, size_t size, uint64_t expected) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) return false;
    uint8_t window[16384];
    uint64_t produced = 0;
    size_t inLeft = size;
    z.next_in = const_cast<Bytef*>(src);
    int status = Z_OK;
    // Stopping once produced passes expected limits the work on an oversized stream to at most one
    // window beyond the expected size.
    while (status == Z_OK && produced <= expected) {
        const uInt inChunk = inLeft > 0x40000000u ? 0x40000000u : uInt(inLeft);
        z.avail_in = inChunk;
        z.next_out = window;
        z.avail_out = sizeof window;
        status = inflate(&z, Z_NO_FLUSH);
        inLeft -= inChunk - z.avail_in;
        produced += sizeof window - z.avail_out;
        // A full window may leave output pending inside zlib even with no input left, so only a
        // window with room to spare proves the data ran out. The status stays Z_OK here and the
        // result is false.
        if (status == Z_OK && z.avail_out != 0 && inLeft == 0) break;  // input ran out
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && produced == expected;
}

// The channel's offset, size and dimensions are taken as already checked against the file, since
// no file size is passed in to test them. A channel without pixels succeeds with an empty plane,
// whatever its compression code.
bool DecodePsdChannel(const uint8_t* data, const TPsdChannel& channel, int bytesPerSample,
                      std::vector<uint8_t>* plane, std::vector<uint8_t>* scratch) {
    const size_t width = size_t(channel.width);
    const size_t height = size_t(channel.height);
    const size_t count = width * height;
    const size_t rowBytes = width * bytesPerSample;
    const size_t raw = rowBytes * height;
    const uint8_t* src = data + channel.offset;
    plane->resize(count);
    if (count == 0) return true;
    // 8-bit samples decode straight into the plane; 16-bit ones through the scratch.
    uint8_t* out = plane->data();
    if (bytesPerSample != 1) {
        scratch->resize(raw);
        out = scratch->data();
    }
    switch (channel.compression) {
        case kPsdRaw:
            // Surplus bytes after the samples are ignored; only a shortfall is an error.
            if (channel.size < raw) return false;
            std::memcpy(out, src, raw);
            break;
        case kPsdPackBits: {
            // The data opens with a big-endian 16-bit packed length for each row: 100 rows take a
            // 200-byte table, and the packed rows begin right after it.
            if (channel.size < height * 2) return false;
            const uint8_t* rows = src + height * 2;
            size_t left = channel.size - height * 2;
            for (size_t y = 0; y < height; ++y) {
                const size_t n = PsdPixelsBe16(src + 2 * y);
                // The length is tested against what is left before the row is decoded, so a false
                // table entry cannot lead past the channel's data.
                if (n > left || !DecodePackBitsRow(rows, n, out + y * rowBytes, rowBytes))
                    return false;
                rows += n;
                left -= n;
            }
            break;
        }
        case kPsdZip:
        case kPsdZipPrediction:
            if (!InflatePsdExactly(src, channel.size, out, raw)) return false;
            if (channel.compression == kPsdZipPrediction)
                UndoPsdPrediction(out, width, height, bytesPerSample);
            break;
        default:
            return false;
    }
    if (bytesPerSample != 1) {
        // Samples are big-endian, so the byte at i * 2 is the high one: 0x12 is kept from 0x1234.
        for (size_t i = 0; i < count; ++i) (*plane)[i] = out[i * bytesPerSample];
    }
    return true;
}

// The channels argument is how many leading planes to keep and must not exceed the file's own
// count, because the ZIP branch copies that many out of a buffer sized for the file's channels.
bool DecodePsdMergedPlanes(const uint8_t* data, size_t size, const TPsdFile& file, int channels,
                           std::vector<uint8_t>* planes) {
    const TPsdHeader& h = file.header;
    const bool bits = h.mode == kPsdModeBitmap;
    const int bps = bits ? 1 : file.bytesPerSample;
    const size_t width = h.columns;
    const size_t height = h.rows;
    // Bitmap rows are padded to whole bytes: 10 pixels take 2 bytes.
    const size_t rowBytes = bits ? (width + 7) / 8 : width * bps;
    const size_t planeBytes = rowBytes * height;
    const size_t total = planeBytes * size_t(channels);
    const size_t start = file.mergedOffset;
    // Tested before the subtraction below, which would otherwise wrap to a huge size.
    if (start > size) return false;
    const uint8_t* src = data + start;
    const size_t avail = size - start;
    planes->resize(total);
    uint8_t* out = planes->data();
    switch (file.mergedCompression) {
        case kPsdRaw:
            // Planes are stored one after another, so the kept ones are simply the first total
            // bytes.
            if (avail < total) return false;
            std::memcpy(out, src, total);
            break;
        case kPsdPackBits: {
            if (file.mergedTablePerChannel) {
                // A row table before each channel's rows.
                size_t at = 0;
                for (size_t k = 0; k < size_t(channels); ++k) {
                    // at never passes avail, because each advance is checked first, so avail - at
                    // cannot wrap.
                    if (avail - at < height * 2) return false;
                    const uint8_t* table = src + at;
                    at += height * 2;
                    for (size_t r = 0; r < height; ++r) {
                        const size_t n = PsdPixelsBe16(table + 2 * r);
                        if (n > avail - at ||
                            !DecodePackBitsRow(src + at, n, out + (k * height + r) * rowBytes,
                                               rowBytes))
                            return false;
                        at += n;
                    }
                }
                break;
            }
            // The row table of every channel of the file comes first, even the channels not kept.
            const size_t rowsAll = height * h.channels;
            // With 100 rows, 4 channels in the file and 3 kept, the table takes 800 bytes and only
            // its first 300 entries are used. Sizing it by the kept channels would start the rows
            // too early.
            if (avail < rowsAll * 2) return false;
            const uint8_t* rows = src + rowsAll * 2;
            size_t left = avail - rowsAll * 2;
            for (size_t r = 0; r < height * size_t(channels); ++r) {
                const size_t n = PsdPixelsBe16(src + 2 * r);
                if (n > left || !DecodePackBitsRow(rows, n, out + r * rowBytes, rowBytes)) {
                    // Some writers let rows run into each other: the planes as one stream.
                    if (!DecodePackBitsStream(src + rowsAll * 2, avail - rowsAll * 2, out, total,
                                              nullptr))
                        return false;
                    // The stream decoder began again from the first row and filled all of out, so
                    // the remaining table entries no longer matter.
                    break;
                }
                rows += n;
                left -= n;
            }
            break;
        }
        case kPsdZip:
        case kPsdZipPrediction: {
            // One stream holds all channels of the file; the ones past those kept are dropped.
            const size_t all = planeBytes * h.channels;
            std::vector<uint8_t> whole(all);
            if (!InflatePsdExactly(src, avail, whole.data(), all)) return false;
            // All channels are treated as one tall image, since prediction restarts at each row
            // anyway. Bitmaps are left out: their width counts pixels, and using it as a byte
            // count would run past the packed rows.
            if (file.mergedCompression == kPsdZipPrediction && !bits)
                UndoPsdPrediction(whole.data(), width, height * h.channels, bps);
            std::memcpy(out, whole.data(), total);
            break;
        }
        default:
            return false;
    }
    // Bitmaps have bps forced to 1, so their packed bytes never get here.
    if (bps == 2) {
        KeepPsdHighBytes(out, total / 2);
        planes->resize(total / 2);
    }
    return true;
}

CPsdCmykConverter::CPsdCmykConverter(const uint8_t* icc, size_t iccSize) {
    if (!icc || iccSize == 0) return;
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(icc, cmsUInt32Number(iccSize));
    if (!cmyk) return;
    cmsHPROFILE srgb = static_cast<cmsHPROFILE>(GetBuiltinSrgbProfile());
    if (srgb && cmsGetColorSpace(cmyk) == cmsSigCmykData) {
        // A null result leaves m_transform null, which sends Convert to the plain formula.
        m_transform = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    }
    // The transform keeps working after its source profile is closed. The sRGB handle was not
    // opened here and is left open.
    cmsCloseProfile(cmyk);
}

CPsdCmykConverter::~CPsdCmykConverter() {
    if (m_transform) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
}

// A null alpha makes every pixel opaque, and a count of zero or less leaves out untouched. With a
// profile, the member buffers serve as work space, so one converter must not run Convert on two
// threads at once.
void CPsdCmykConverter::Convert(const uint8_t* c, const uint8_t* m, const uint8_t* y,
                                const uint8_t* k, const uint8_t* alpha, int count, uint32_t* out) {
    if (count <= 0) return;
    if (m_transform) {
        m_in.resize(size_t(count) * 4);
        m_out.resize(size_t(count) * 3);
        uint8_t* in = m_in.data();
        for (int i = 0; i < count; ++i, in += 4) {
            // The transform expects 255 to mean full ink, the reverse of the stored values.
            in[0] = uint8_t(255 - c[i]);
            in[1] = uint8_t(255 - m[i]);
            in[2] = uint8_t(255 - y[i]);
            in[3] = uint8_t(255 - k[i]);
        }
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), m_in.data(), m_out.data(),
                       cmsUInt32Number(count));
        const uint8_t* rgb = m_out.data();
        for (int i = 0; i < count; ++i, rgb += 3)
            out[i] = uint32_t(alpha ? alpha[i] : 255) << 24 | uint32_t(rgb[0]) << 16 |
                     uint32_t(rgb[1]) << 8 | rgb[2];
        return;
    }
    // Stored values are 255 - ink, so (1 - ink_v)(1 - ink_k) is v k / 255^2, rounded.
    for (int i = 0; i < count; ++i) {
        const uint32_t kv = k[i];
        // Adding 127 rounds to nearest: a stored c of 200 with k of 128 gives (25600 + 127) / 255
        // = 100. The largest product, 255 * 255, still gives 255, so no component spills into its
        // neighbour.
        out[i] = uint32_t(alpha ? alpha[i] : 255) << 24 | ((c[i] * kv + 127) / 255) << 16 |
                 ((m[i] * kv + 127) / 255) << 8 | ((y[i] * kv + 127) / 255);
    }
}

}  // namespace neet
