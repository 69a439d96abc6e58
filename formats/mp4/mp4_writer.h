// H.264 video in an MP4 file: 32-bit frames go through libswscale to yuv420p, libx264 encodes
// them at an average bit rate and libavformat muxes them in memory; Finish puts the whole file in
// place in one atomic step, so a failure never leaves part of a video behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace neet {

class CMP4Writer {
public:
    // The steps of Begin, in order; ErrorStep names the one that failed.
    enum EStep : int64_t {
        kStepArguments = 1,    // null path, sizes or rates of 0 or below, sides past kMaxSide
        kStepEncoder = 2,      // the H.264 encoder is not available
        kStepTarget = 3,       // the target's folder cannot take a new file
        kStepContainer = 4,    // the MP4 muxer and its in-memory output
        kStepStream = 5,       // the video stream
        kStepCodec = 12,       // encoder context set up and opened (bit rate, size, rate)
        kStepParameters = 13,  // the stream takes the encoder's parameters
        kStepConverter = 19,   // BGRA -> yuv420p converter and the frame buffers
        kStepHeader = 21,      // the file header
    };
    // The largest side taken (H.264 levels end at 8192 x 4320; x264 takes up to 16384).
    static constexpr int kMaxSide = 16384;
    // Frame durations are kept in units of 100 ns.
    static constexpr int64_t kTimeUnits = 10000000;

    CMP4Writer();
    ~CMP4Writer();
    CMP4Writer(const CMP4Writer&) = delete;
    CMP4Writer& operator=(const CMP4Writer&) = delete;

    // Prepares the file; 0 on success, else libav's (negative) error code of the failing step.
    // Odd sides are padded to even with copies of the last column and row.
    int Begin(const wchar_t* path, int width, int height, int bitRate, int framesPerSecond);
    // Appends one frame of width x height pixels 0xAARRGGBB, rows top down, rowBytes apart (0:
    // width x 4). AVERROR(EINVAL) when nothing is open; a failed write does not advance the time.
    int WriteFrame(const void* pixels, ptrdiff_t rowBytes = 0);
    // Drains the encoder, writes the trailer and puts the file in place. Once: later calls, and
    // calls without an open writer, return 0 and do nothing.
    int Finish();
    // Drops what was written: no file is made, and a later Finish does nothing.
    void Abandon();

    int64_t ErrorStep() const { return m_errorStep; }
    bool IsOpen() const { return m_state != nullptr; }
    bool IsFinished() const { return m_finished; }
    // Start of the next frame in 100 ns units: k x floor(10,000,000 / fps) after k frames.
    int64_t SampleTime() const { return m_sampleTime; }
    int64_t FramesWritten() const { return m_frames; }
    int EncodedWidth() const;
    int EncodedHeight() const;

    // How many times Finish has finalised a file (tests).
    int Finalisations() const { return m_finalisations; }

private:
    struct TState;
    int Fail(int64_t step, int code);
    int Drain(bool flush);
    void Release();

    std::unique_ptr<TState> m_state;
    std::wstring m_path;
    int64_t m_errorStep = 0;
    int64_t m_sampleTime = 0;
    int64_t m_frames = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bitRate = 0;
    int m_framesPerSecond = 0;
    bool m_finished = true;
    int m_finalisations = 0;
};

// The text of a libav error code ("Invalid argument"...).
std::string Mp4ErrorText(int code);

}  // namespace neet
