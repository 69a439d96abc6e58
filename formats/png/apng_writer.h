// The program's own PNG writer: every file it writes is an animated PNG, a still picture being
// one frame. Frames go to memory (whole files, then written atomically) or straight to a file
// that stays readable after every frame (recordings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/io/file.h"
#include "formats/registry/codec_registry.h"

namespace neet {

class CImage32;

class CAPNGWriter {
public:
    CAPNGWriter() = default;
    ~CAPNGWriter() { Close(); }
    CAPNGWriter(const CAPNGWriter&) = delete;
    CAPNGWriter& operator=(const CAPNGWriter&) = delete;

    // Starts a file whose bytes are appended to *out, which must outlive the writing. Each fcTL
    // gives its frame delayNumerator / framesPerSecond seconds (framesPerSecond clamped to
    // 1..65535); loopCount 0 plays for ever. Any earlier file is finished first.
    bool OpenMemory(std::vector<uint8_t>* out, int framesPerSecond, int loopCount);
    // Starts a file written as frames come: after every frame its acTL counts the frames whole
    // so far and the bytes are flushed, so a file cut short (a crash, a kill) still reads.
    bool OpenFile(const std::wstring& path, int framesPerSecond, int loopCount);

    // Before the first frame: false stores colour type 2 (RGB, alpha dropped) instead of 6.
    void SetKeepAlpha(bool keepAlpha) { m_keepAlpha = keepAlpha; }
    // Before the first frame: a dpi above 0 is written as a pHYs chunk.
    void SetDpi(int dpi) { m_dpi = dpi; }

    // Appends rect of image as the next frame. The first frame must be the whole image (its
    // size becomes the picture's); later ones lie inside an image of that size and are not
    // empty. False, nothing written, for a refused frame or a closed writer; false also when a
    // write failed (then every later call fails too).
    bool WriteFrame(const CImage32& image, const TRect& rect, int delayNumerator);
    bool WriteImage(const CImage32& image, int delayNumerator);

    // Writes IEND and the final acTL count and closes a file sink. False when any write
    // failed, or when no frame was written (a file needs one). Finishing twice does nothing.
    bool Finish();
    void Close() { Finish(); }

    bool IsOpen() const { return m_open; }
    bool Failed() const { return m_failed; }
    int FrameCount() const { return m_frameCount; }

private:
    bool Start(int framesPerSecond, int loopCount);
    bool Emit(const void* data, size_t n);
    // Overwrites bytes at an offset from the start of the file.
    bool Patch(int64_t offset, const void* data, size_t n);
    bool WriteChunk(uint32_t type, const uint8_t* data, size_t length);
    bool WriteHeader(int width, int height);
    bool WriteActl();
    bool WriteFrameData(const CImage32& image, const TRect& rect, bool idat);

    std::vector<uint8_t>* m_memory = nullptr;
    size_t m_memoryStart = 0;
    CBinaryFile m_file;
    bool m_toFile = false;
    int64_t m_written = 0;

    bool m_open = false;
    bool m_failed = false;
    bool m_keepAlpha = true;
    int m_dpi = 0;
    int m_framesPerSecond = 24;
    int m_loopCount = 0;
    int m_width = 0;
    int m_height = 0;
    int m_frameCount = 0;
    uint32_t m_sequence = 0;
    int64_t m_actlOffset = 0;
};

// A still picture as a one-frame file (1 frame a second, delay 1/1, looping), appended to out.
// options.keepAlpha picks colour type 6 or 2, options.dpi a pHYs chunk. out is left as it was
// on failure.
ECodecStatus EncodePNG(const CImage32& image, const TEncodeOptions& options,
                       std::vector<uint8_t>* out);

// EncodePNG with alpha kept, written atomically: false when anything failed, and then the
// previous file at path is left as it was.
bool SavePNG(const std::wstring& path, const CImage32& image);

}  // namespace neet
