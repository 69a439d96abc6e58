/*
 * Writes images as PNG chunks, either to a file or onto the end of a byte vector, with the first
 * image as both default image and first animation frame. Opening resets the counters and writes
 * the signature; the first accepted frame adds the header chunks, then each frame gets an fcTL and
 * its deflated rows. Finish adds IEND and puts the real frame count into the acTL near the start.
 * Failed writes set m_failed, which blocks further output until the next opening. Alpha and
 * resolution must be set before the first frame, because the header fixes them.
 */
#include "formats/png/apng_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/io/atomic_file.h"
#include "formats/png/png_chunks.h"
#include "image/plain/image.h"

namespace neet {

namespace {

// Rows handed to deflate at once: large enough to keep it busy, small enough to stay in cache.
constexpr size_t kBandBytes = 256 * 1024;

// Scan lines of filter type 0 (none), R G B [A] bytes from 0xAARRGGBB words.
template <int kChannels>
void EncodeRows(const CImage32& image, const TRect& rect, int firstRow, int rows, uint8_t* out) {
    for (int y = firstRow; y < firstRow + rows; ++y) {
        const uint32_t* src = image.RowPtr(y) + rect.x;
        *out++ = 0;
        for (int x = 0; x < rect.w; ++x) {
            const uint32_t p = src[x];
            // A word of 0xFF102030 becomes the bytes 10 20 30, followed by FF when there are four
            // channels; with three, alpha is dropped.
            out[0] = uint8_t(p >> 16);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p);
            if (kChannels == 4) out[3] = uint8_t(p >> 24);
            out += kChannels;
        }
    }
}

using EncodeRowsFunction = void (*)(const CImage32&, const TRect&, int, int, uint8_t*);

int ClampInt(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

// Resets the counters of an earlier run but leaves m_keepAlpha and m_dpi as they are. The frame
// rate becomes the 16-bit denominator of each delay, hence the range 1 to 65535; a 0 there would
// read as 100.
bool CAPNGWriter::Start(int framesPerSecond, int loopCount) {
    m_failed = false;
    m_framesPerSecond = ClampInt(framesPerSecond, 1, 65535);
    m_loopCount = std::max(0, loopCount);
    m_width = m_height = 0;
    m_frameCount = 0;
    m_sequence = 0;
    m_actlOffset = 0;
    m_written = 0;
    m_open = true;
    if (!Emit(kPNGSignature, sizeof(kPNGSignature))) {
        m_open = false;
        return false;
    }
    return true;
}

bool CAPNGWriter::OpenMemory(std::vector<uint8_t>* out, int framesPerSecond, int loopCount) {
    // An output still open is completed first, even if the new target then turns out to be null.
    Finish();
    if (!out) return false;
    m_memory = out;
    // Bytes already in the vector are kept; file offsets count from here, so Patch adds this
    // start.
    m_memoryStart = out->size();
    m_toFile = false;
    return Start(framesPerSecond, loopCount);
}

bool CAPNGWriter::OpenFile(const std::wstring& path, int framesPerSecond, int loopCount) {
    Finish();
    m_memory = nullptr;
    m_toFile = true;
    if (!m_file.OpenWrite(path)) {
        m_toFile = false;
        return false;
    }
    return Start(framesPerSecond, loopCount);
}

bool CAPNGWriter::Emit(const void* data, size_t n) {
    if (m_failed) return false;
    if (m_toFile) {
        if (!m_file.Write(data, int64_t(n))) m_failed = true;
    } else {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_memory->insert(m_memory->end(), p, p + n);
    }
    m_written += int64_t(n);
    return !m_failed;
}

// Overwrites bytes already written and leaves the write position at the end. In a file it moves
// relative to m_written: with 53 bytes written and offset 33, it goes back 20, writes 20 and moves
// on by 0.
bool CAPNGWriter::Patch(int64_t offset, const void* data, size_t n) {
    if (m_failed) return false;
    if (!m_toFile) {
        std::memcpy(m_memory->data() + m_memoryStart + size_t(offset), data, n);
        return true;
    }
    const int64_t back = m_written - offset;
    if (!m_file.Skip(-back) || !m_file.Write(data, int64_t(n)) || !m_file.Skip(back - int64_t(n))) {
        m_failed = true;
    }
    return !m_failed;
}

// Length, type, data, CRC. The CRC covers the type and the data but not the length.
bool CAPNGWriter::WriteChunk(uint32_t type, const uint8_t* data, size_t length) {
    uint8_t head[8];
    PutBE32(head, uint32_t(length));
    PutBE32(head + 4, type);
    uint8_t crc[4];
    PutBE32(crc, PNGChunkCrc(type, data, length));
    return Emit(head, 8) && (length == 0 || Emit(data, length)) && Emit(crc, 4);
}

// Rewrites the whole 20-byte chunk, since a new count also changes the CRC. The count is at least
// 1 because 0 is not valid in an acTL.
bool CAPNGWriter::WriteActl() {
    uint8_t body[8];
    PutBE32(body, uint32_t(std::max(1, m_frameCount)));
    PutBE32(body + 4, uint32_t(m_loopCount));
    uint8_t chunk[20];
    PutBE32(chunk, 8);
    PutBE32(chunk + 4, kChunkACTL);
    std::memcpy(chunk + 8, body, 8);
    PutBE32(chunk + 16, PNGChunkCrc(kChunkACTL, body, 8));
    return Patch(m_actlOffset, chunk, sizeof(chunk));
}

bool CAPNGWriter::WriteHeader(int width, int height) {
    uint8_t ihdr[13];
    PutBE32(ihdr, uint32_t(width));
    PutBE32(ihdr + 4, uint32_t(height));
    ihdr[8] = 8;
    // Colour type 6 is RGBA and 2 is RGB. WriteFrameData reads m_keepAlpha again for each frame,
    // so it must not change once this is written.
    ihdr[9] = m_keepAlpha ? 6 : 2;
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    if (!WriteChunk(kChunkIHDR, ihdr, sizeof(ihdr))) return false;
    // A valid acTL from the start (one frame), so that the file reads at every moment.
    m_actlOffset = m_written;
    // The zero-filled chunk reserves the 20 bytes, because Patch can replace bytes but not insert
    // them; WriteActl then fills them in.
    uint8_t actl[8] = {};
    if (!WriteChunk(kChunkACTL, actl, sizeof(actl)) || !WriteActl()) return false;
    if (m_dpi > 0) {
        // pHYs counts pixels per metre: 96 dpi / 0.0254 is 3779.5, stored as 3780.
        const uint32_t perMetre = uint32_t(std::lround(m_dpi / 0.0254));
        uint8_t phys[9];
        PutBE32(phys, perMetre);
        PutBE32(phys + 4, perMetre);
        phys[8] = 1;  // metres
        if (!WriteChunk(kChunkPHYS, phys, sizeof(phys))) return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

// Deflates the rectangle as one zlib stream, fed in bands of rows and cut into chunks wherever the
// output buffer fills, regardless of row borders.
bool CAPNGWriter::WriteFrameData(const CImage32& image, const TRect& rect, bool idat) {
    const int channels = m_keepAlpha ? 4 : 3;
    const EncodeRowsFunction encode = m_keepAlpha ? EncodeRows<4> : EncodeRows<3>;
    const size_t rowBytes = 1 + size_t(rect.w) * size_t(channels);
    // At least one row, even if it exceeds the band size. An RGBA row 1000 pixels wide takes 4001
    // bytes, which gives 65 rows.
    const int bandRows = int(std::max<size_t>(1, std::min<size_t>(kBandBytes / rowBytes, rect.h)));
    std::vector<uint8_t> band(rowBytes * size_t(bandRows));
    // An fdAT chunk carries its sequence number before the stream bytes.
    const size_t prefix = idat ? 0 : 4;
    uint8_t out[4 + kPNGDataChunkBytes];

    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) {
        m_failed = true;
        return false;
    }
    auto emitChunk = [&](size_t streamBytes) {
        // fcTL and fdAT share one counter, while IDAT has no number: the first frame's fcTL takes
        // 0, the second's takes 1 and its data chunks continue from 2.
        if (!idat) PutBE32(out, m_sequence++);
        return WriteChunk(idat ? kChunkIDAT : kChunkFDAT, out, prefix + streamBytes);
    };
    zs.next_out = out + prefix;
    zs.avail_out = uInt(kPNGDataChunkBytes);
    bool ok = true;
    for (int y = rect.y; ok && y < rect.Bottom(); y += bandRows) {
        const int rows = std::min(bandRows, rect.Bottom() - y);
        encode(image, rect, y, rows, band.data());
        zs.next_in = band.data();
        zs.avail_in = uInt(size_t(rows) * rowBytes);
        const bool last = y + rows >= rect.Bottom();
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            const int ret = deflate(&zs, flush);
            // Z_BUF_ERROR is not a failure here: it just means no progress was possible, as when a
            // full buffer was emitted after the input had run out.
            if (ret == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            // A full buffer may hide output still pending inside deflate, so it is emitted and
            // deflate is called again, even if the input is used up.
            if (zs.avail_out == 0) {
                ok = emitChunk(kPNGDataChunkBytes);
                zs.next_out = out + prefix;
                zs.avail_out = uInt(kPNGDataChunkBytes);
                if (!ok) break;
                continue;
            }
            // The band must be fully consumed before the next one overwrites it; the last band
            // runs on until the stream has ended.
            if (last ? ret == Z_STREAM_END : zs.avail_in == 0) break;
        }
    }
    const size_t tail = kPNGDataChunkBytes - zs.avail_out;
    // The remainder goes out as a shorter chunk; if the stream ended exactly at a full buffer, no
    // empty chunk follows.
    if (ok && tail > 0) ok = emitChunk(tail);
    deflateEnd(&zs);
    if (!ok) m_failed = true;
    return ok;
}

// Rejects an unsuitable image or rectangle before writing anything and without setting m_failed,
// so the caller can go on with another frame. The first frame must cover its whole image and sets
// the canvas size for the later ones.
bool CAPNGWriter::WriteFrame(const CImage32& image, const TRect& rect, int delayNumerator) {
    if (!m_open || m_failed || !image.HasPixels()) return false;
    const bool first = m_frameCount == 0;
    if (first) {
        if (!rect.IsFullImage(image.Width(), image.Height())) return false;
    } else {
        if (image.Width() != m_width || image.Height() != m_height) return false;
        // Comparing with the space left avoids overflow in x + w: on a canvas 100 wide, x 90 and w
        // 20 fail because 20 > 10.
        if (rect.w <= 0 || rect.h <= 0 || rect.x < 0 || rect.y < 0 || rect.w > m_width - rect.x ||
            rect.h > m_height - rect.y)
            return false;
    }
    if (first && !WriteHeader(image.Width(), image.Height())) return false;

    uint8_t fctl[26];
    PutBE32(fctl, m_sequence++);
    PutBE32(fctl + 4, uint32_t(rect.w));
    PutBE32(fctl + 8, uint32_t(rect.h));
    PutBE32(fctl + 12, uint32_t(rect.x));
    PutBE32(fctl + 16, uint32_t(rect.y));
    // The delay is this number over the frame rate, so 1 at 25 frames per second lasts 40 ms.
    PutBE16(fctl + 20, uint32_t(ClampInt(delayNumerator, 0, 65535)));
    PutBE16(fctl + 22, uint32_t(m_framesPerSecond));
    fctl[24] = 0;  // dispose: none
    fctl[25] = 0;  // blend: source
    if (!WriteChunk(kChunkFCTL, fctl, sizeof(fctl))) return false;
    if (!WriteFrameData(image, rect, first)) return false;
    ++m_frameCount;
    // A file gets its new count and a flush after each frame, so an interrupted run lacks little
    // more than IEND. In memory the count stays at 1 until Finish.
    if (m_toFile) {
        if (!WriteActl()) return false;
        if (std::fflush(m_file.GetStream()) != 0) {
            m_failed = true;
            return false;
        }
    }
    return true;
}

bool CAPNGWriter::WriteImage(const CImage32& image, int delayNumerator) {
    return WriteFrame(image, TRect(image.Width(), image.Height()), delayNumerator);
}

// Returns false if nothing is open, so a second call does no harm, and also if no frame was
// written. The file is closed in either outcome of the writes.
bool CAPNGWriter::Finish() {
    if (!m_open) return false;
    m_open = false;
    bool ok = m_frameCount > 0;
    if (ok) ok = WriteChunk(kChunkIEND, nullptr, 0) && WriteActl();
    if (m_toFile) {
        if (!m_file.Close()) ok = false;
        m_toFile = false;
    }
    m_memory = nullptr;
    return ok && !m_failed;
}

ECodecStatus EncodePNG(const CImage32& image, const TEncodeOptions& options,
                       std::vector<uint8_t>* out) {
    if (!out || !image.HasPixels()) return ECodecStatus::kUnsupported;
    const size_t before = out->size();
    CAPNGWriter writer;
    bool ok = writer.OpenMemory(out, 1, 0);
    writer.SetKeepAlpha(options.keepAlpha);
    writer.SetDpi(options.dpi);
    ok = ok && writer.WriteImage(image, 1);
    // Finish stands first so that it runs even after a failure and the writer lets go of the
    // vector before it is resized.
    ok = writer.Finish() && ok;
    if (!ok) {
        // Cuts off partial output, leaving the caller's earlier bytes as they were.
        out->resize(before);
        return ECodecStatus::kWriteFailed;
    }
    return ECodecStatus::kOk;
}

bool SavePNG(const std::wstring& path, const CImage32& image) {
    std::vector<uint8_t> bytes;
    // Encoding completes in memory first, so a failure here never touches the file at path.
    if (EncodePNG(image, TEncodeOptions(), &bytes) != ECodecStatus::kOk) return false;
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace neet
