// Animated PNG files (time-lapse recordings) turned into an animated GIF or an MP4 video: which
// frames a shortened copy keeps, the frames read and handed on one at a time, and why a
// conversion stopped. Nothing reaches the target unless every frame read well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/system/progress.h"
#include "formats/registry/codec_registry.h"

namespace neet {

// Videos made from recordings play at this rate whatever the frames' own delays.
constexpr int kConvertMp4FramesPerSecond = 15;

// The frames a copy keeps when it must fit within target seconds: all while the target is 0 or
// not below the source's duration; else, in file order, a frame whenever an accumulator that
// starts at 1 and grows by target / duration per frame has reached 1, and always the last.
class CConvertFrameChoice {
public:
    CConvertFrameChoice(int frameCount, int targetSeconds, double duration);
    // Asked once for each frame in file order.
    bool Take(int index);

private:
    int m_last;
    double m_ratio = 0.0;
    double m_accumulator = 1.0;
    bool m_all = true;
};

// A frame's delay in whole centiseconds, truncated; a denominator of 0 means hundredths.
int ConvertGifDelay(int numerator, int denominator);

enum class EConvertFailure {
    kNone,
    kNotAnimation,  // no file, or not an animated PNG
    kSource,        // the frames stopped at damage, absurd sizes or memory: sourceStatus says
    kNoFrames,      // an animation that shows no frame
    kTargetBegin,   // the encoder refused the size, or the MP4 writer could not begin
    kTargetWrite,   // a frame or the file could not be written
};

struct TConvertResult {
    EConvertFailure failure = EConvertFailure::kNone;
    ECodecStatus sourceStatus = ECodecStatus::kOk;
    int code = 0;        // MP4: libav's code of the failure
    int64_t step = 0;    // MP4: the step of Begin that failed
    int framesRead = 0;  // frames of the animation read
    int framesWritten = 0;
    bool Ok() const { return failure == EConvertFailure::kNone; }
};

// What a conversion tells as it goes: progress in percent, and the time of each phase (markTime
// starts the clock, timedLog writes a label with the time since).
struct TConvertHooks {
    TProgressFunc progress = nullptr;
    std::function<void()> markTime;
    std::function<void(const char* label)> timedLog;
};

// The whole GIF in memory; out untouched unless the result is Ok.
TConvertResult ConvertApngBytesToGif(const uint8_t* data, size_t size, int targetSeconds,
                                     double duration, std::vector<uint8_t>* out,
                                     const TConvertHooks& hooks = TConvertHooks());
// Files: the target is put in place in one step, and only when every frame went in.
TConvertResult ConvertApngToGif(const std::wstring& source, const std::wstring& target,
                                int targetSeconds, double duration,
                                const TConvertHooks& hooks = TConvertHooks());
TConvertResult ConvertApngToMp4(const std::wstring& source, const std::wstring& target,
                                int targetSeconds, double duration, int bitRate,
                                const TConvertHooks& hooks = TConvertHooks());

}  // namespace neet
