// The time-lapse recorder of one canvas: on each offered tick it renders the document reduced,
// fits it into a fixed frame on dark grey and appends the changed part of that frame to an
// animated PNG that stays readable after every frame. The file is written on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/lapse/lapse_writer.h"
#include "image/plain/image.h"

namespace neet {

class KeshelCanvas;

class CMangaTimeLapse {
public:
    static constexpr int kMaxSide = 2048;
    static constexpr uint32_t kFrameFill = 0xFF202020u;
    static constexpr int kBacklog = 8;

    CMangaTimeLapse();
    ~CMangaTimeLapse();
    CMangaTimeLapse(const CMangaTimeLapse&) = delete;
    CMangaTimeLapse& operator=(const CMangaTimeLapse&) = delete;

    // Opens the file (a file that cannot be made leaves the writer closed: the recorder still
    // records, and writes nothing). Sides are held to 1..2048 and the rate to 1..1000. A
    // recording already running is finished first.
    void Start(const std::wstring& path, int width, int height, int fps, bool mirror,
               bool showSelection, bool includeDraft);
    // A frame when one interval has passed since the last and the picture changed.
    bool RecordFrameIfDue(KeshelCanvas& canvas) { return RecordFrame(canvas, false, 1); }
    // force skips the interval and the unchanged-picture test; delay is the frame's numerator
    // over the rate. True when a frame was handed to the writer. A tick that finds the writer
    // kBacklog frames behind is skipped unless forced; its change goes out with the next frame.
    bool RecordFrame(KeshelCanvas& canvas, bool force, int delay);
    // The last frame once more, whole, lasting one second; then the file is finished.
    void Stop();

    bool IsRecording() const { return recording; }
    const std::wstring& GetPath() const { return path; }
    // Bytes in the file as of now (the writer may still hold frames).
    int64_t GetFileSize() const;
    // Waits, without limit, until every frame handed over is in the file.
    void Flush() const { writer.Drain(); }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetFps() const { return fps; }
    const CImage32& GetFrame() const { return frame; }
    // The writer could not open the file or a write failed.
    bool Failed() const { return !writer.IsOpen() || writer.Failed(); }
    // Frames in the file, once those handed over are written.
    int GetFramesWritten() const {
        writer.Drain();
        return writer.FramesWritten();
    }

    // Stage timings of this recording, in ms.
    int64_t renderMs = 0;
    int64_t resampleMs = 0;
    int64_t diffMs = 0;
    int64_t writeMs = 0;    // handing frames over; the writing itself is the thread's
    int64_t skipCount = 0;  // ticks skipped while the writer was behind
    int64_t partCount = 0;  // ticks that drew only the changed part again
    // Counters reported at the end: ticks whose picture had not changed, resamples, difference
    // searches and frames added.
    int64_t cacheCount = 0;
    int64_t stretchCount = 0;
    int64_t diffCount = 0;
    int64_t addCount = 0;

private:
    // What a reduced picture was drawn from; a difference means drawing it whole.
    struct TReducedState {
        const void* document = nullptr;
        int width = 0;
        int height = 0;
        uint32_t background = 0;
        bool flipped = false;
        bool checker = false;
        uint64_t history = 0;
    };

    CLapseWriter writer;
    // The document reduced by a power of two, its scale, the frame's picture area-averaged from
    // it and where that sits in the frame; all kept between ticks and redrawn where changed.
    CImage32 reduced;
    double reducedScale = 1.0;
    CImage32 picture;
    int pictureX = 0;
    int pictureY = 0;
    TReducedState reducedState;
    // The document's changes since the last frame, gathered by its display cache.
    std::shared_ptr<TRect> changes;
    std::wstring path;
    bool recording = false;
    CImage32 frame;
    CImage32 lastOutput;
    int64_t lastFrameTime = 0;
    bool anyFrame = false;
    int width = 1;
    int height = 1;
    int fps = 1;
    bool mirror = false;
    bool showSelection = false;
    bool includeDraft = true;
};

}  // namespace neet
