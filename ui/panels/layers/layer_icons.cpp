/*
 * Paints the layer list's marks and hands them to the view. Every picture starts with iconSize,
 * which sizes it and clears it to one colour; boxes, outlines and discs then go on top, so later
 * calls cover earlier ones. MakeLayerListIcons has to run before GiveLayerListIcons, because the
 * view copies and scales most pictures as it receives them.
 */
#include "ui/panels/layers/layer_icons.h"

#include <cmath>

#include "image/plain/image_ops.h"
#include "ui/panels/layers/layer_list_view.h"

namespace {

constexpr uint32_t kInk = 0xff303030u;
constexpr uint32_t kFolderBody = 0xffe0b040u;
constexpr uint32_t kFolderFront = 0xfff2cf70u;

void iconSize(neet::CImage32& image, int w, int h, uint32_t background) {
    image.Resize(w, h);
    neet::Fill(image, background);
}

void box(neet::CImage32& image, int x, int y, int w, int h, uint32_t colour) {
    neet::FillRect(image, x, y, w, h, colour);
}

// The lines lie inside the w by h box, hence the - 1 on the far sides: 12 by 4 at (2, 3) covers x
// 2 to 13 and y 3 to 6.
void outline(neet::CImage32& image, int x, int y, int w, int h, uint32_t colour) {
    box(image, x, y, w, 1, colour);
    box(image, x, y + h - 1, w, 1, colour);
    box(image, x, y, 1, h, colour);
    box(image, x + w - 1, y, 1, h, colour);
}

// The tab is painted first, so the body's top line at y 6 replaces the tab's bottom line. The open
// front ends on y 23, the same row as the body.
void folder(neet::CImage32& image, bool open) {
    iconSize(image, 32, 26, kLayerIconKey);
    box(image, 2, 3, 12, 4, kFolderBody);
    outline(image, 2, 3, 12, 4, kInk);
    box(image, 2, 6, 28, 18, kFolderBody);
    outline(image, 2, 6, 28, 18, kInk);
    if (open) {
        box(image, 6, 11, 25, 13, kFolderFront);
        outline(image, 6, 11, 25, 13, kInk);
    }
}

// An anti-aliased ring or disc of white with the coverage in alpha.
void disc(neet::CImage32& image, double cx, double cy, double outer, double inner) {
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.RowPtr(y);
        for (int x = 0; x < image.Width(); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Two ramps one pixel wide are multiplied, one for each edge. With outer 6.5 and inner
            // 2.5, distances 3 to 6 are fully covered and distance 6.5 gives 0.5, an alpha of 128.
            const double a = std::min(std::max(outer - d + 0.5, 0.0), 1.0) *
                             std::min(std::max(d - inner + 0.5, 0.0), 1.0);
            const uint32_t alpha = static_cast<uint32_t>(a * 255.0 + 0.5);
            // The stronger coverage wins, so a disc never thins what is already there.
            if (alpha > (row[x] >> 24)) row[x] = (alpha << 24) | 0x00ffffffu;
        }
    }
}

}  // namespace

void MakeLayerListIcons(TLayerListIcons& icons) {
    iconSize(icons.lock, 8, 10, kLayerIconKey);
    outline(icons.lock, 2, 0, 4, 5, kInk);
    box(icons.lock, 0, 4, 8, 6, kInk);
    box(icons.lock, 3, 6, 2, 2, 0xffd0d0d0u);

    iconSize(icons.draft, 10, 10, 0xfff0a030u);
    outline(icons.draft, 0, 0, 10, 10, kInk);
    box(icons.draft, 3, 3, 4, 4, kInk);

    iconSize(icons.clip, 10, 10, 0);
    box(icons.clip, 2, 0, 2, 7, 0xff000000u);
    box(icons.clip, 2, 5, 6, 2, 0xff000000u);
    box(icons.clip, 6, 3, 1, 6, 0xff000000u);
    box(icons.clip, 7, 4, 1, 4, 0xff000000u);

    iconSize(icons.linkOn, 10, 10, 0xffffffffu);
    box(icons.linkOn, 1, 1, 8, 8, 0xff404040u);
    iconSize(icons.linkOff, 10, 10, 0xffffffffu);
    outline(icons.linkOff, 0, 0, 10, 10, 0xff808080u);

    folder(icons.folderOpen, true);
    folder(icons.folderClosed, false);

    iconSize(icons.gear, 18, 18, 0);
    disc(icons.gear, 9, 9, 6.5, 2.5);
    // Eight teeth, 45 degrees apart on a radius of 7. The - 1 centres each 2 by 2 box on its
    // point: k = 0 rounds to (16, 9) and fills from (15, 8).
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265358979 / 4;
        const int x = static_cast<int>(std::lround(9 + 7 * std::cos(a))) - 1;
        const int y = static_cast<int>(std::lround(9 + 7 * std::sin(a))) - 1;
        box(icons.gear, x, y, 2, 2, 0xffffffffu);
    }
    iconSize(icons.plus, 18, 18, 0);
    disc(icons.plus, 9, 9, 8, 6.5);
    box(icons.plus, 5, 8, 8, 2, 0xffffffffu);
    box(icons.plus, 8, 5, 2, 8, 0xffffffffu);
    iconSize(icons.minus, 18, 18, 0);
    disc(icons.minus, 9, 9, 8, 6.5);
    box(icons.minus, 5, 8, 8, 2, 0xffffffffu);
}

void GiveLayerListIcons(LayerListView& view, const TLayerListIcons& icons) {
    view.setLockIcon(icons.lock);
    view.setDraftIcon(icons.draft);
    view.setClipIcon(icons.clip);
    view.setLinkIcon(&icons.linkOn, 0);
    view.setLinkIcon(&icons.linkOff, 1);
    view.setFolderIcon(icons.folderOpen, 0);
    view.setFolderIcon(icons.folderClosed, 1);
    view.setGearIcon(icons.gear);
    view.setPlusIcon(icons.plus);
    view.setMinusIcon(icons.minus);
}
