// The frames of a document's animation as the exports take them: the frame list and base frame,
// each frame's hold, a frame rendered alone into a plain image, and the timing rules that turn a
// hold into a GIF delay, an APNG delay or a number of video samples.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace neet {
class CImage32;
class CMangaEngine;
}  // namespace neet

// Holds past this count saturate (a 16-bit delay field's largest value).
constexpr int kAnimeMaxHold = 65535;

struct TAnimeFrames {
    explicit TAnimeFrames(neet::CMangaEngine* document);

    // The layer's frame count; 1 when list[k] names no layer.
    int Hold(int k) const;
    // Frame k over the base frame at the document's size; over the paper colour (white with the
    // checker) unless keepAlpha. False when memory ran out.
    bool Render(int k, bool keepAlpha, neet::CImage32& out) const;

    neet::CMangaEngine* engine;
    std::vector<int32_t> list;
    int32_t base = 0;
};

// hold / fps seconds in whole centiseconds, truncated; 0 for holds of 0 or below, at most 65535.
int GifDelayOfHold(int hold, int fps);
// The APNG delay numerator (over fps): the hold held to 0..65535.
int ApngDelayOfHold(int hold);
// Video samples of a frame: none for a hold of 0 or below, at most kAnimeMaxHold.
int Mp4RepeatsOfHold(int hold);
// folder/000.png ... folder/999.png, then 1000.png and up.
QString SerialPngName(const QString& folder, int index);
// The warning shown when the MP4 writer cannot begin: libav's code and text, the failing step and
// the system's last error.
QString Mp4FailureText(int result, int64_t step);
