// Kind type names, the layer's tile and content bounds and the switch of its tile counters.
#include "engine/layer/layer_kind.h"

#include <cstring>

#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "engine/layer/layer_parts.h"

namespace neet {

namespace {

struct TKindName {
    int32_t kind;
    const char* name;
};

// Serves both lookups, so one row keeps the two directions in step. Changing a name here changes
// what documents are written with and which names are recognised.
constexpr TKindName kKindNames[] = {
    {kLayer1bpp, "1bpp"},   {kLayer8bpp, "8bpp"},     {kLayer32bpp, "32bpp"},
    {kLayer64bpp, "64bpp"}, {kLayerFolder, "folder"}, {kLayerVector, "vector"},
    {kLayerText, "text"},   {kLayerPen, "pen"},
};

}  // namespace

const char* LayerKindTypeName(int32_t kind) {
    for (const TKindName& k : kKindNames)
        if (k.kind == kind) return k.name;
    return nullptr;
}

int32_t LayerKindFromTypeName(const char* name) {
    // Tested first because strcmp must not be given null. The result 0 cannot be mistaken for a
    // kind, as kinds start at 1.
    if (!name) return 0;
    for (const TKindName& k : kKindNames)
        if (std::strcmp(k.name, name) == 0) return k.kind;
    return 0;
}

// Raster kinds report bounds in their image's own coordinates, without the layer offset. Text
// gives its whole image placed at the text offset, and kinds without a case of their own give the
// full document.
TRect CMangaLayer::GetTileBounds() const {
    const TLayerImages& im = *images;
    switch (prop.kind) {
        case kLayer1bpp:
            return im.image1.GetTileBounds();
        case kLayer8bpp:
            return im.image8.GetTileBounds();
        case kLayer16bpp:
            return im.image16.GetTileBounds();
        case kLayer32bpp:
        case kLayerPen:
            return im.image32.GetTileBounds();
        case kLayer64bpp:
            return im.image64.GetTileBounds();
        case kLayerText:
            return TRect(text->offsetX, text->offsetY, im.image32.width, im.image32.height);
        default:
            return TRect(DocWidth(), DocHeight());
    }
}

void CMangaLayer::StoreTileBounds() {
    // A snapshot: later edits do not show in it until this is called again.
    cachedTileBounds = GetTileBounds();
}

// Stores its result instead of returning it. Kinds without a case, such as folders, store the null
// rectangle here, where GetTileBounds gives the document. Vector layers join the bounds of their
// shapes and do not look at drawn pixels.
void CMangaLayer::ComputeContentBounds() {
    const TLayerImages& im = *images;
    TRect r;
    switch (prop.kind) {
        case kLayer1bpp:
            r = im.image1.GetContentBounds();
            break;
        case kLayer8bpp:
            r = im.image8.GetContentBounds();
            break;
        case kLayer16bpp:
            r = im.image16.GetContentBounds();
            break;
        case kLayer32bpp:
        case kLayerPen:
            r = im.image32.GetContentBounds();
            break;
        case kLayer64bpp:
            r = im.image64.GetContentBounds();
            break;
        case kLayerText:
            r = TRect(text->offsetX, text->offsetY, im.image32.width, im.image32.height);
            break;
        case kLayerVector:
            for (int i = 0; i < shapes->GetCount(); ++i) r.Union(shapes->GetItem(i)->GetBounds());
            break;
        default:
            break;
    }
    cachedContentBounds = r;
}

// The flag is negative, so false turns counting on. All five depths are switched whatever the
// layer's kind; the backup images are left alone.
void CMangaLayer::EnableTileCounters() {
    TLayerImages& im = *images;
    im.image64.noCount = im.image32.noCount = im.image16.noCount = false;
    im.image8.noCount = im.image1.noCount = false;
}

void CMangaLayer::DisableTileCounters() {
    TLayerImages& im = *images;
    im.image64.noCount = im.image32.noCount = im.image16.noCount = true;
    im.image8.noCount = im.image1.noCount = true;
}

}  // namespace neet
