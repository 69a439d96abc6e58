// The layer list's small marks drawn in code at design size: lock, draft, clipping arrow, mask
// link, open and closed folders, gear, plus and minus. Keyed icons (lock, folders) sit on the
// key colour 0xff0000ff, which the list's keyed copy leaves out; the others are alpha shapes.
#pragma once

#include <cstdint>

#include "image/plain/image.h"

struct TLayerListIcons {
    neet::CImage32 lock, draft, clip, linkOn, linkOff, folderOpen, folderClosed, gear, plus, minus;
};

constexpr uint32_t kLayerIconKey = 0xff0000ffu;

void MakeLayerListIcons(TLayerListIcons& icons);

class LayerListView;
// Hands the icons to the view; the two link icons are kept by reference, so icons must outlive it.
void GiveLayerListIcons(LayerListView& view, const TLayerListIcons& icons);
