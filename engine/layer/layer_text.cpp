// A text layer's 32-bit image rendered from its text.
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "engine/layer/layer_parts.h"
#include "engine/text/text_render.h"
#include "image/plain/image.h"

namespace neet {

// Renders the text at the engine's dpi, or the default without an engine, then sizes the layer to
// the result and refreshes its tiles, levels, bounds and thumbnail.
bool CMangaLayer::RenderText() {
    if (prop.kind != kLayerText) return false;
    CImage32 rendered;
    const int dpi = engine ? engine->GetDpi() : kDocumentDefaultDpi;
    if (!RenderTextToImage(*text, rendered, dpi)) return false;
    if (!SetSize(rendered.Width(), rendered.Height())) return false;
    TLayerImages& im = *images;
    // Text that fails to render has returned before this, with the old pixels kept; a failure here
    // leaves the layer cleared.
    if (!im.image32.SetFromImage(rendered)) {
        im.image32.ClearToDefault();
        return false;
    }
    im.mip32.AttachBase(&im.image32);
    im.mip32.RebuildFull();
    StoreTileBounds();
    UpdateThumbnail();
    SetChanged(1);
    return true;
}

}  // namespace neet
