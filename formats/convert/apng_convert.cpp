/*
 * Converts an animated PNG to a GIF or an MP4 through one shared reading loop, EachChosenFrame, to
 * which each target supplies a begin and a put callback. The loop checks the source, asks
 * CConvertFrameChoice about the animation's frames in order and calls begin just before the first
 * kept one, so a source without frames never opens the target. Loop and callbacks record failures
 * in the same TConvertResult, which the callers test before they complete the target. The GIF is
 * built whole in memory and then written to disk; the MP4 goes to its writer frame by frame and is
 * abandoned on failure.
 */
#include "formats/convert/apng_convert.h"

#include <algorithm>
#include <climits>

#include "base/io/atomic_file.h"
#include "base/io/file.h"
#include "formats/gif/gif_encoder.h"
#include "formats/gif/still_gif.h"
#include "formats/mp4/mp4_writer.h"
#include "formats/png/apng_reader.h"
#include "image/plain/image.h"

namespace neet {

CConvertFrameChoice::CConvertFrameChoice(int frameCount, int targetSeconds, double duration)
    : m_last(frameCount - 1) {
    // A NaN duration compares false everywhere: it keeps every frame.
    m_all = targetSeconds <= 0 || !(double(targetSeconds) < duration);
    // Reached only when 0 < targetSeconds < duration, so the divisor is positive and the ratio
    // stays below 1.
    if (!m_all) m_ratio = double(targetSeconds) / duration;
}

// With 10 frames, a target of 2 and a duration of 8 the ratio is 0.25: frame 0 is taken at 1.0 and
// leaves 0.25, frames 1 to 3 raise that to 1.0, frame 4 is taken, then 8, and 9 as the last. Every
// call moves the accumulator, so asking twice about a frame shifts the later picks.
bool CConvertFrameChoice::Take(int index) {
    const bool take = m_all || m_accumulator >= 1.0 || index == m_last;
    if (take) m_accumulator -= 1.0;
    m_accumulator += m_ratio;
    return take;
}

int ConvertGifDelay(int numerator, int denominator) {
    if (denominator <= 0) denominator = 100;
    // Multiplied in 64 bits because a large numerator times 100 overflows an int. A delay of 1/15
    // gives 100 / 15 = 6; the cap of 65535 is the most GIF's 16-bit delay field holds.
    const int64_t centiseconds = int64_t(std::max(numerator, 0)) * 100 / denominator;
    return int(std::min<int64_t>(centiseconds, 65535));
}

namespace {

void Mark(const TConvertHooks& hooks) {
    // Calling an empty std::function throws, so hooks left unset are skipped.
    if (hooks.markTime) hooks.markTime();
}

void Log(const TConvertHooks& hooks, const char* label) {
    if (hooks.timedLog) hooks.timedLog(label);
}

// Reads the animation's frames in file order and hands the chosen ones to put (image, delay
// numerator, denominator); begin (width, height) runs before the first. Either may fill in the
// result's failure and answer false, which ends the reading.
template <class TBegin, class TPut>
TConvertResult EachChosenFrame(const uint8_t* data, size_t size, int targetSeconds, double duration,
                               const TConvertHooks& hooks, bool timeDecode, TBegin begin,
                               TPut put) {
    TConvertResult result;
    TPNGInfo info;
    CAPNGReader reader;
    if (!data || !ReadPNGInfo(data, size, &info) || !info.animated || !reader.Open(data, size)) {
        result.failure = EConvertFailure::kNotAnimation;
        return result;
    }
    const int count = int(std::min<uint32_t>(info.frames, INT_MAX));
    CConvertFrameChoice choice(count, targetSeconds, duration);
    CImage32 frame;
    bool begun = false;
    for (;;) {
        int index = 0;
        int numerator = 0;
        int denominator = 100;
        if (timeDecode) Mark(hooks);
        // False means either the end of the animation or an error; reader.Status() tells them
        // apart after the loop.
        if (!reader.ReadFrame(frame, index, numerator, denominator)) break;
        if (timeDecode) Log(hooks, "APNG Decode: ");
        // A default image in front of the animation is no frame of it.
        if (!reader.LastFrameInAnimation()) continue;
        // Counts animation frames only, so a default image that was passed over does not shift the
        // choice.
        const int k = result.framesRead++;
        if (choice.Take(k)) {
            if (!begun && !begin(reader.Header().width, reader.Header().height, &result))
                return result;
            begun = true;
            // The frame goes out with its own delay. The delays of skipped frames are not added to
            // it, which is how a thinned GIF gets shorter.
            if (!put(frame, numerator, denominator, &result)) return result;
            result.framesWritten++;
        }
        ReportProgressPercent(hooks.progress, double(k) / double(count) * 100.0);
    }
    // Damage found after some frames were already put still fails the whole conversion, so callers
    // must not keep what was written so far.
    if (reader.Status() != ECodecStatus::kOk) {
        result.failure = EConvertFailure::kSource;
        result.sourceStatus = reader.Status();
    } else if (result.framesWritten == 0) {
        result.failure = EConvertFailure::kNoFrames;
    }
    return result;
}

}  // namespace

TConvertResult ConvertApngBytesToGif(const uint8_t* data, size_t size, int targetSeconds,
                                     double duration, std::vector<uint8_t>* out,
                                     const TConvertHooks& hooks) {
    CGifEncoder encoder;
    auto begin = [&encoder](int width, int height, TConvertResult* result) {
        if (encoder.Begin(width, height)) return true;
        result->failure = EConvertFailure::kTargetBegin;
        return false;
    };
    auto put = [&encoder](const CImage32& frame, int numerator, int denominator,
                          TConvertResult* result) {
        const std::vector<uint8_t> rgba = imageToRgbaBytes(frame);
        if (!rgba.empty() && encoder.Frame(rgba.data(), ConvertGifDelay(numerator, denominator), 16,
                                           frame.Width() * 4))
            return true;
        result->failure = EConvertFailure::kTargetWrite;
        return false;
    };
    TConvertResult result =
        EachChosenFrame(data, size, targetSeconds, duration, hooks, false, begin, put);
    // Returning without End is fine: the encoder's destructor frees the frames gathered so far.
    if (!result.Ok()) return result;
    TGifOutput file = encoder.End();
    if (file.data && out) {
        out->assign(file.data, file.data + file.size);
    } else {
        result.failure = EConvertFailure::kTargetWrite;
    }
    // The bytes were copied into out and still belong to this function; the call also copes with
    // null data.
    FreeGifOutput(&file);
    return result;
}

TConvertResult ConvertApngToGif(const std::wstring& source, const std::wstring& target,
                                int targetSeconds, double duration, const TConvertHooks& hooks) {
    CFileBuffer file;
    if (!file.Load(source)) {
        TConvertResult result;
        result.failure = EConvertFailure::kNotAnimation;
        return result;
    }
    std::vector<uint8_t> gif;
    TConvertResult result = ConvertApngBytesToGif(file.GetData(), size_t(file.GetSize()),
                                                  targetSeconds, duration, &gif, hooks);
    // The target is not touched unless the whole GIF was built.
    if (result.Ok() && !WriteFileAtomically(target, gif.data(), gif.size()))
        result.failure = EConvertFailure::kTargetWrite;
    return result;
}

TConvertResult ConvertApngToMp4(const std::wstring& source, const std::wstring& target,
                                int targetSeconds, double duration, int bitRate,
                                const TConvertHooks& hooks) {
    CFileBuffer file;
    if (!file.Load(source)) {
        TConvertResult result;
        result.failure = EConvertFailure::kNotAnimation;
        return result;
    }
    CMP4Writer writer;
    auto begin = [&](int width, int height, TConvertResult* result) {
        Mark(hooks);
        // Runs inside the reading loop at the first kept frame, since the size is known only once
        // the source is open. A negative code is a failure.
        const int code =
            writer.Begin(target.c_str(), width, height, bitRate, kConvertMp4FramesPerSecond);
        Log(hooks, "Mp4 Init: ");
        if (code >= 0) return true;
        result->failure = EConvertFailure::kTargetBegin;
        result->code = code;
        result->step = writer.ErrorStep();
        return false;
    };
    // Rows go in top down, as the writer takes them.
    auto put = [&](const CImage32& frame, int, int, TConvertResult* result) {
        Mark(hooks);
        // The frame's delay is ignored: 30 kept frames at 15 per second play for 2 seconds.
        const int code = writer.WriteFrame(frame.Pixels(), frame.BytesPerRow());
        Log(hooks, "Mp4 Write: ");
        if (code >= 0) return true;
        result->failure = EConvertFailure::kTargetWrite;
        result->code = code;
        return false;
    };
    TConvertResult result = EachChosenFrame(file.GetData(), size_t(file.GetSize()), targetSeconds,
                                            duration, hooks, true, begin, put);
    // A video cut short by damage in its source is not kept.
    if (!result.Ok()) {
        // Also reached when the writer never began, for instance when the source is no animation.
        writer.Abandon();
        return result;
    }
    // Finishing can fail after every frame went in, so its code decides the result too.
    const int code = writer.Finish();
    if (code < 0) {
        result.failure = EConvertFailure::kTargetWrite;
        result.code = code;
    }
    return result;
}

}  // namespace neet
