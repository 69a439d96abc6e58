// The time-lapse recorder of one canvas: on each offered tick it renders the document reduced,
// fits it into a fixed frame on dark grey and appends the changed part of that frame to an
// animated PNG that stays readable after every frame.
#pragma once

#include <cstdint>
#include <string>

#include "formats/png/apng_writer.h"
#include "image/plain/image.h"

namespace neet {

class KeshelCanvas;

class CMangaTimeLapse {
public:
    static constexpr int kMaxSide = 2048;
    static constexpr uint32_t kFrameFill = 0xFF202020u;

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
    // over the rate. True when a frame went to the file.
    bool RecordFrame(KeshelCanvas& canvas, bool force, int delay);
    // The last frame once more, whole, lasting one second; then the file is finished.
    void Stop();

    bool IsRecording() const { return recording; }
    const std::wstring& GetPath() const { return path; }
    int64_t GetFileSize() const;
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetFps() const { return fps; }
    const CImage32& GetFrame() const { return frame; }
    // The writer could not open the file or a write failed.
    bool Failed() const { return !writer.IsOpen() || writer.Failed(); }
    int GetFramesWritten() const { return writer.FrameCount(); }

    // Stage timings of this recording, in ms.
    int64_t renderMs = 0;
    int64_t resampleMs = 0;
    int64_t diffMs = 0;
    int64_t writeMs = 0;
    // Counters reported at the end: ticks whose picture had not changed, resamples, difference
    // searches and frames added.
    int64_t cacheCount = 0;
    int64_t stretchCount = 0;
    int64_t diffCount = 0;
    int64_t addCount = 0;

private:
    CAPNGWriter writer;
    std::wstring path;
    bool recording = false;
    CImage32 frame;
    CImage32 lastOutput;
    CImage32 lastSource;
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
