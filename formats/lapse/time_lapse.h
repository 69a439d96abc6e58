// The time-lapse recorder of one canvas: on each offered tick it renders the document reduced,
// fits it into a fixed frame on dark grey and appends the changed part of that frame to an
// animated PNG that stays readable after every frame. The file is written on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/geometry/rect.h"
#include "formats/lapse/lapse_writer.h"
#include "image/plain/image.h"

namespace neet {

class CMangaEngine;
class CMangaView;
class KeshelCanvas;
struct CMangaReducedDrawOptions;

class CMangaTimeLapse {
public:
    static constexpr int kMaxSide = 2048;
    static constexpr uint32_t kFrameFill = 0xFF202020u;
    static constexpr int kBacklog = 8;
    static constexpr int64_t kBandBudgetMs = 6;
    static constexpr int kMaxBandRows = 1 << 20;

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
    // A picture that must be drawn whole (the first, or after a new size, background or mirror)
    // is drawn a band of rows per tick, each band sized to take about kBandBudgetMs by the time
    // the last one took; its frame goes out at the tick that finishes it. A forced frame
    // finishes it at once. Tests set the rows of the next band (at least 1).
    void SetBandRows(int rows) { bandRows = rows < 1 ? 1 : rows; }
    // A whole picture is being drawn and has not yet made its frame.
    bool IsDrawingWhole() const { return drawing; }
    // The rows of the band after one of rows that took tookMs: as many as take about the budget
    // at that pace, at least 1, at most four times as many (also when no time was seen).
    static int NextBandRows(int rows, int64_t tookMs);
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
    int64_t bandCount = 0;  // bands of whole pictures drawn
    // Counters reported at the end: ticks whose picture had not changed, resamples, difference
    // searches and frames added.
    int64_t cacheCount = 0;
    int64_t stretchCount = 0;
    int64_t diffCount = 0;
    int64_t addCount = 0;

private:
    // Starts a whole picture: sizes the reduced picture and the frame's picture. False when the
    // document is too small to draw or memory ran out.
    bool BeginWhole(const CMangaEngine& document);
    // Draws the next band of the whole picture (every band left when all is set) and area-
    // averages the frame picture's rows it completes. False when a band could not be drawn.
    bool DrawBands(CMangaView& view, const CMangaReducedDrawOptions& options, bool all);
    // A rectangle of the document in reduced pixels, grown to whole pixels and mirrored with
    // the view when the recording mirrors.
    TRect ToReduced(const TRect& documentRect, bool flipped) const;
    // Draws the reduced rectangle again and area-averages the frame picture's pixels that read
    // it; the rectangle of the frame picture written, or an empty one.
    bool RedrawReduced(CMangaView& view, const CMangaReducedDrawOptions& options, const TRect& r,
                       TRect& written);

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
    // The whole picture under way: rows of reduced drawn, rows of picture averaged, the rows
    // the next band draws, and the changes told for rows already drawn (reduced pixels).
    bool drawing = false;
    bool complete = false;
    int drawnRows = 0;
    int pictureRows = 0;
    int bandRows = 0;
    TRect redrawLater;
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
