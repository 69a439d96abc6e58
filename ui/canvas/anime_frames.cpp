/*
 * Reads the frame list and base frame from the document once, at construction, and then answers
 * for positions k in that list. Render draws one frame into a tiled image and copies it to a plain
 * one; the free functions turn holds into each format's timing and build file names and the
 * failure text.
 */
#include "ui/canvas/anime_frames.h"

#include <algorithm>
#include <cerrno>

#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/mp4/mp4_writer.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "image/tiles/tile_image.h"
#include "text/messages/general_text.h"

TAnimeFrames::TAnimeFrames(neet::CMangaEngine* document) : engine(document) {
    if (engine && engine->GetAnime()) engine->GetAnime()->GetFrameList(list, base);
}

int TAnimeFrames::Hold(int k) const {
    // Without a document or an animation the list stays empty, so this range test also keeps a
    // null engine from being used.
    if (k < 0 || k >= int(list.size())) return 1;
    const neet::CMangaLayer* layer = engine->GetLayer(list[k]);
    return layer ? layer->GetFrameNumber() : 1;
}

bool TAnimeFrames::Render(int k, bool keepAlpha, neet::CImage32& out) const {
    neet::CImageTile<neet::CImage32, 128> frame;
    if (!frame.Resize(engine->GetWidth(), engine->GetHeight())) return false;
    neet::CMangaEngine::RenderFrameToImage(&frame, engine, list, k, base);
    if (!keepAlpha) neet::CMangaEngine::FlattenOnBackground(&frame, engine);
    return neet::CopyTiledToImage(frame, out) && out.Width() == engine->GetWidth() &&
           out.Height() == engine->GetHeight();
}

int GifDelayOfHold(int hold, int fps) {
    if (hold <= 0 || fps <= 0) return 0;
    // A hold of 2 at 30 fps gives 200 / 30 = 6; the product is 64-bit, so a huge hold cannot
    // overflow it.
    return int(std::min<int64_t>(int64_t(hold) * 100 / fps, 65535));
}

int ApngDelayOfHold(int hold) {
    return std::clamp(hold, 0, 65535);
}

int Mp4RepeatsOfHold(int hold) {
    return std::clamp(hold, 0, kAnimeMaxHold);
}

QString SerialPngName(const QString& folder, int index) {
    return folder + "/" + (index < 10 ? "0" : "") + (index < 100 ? "0" : "") +
           QString::number(index) + ".png";
}

QString Mp4FailureText(int result, int64_t step) {
    constexpr int kTextMp4Failed = 2720;
    // Read before the text calls below, which may change errno.
    const int lastError = errno;
    return uiTextGeneral(kTextMp4Failed) + "\n\nHRESULT: " + QString::number(result) + " (" +
           QString::fromStdString(neet::Mp4ErrorText(result)) +
           ")\nerror: " + QString::number(step) + "\nGetLastError: " + QString::number(lastError);
}
