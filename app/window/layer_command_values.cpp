/*
 * Page geometry for panel materials, in pixels: KomaPanelRects measures the comic guide only after
 * KomaGuideUsable accepts it, and otherwise works from the page size alone.
 */
#include "app/window/layer_command_values.h"

#include "base/numeric/math_util.h"
#include "engine/document/document.h"

bool KomaGuideUsable(const neet::CMangaEngine& document) {
    const neet::CMangaComicGuide& guide = document.comicGuide;
    const int dpi = document.GetDpi();
    return guide.visible && guide.InnerWidthPx(dpi) > 0 && guide.InnerHeightPx(dpi) > 0;
}

std::vector<neet::TRect> KomaPanelRects(const neet::CMangaEngine& document,
                                        const TKomaValues& values) {
    const int w = document.GetWidth();
    const int h = document.GetHeight();
    const bool safe = values.area == kKomaSafeLine;
    const bool finish = values.area == kKomaFinishLine;
    if ((!safe && !finish) || !KomaGuideUsable(document)) {
        // Integer division: a width of 3000 gives a margin of 100 on all four sides, and a width
        // below 30 gives none.
        const int m = w / 30;
        return {neet::TRect(m, m, w - 2 * m, h - 2 * m)};
    }
    const neet::CMangaComicGuide& guide = document.comicGuide;
    const int dpi = document.GetDpi();
    const int pw = neet::TruncToInt(safe ? guide.InnerWidthPx(dpi) : guide.OuterWidthPx(dpi));
    const int ph = neet::TruncToInt(safe ? guide.InnerHeightPx(dpi) : guide.OuterHeightPx(dpi));
    if (!guide.spread) return {neet::TRect(w / 2 - pw / 2, h / 2 - ph / 2, pw, ph)};
    const int ow = neet::TruncToInt(guide.OuterWidthPx(dpi));
    const int sp = neet::CmToPixelsInt(guide.spineWidth, dpi);
    // Page centres depend on the outer width even for the safe line. With w 2000, ow 800, sp 100
    // and pw 600, x is 250 and the second rectangle starts at 1150.
    const int x = w / 2 - ow / 2 - sp / 2 - pw / 2;
    const int y = h / 2 - ph / 2;
    return {neet::TRect(x, y, pw, ph), neet::TRect(x + sp + ow, y, pw, ph)};
}
