#include "formats/lapse/lapse_writer.h"

#include <new>
#include <utility>

#include "image/plain/image_ops.h"

namespace neet {

namespace {

// Emptied job buffers kept for later frames.
constexpr size_t kSpareBuffers = 4;

}  // namespace

bool CLapseWriter::Open(const std::wstring& path, int framesPerSecond) {
    Finish();
    if (!png.OpenFile(path, framesPerSecond, 0)) return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.clear();
        busy = quit = failed = false;
        written = 0;
    }
    open = true;
    worker = std::thread([this] { Run(); });
    return true;
}

bool CLapseWriter::Add(const CImage32& frame, const TRect& rect, int delayNumerator) {
    if (!open || !frame.HasPixels()) return false;
    TJob job;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (failed) return false;
        if (!spare.empty()) {
            job.pixels = std::move(spare.back());
            spare.pop_back();
        }
    }
    // Refused here as the file writer would refuse it: the first frame whole, later ones inside
    // a frame of the same size and not empty.
    if (!sized ? !rect.IsFullImage(frame.Width(), frame.Height())
               : frame.Width() != whole.Width() || frame.Height() != whole.Height() ||
                     rect.w <= 0 || rect.h <= 0 || rect.x < 0 || rect.y < 0 ||
                     rect.w > frame.Width() - rect.x || rect.h > frame.Height() - rect.y)
        return false;
    if (!job.pixels) job.pixels.reset(new (std::nothrow) CImage32());
    if (!job.pixels || !job.pixels->Resize(rect.w, rect.h)) return false;
    PasteRectAt(*job.pixels, 0, 0, frame, rect.x, rect.y, rect.w, rect.h);
    job.rect = rect;
    job.delay = delayNumerator;
    // The thread's canvas is made to the first frame's size before the thread sees a job.
    if (!sized) {
        if (!whole.Resize(frame.Width(), frame.Height())) return false;
        sized = true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(job));
    }
    wake.notify_one();
    return true;
}

void CLapseWriter::Prepare(int width, int height) {
    if (!open || sized) return;
    // The thread sees no job before the first frame: the canvas is still the owner's.
    if (whole.Resize(width, height)) Fill(whole, 0u);
    std::unique_ptr<CImage32> buffer(new (std::nothrow) CImage32());
    if (!buffer || !buffer->Resize(width, height)) return;
    Fill(*buffer, 0u);
    std::lock_guard<std::mutex> lock(mutex);
    if (spare.empty()) spare.push_back(std::move(buffer));
}

int CLapseWriter::Backlog() const {
    std::lock_guard<std::mutex> lock(mutex);
    return int(queue.size()) + (busy ? 1 : 0);
}

void CLapseWriter::Drain() const {
    if (!open) return;
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return queue.empty() && !busy; });
}

bool CLapseWriter::Finish() {
    if (!open) return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_one();
    worker.join();
    open = false;
    sized = false;
    // The thread is gone: the file and the canvas are the owner's again.
    const bool ok = png.Finish();
    whole.Resize(0, 0);
    std::lock_guard<std::mutex> lock(mutex);
    failed = failed || !ok;
    return !failed;
}

int CLapseWriter::FramesWritten() const {
    std::lock_guard<std::mutex> lock(mutex);
    return written;
}

bool CLapseWriter::Failed() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failed;
}

void CLapseWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return quit || !queue.empty(); });
        if (queue.empty()) break;  // quit, and nothing left to write
        TJob job = std::move(queue.front());
        queue.pop_front();
        busy = true;
        lock.unlock();

        Paste(whole, job.rect.x, job.rect.y, *job.pixels);
        const bool ok = png.WriteFrame(whole, job.rect, job.delay);

        lock.lock();
        busy = false;
        if (ok)
            ++written;
        else
            failed = true;
        if (spare.size() < kSpareBuffers) spare.push_back(std::move(job.pixels));
        if (queue.empty()) idle.notify_all();
    }
    idle.notify_all();
}

}  // namespace neet
