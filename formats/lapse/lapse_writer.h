// The time-lapse file's writer thread: frames are handed over as the changed rectangle only, and
// a thread of its own compresses and appends them, so a recording tick never waits on zlib or
// the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/geometry/rect.h"
#include "formats/png/apng_writer.h"
#include "image/plain/image.h"

namespace neet {

class CLapseWriter {
public:
    CLapseWriter() = default;
    ~CLapseWriter() { Finish(); }
    CLapseWriter(const CLapseWriter&) = delete;
    CLapseWriter& operator=(const CLapseWriter&) = delete;

    // Opens the file on the calling thread (so a failure shows at once) and starts the thread.
    // A file already open is finished first.
    bool Open(const std::wstring& path, int framesPerSecond);
    // Hands over rect of frame (a frame of the file's size; the first one must be whole).
    // False when the writer is closed or has failed; the pixels are copied before it returns.
    bool Add(const CImage32& frame, const TRect& rect, int delayNumerator);
    // Before the first frame: makes the memory a whole frame of that size needs now, so the tick
    // that hands it over does not wait for fresh pages. Does nothing once a frame came or while
    // the writer is closed.
    void Prepare(int width, int height);
    // Frames handed over and not yet in the file.
    int Backlog() const;
    // Waits, without limit, until every frame handed over is in the file.
    void Drain() const;
    // Drains, ends the file and stops the thread; twice does nothing.
    bool Finish();

    bool IsOpen() const { return open; }
    // Frames in the file and whether a write failed, both as of now.
    int FramesWritten() const;
    bool Failed() const;

private:
    struct TJob {
        std::unique_ptr<CImage32> pixels;  // the rectangle's pixels alone
        TRect rect;
        int delay = 1;
    };

    void Run();

    // Only the writer thread touches these while it runs (and only the owner before and after).
    CAPNGWriter png;
    CImage32 whole;

    std::thread worker;
    bool open = false;   // the owner's
    bool sized = false;  // the owner's: whole has the file's size

    // Locked by mutex.
    mutable std::mutex mutex;
    std::condition_variable wake;
    mutable std::condition_variable idle;
    std::deque<TJob> queue;
    std::vector<std::unique_ptr<CImage32>> spare;  // emptied job buffers, kept to spare allocations
    bool busy = false;
    bool quit = false;
    bool failed = false;
    int written = 0;
};

}  // namespace neet
