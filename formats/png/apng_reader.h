// The program's own reader of animated PNG files: frames composed one by one on a canvas, every
// size, chunk and rectangle checked against the bytes before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "formats/registry/codec_registry.h"
#include "image/plain/image.h"

namespace neet {

struct TPNGHeader {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
};

struct TAPNGFrameControl {
    uint32_t sequence = 0;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int delayNumerator = 0;
    int delayDenominator = 100;  // 0 in the file reads as 100
    int dispose = 0;             // 0 none, 1 background, 2 previous
    int blend = 0;               // 0 source, 1 over
};

// What the chunks before the first image data say.
struct TPNGInfo {
    int width = 0;
    int height = 0;
    // An acTL that makes the file an animation: one only, before the image data, with a frame
    // count of 1 to 2^31 - 1. Files that break this are still pictures: their default image.
    bool animated = false;
    uint32_t frames = 0;
    uint32_t plays = 0;  // 0: for ever
    int dpi = 0;         // from pHYs in metres; 0 when absent
};

class CAPNGReader {
public:
    CAPNGReader();
    ~CAPNGReader();
    CAPNGReader(const CAPNGReader&) = delete;
    CAPNGReader& operator=(const CAPNGReader&) = delete;

    // Borrows the bytes, which must outlive the reading. False without the signature.
    bool Open(const uint8_t* data, size_t size);
    // Holds the whole file. False for a missing or unreadable file and without the signature.
    bool OpenFile(const std::wstring& path);

    // Reads chunks up to the end of the next frame and copies the composed canvas into out:
    // true with the frame's place in the file (0, 1, ...) and delay. False when no frame is
    // left: after IEND, after the acTL's count of animation frames, at the end of the bytes or
    // at damage, which Status() then tells. Every call moves on, so a loop always ends.
    bool ReadFrame(CImage32& out, int& index, int& delayNumerator, int& delayDenominator);

    // kOk while the file reads well; kCorrupt for damage (bad CRC or chunk order, a cut or
    // inconsistent stream, a bad filter type, a missing frame), kTooLarge for sizes the bytes
    // cannot fill or past the document limit, kOutOfMemory.
    ECodecStatus Status() const { return m_status; }
    const TPNGHeader& Header() const { return m_header; }
    // False for a default image that the animation does not show (IDAT before the first fcTL).
    bool LastFrameInAnimation() const { return m_lastInAnimation; }
    int Dpi() const { return m_dpi; }
    // The embedded colour profile; empty without one or when it cannot be read.
    const std::vector<uint8_t>& IccProfile() const { return m_iccProfile; }

    // A piece of a frame's compressed stream, inside the bytes read.
    struct TSpan {
        const uint8_t* data;
        size_t length;
    };

private:
    bool Fail(ECodecStatus status);
    bool ReadHeader(const uint8_t* body, uint32_t length);
    bool ReadControl(const uint8_t* body, uint32_t length);
    bool CheckSequence(uint32_t sequence);
    bool CompleteFrame(CImage32& out);
    bool DecodeFrame(int width, int height, CImage32& target);

    CFileBuffer m_file;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    ECodecStatus m_status = ECodecStatus::kOk;
    bool m_done = true;

    TPNGHeader m_header;
    bool m_haveHeader = false;
    bool m_animated = false;  // by ReadPNGInfo's rule
    uint32_t m_declaredFrames = 0;
    int m_dpi = 0;
    std::vector<uint8_t> m_iccProfile;

    uint32_t m_palette[256];
    int m_paletteEntries = 0;
    uint64_t m_colourKey = ~uint64_t(0);  // tRNS of grey and RGB files, raw samples

    TAPNGFrameControl m_control;
    bool m_controlPending = false;  // an fcTL whose data has not come yet
    bool m_idatSeen = false;
    bool m_idatDone = false;
    uint32_t m_dataType = 0;  // IDAT or fdAT while a frame's data is collected
    bool m_frameHasControl = false;
    uint32_t m_nextSequence = 0;
    std::vector<TSpan> m_spans;
    size_t m_spanBytes = 0;

    int m_delivered = 0;
    uint32_t m_animationFrames = 0;
    bool m_lastInAnimation = false;

    CImage32 m_canvas;
    CImage32 m_frame;
    CImage32 m_previous;
    std::unique_ptr<uint8_t[]> m_scratch;
    size_t m_scratchBytes = 0;
};

// Walks the chunks up to the first image data. False without the signature or an IHDR first.
bool ReadPNGInfo(const uint8_t* data, size_t size, TPNGInfo* info);
bool ReadPNGInfo(const std::wstring& path, int& width, int& height, uint32_t& frames,
                 uint32_t& plays);
// An animation by ReadPNGInfo's rule.
bool IsAPNG(const uint8_t* data, size_t size);
bool IsAPNG(const std::wstring& path);
// The playing time in seconds of an animation (each fcTL's delay, a denominator of 0 counting as
// 100); 0 for any other file.
double ReadAPNGSummary(const uint8_t* data, size_t size);
double ReadAPNGSummary(const std::wstring& path);

// Every frame of an animation, the default image included when the animation does not show it,
// at most kAPNGMaxFrames (framesLeftOut when more follow); the default image alone for a still
// PNG. animated is true for more than one frame. On any failure out is empty
// and the status says why.
constexpr int kAPNGMaxFrames = 1024;
ECodecStatus LoadAPNG(const uint8_t* data, size_t size, TDecodedPicture* out);
ECodecStatus LoadAPNG(const std::wstring& path, TDecodedPicture* out);

}  // namespace neet
