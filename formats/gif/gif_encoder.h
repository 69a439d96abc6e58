// The GIF89a writer: RGBA frames become an animated GIF in memory, each frame with its own colour
// table made by cutting colour precision (ordered dithering, at most 255 colours plus the
// transparent index 0) and pixels unchanged since the previous frame written as transparent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace neet {

// The whole file that End hands over; the caller releases it with FreeGifOutput.
struct TGifOutput {
    uint8_t* data = nullptr;  // malloc'd; null on failure (sizes still set when only it failed)
    size_t size = 0;
    size_t allocated = 0;
};

void FreeGifOutput(TGifOutput* output);

// One frame cut to a colour precision: a code per pixel (red bits lowest, then green, then blue;
// 1 << depth stands for transparent) and the bit counts behind it.
struct TGifQuantizedFrame {
    uint32_t* codes = nullptr;  // width x height, row by row
    int depth = 0;              // redBits + greenBits + blueBits
    int count = 0;              // distinct codes that are not transparent
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
};

// The channel bit counts of a colour depth of 0 to 16 bits.
struct TGifChannelBits {
    int red;
    int green;
    int blue;
};
TGifChannelBits GifChannelBits(int depth);

// The sizes the encoder takes: sides of 1 to 65535 with width < 268435456 / height.
bool GifSizeAccepted(int width, int height);

class CGifEncoder {
public:
    CGifEncoder();
    ~CGifEncoder();
    CGifEncoder(const CGifEncoder&) = delete;
    CGifEncoder& operator=(const CGifEncoder&) = delete;

    // Read when a frame is quantised: pixels whose alpha is below it become transparent (0, the
    // default, keeps every pixel; above 255 none).
    void SetAlphaThreshold(int threshold) { m_alphaThreshold = threshold; }
    // Written by Begin into the looping block: 0 loops for ever.
    void SetLoopCount(uint16_t count) { m_loopCount = count; }

    // False (and nothing held) for sizes GifSizeAccepted refuses or when the working memory
    // cannot be had.
    bool Begin(int width, int height);
    // One frame of width x height pixels of 4 bytes R, G, B, A. pitch is the byte distance from
    // one row to the next, 0 for width x 4; a negative pitch reads the rows bottom up from the
    // last row of the buffer that starts at pixels. The delay saturates to 0..65535 centiseconds;
    // maxBitDepth is clamped to 1..16. False without a started encoder, for null pixels or a pitch
    // shorter than a row (the encoder is kept), and when memory runs out (the encoder is freed).
    bool Frame(const uint8_t* pixels, int centiseconds, int maxBitDepth, int pitch);
    // The header, every frame and the trailer in one buffer; the encoder is freed. All fields 0
    // when nothing was started or a frame failed.
    TGifOutput End();
    void FreeState();

    bool IsStarted() const { return m_head != nullptr; }
    int FrameCount() const { return m_frames; }
    // The last frame added, as quantised.
    const TGifQuantizedFrame& LastFrame() const { return m_previous; }

private:
    struct TBlock;
    struct TQuantizeTables;

    void QuantizeFrame(const uint8_t* firstRow, ptrdiff_t pitch, int depth);
    bool QuantizeAtDepth(const uint8_t* firstRow, ptrdiff_t pitch, int depth, bool stopAt256);
    bool EncodeFrame(int centiseconds);
    void Append(TBlock* block);

    int m_width = 0;
    int m_height = 0;
    int m_frames = 0;
    int m_alphaThreshold = 0;
    uint16_t m_loopCount = 0;
    TGifQuantizedFrame m_previous;
    TGifQuantizedFrame m_current;
    int16_t* m_dictionary = nullptr;      // (code << 8 | index) -> code, -1 empty
    int32_t* m_dictionaryKeys = nullptr;  // the entries filled since the last clear
    uint8_t* m_indexMap = nullptr;        // colour code -> colour-table index
    uint8_t* m_used = nullptr;            // one flag per colour code
    TQuantizeTables* m_tables = nullptr;
    TBlock* m_head = nullptr;
    TBlock* m_tail = nullptr;
};

}  // namespace neet
