// Loading a brush's tip pictures and paper textures into the tip caches, and the embedded
// pictures of the built-in presets.
#include "brush/model/brush_images.h"

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <algorithm>
#include <utility>

#include "base/io/convert.h"
#include "base/io/file.h"
#include "base/io/resource_copy.h"
#include "base/system/profiler.h"
#include "base/system/resource_folders.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "brush/model/mdp_brush_loaders.h"
#include "brush/model/tip_image.h"
#include "image/plain/blit.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/image_load.h"
#include "image/qt/qt_image.h"
#include "image/spans/paint_init.h"

namespace neet {
namespace {

// Profiler slots come in pairs, reading then caching, with a pair for ordinary pictures and one
// for ".mdp" files, so that slow decoding and slow tip building show up separately.
constexpr int kSlotReadImage = 87;
constexpr int kSlotCacheImage = 88;
constexpr int kSlotRenderMdp = 89;
constexpr int kSlotCacheMdp = 90;

// ResetSetTexture leaves a square of this side and value in a set's source and scaled images, so
// they hold defined pixels between textures.
constexpr int kEmptyTextureSide = 32;
constexpr uint8_t kEmptyTextureValue = 128;

const wchar_t kResourcePrefix[] = L":/images_brush/";

bool IsEmbedded(const std::wstring& path) {
    // The array size counts the closing zero, hence the - 1: 15 characters are compared. A path
    // shorter than the prefix compares as different, so an empty path is not embedded.
    return path.compare(0, sizeof(kResourcePrefix) / sizeof(wchar_t) - 1, kResourcePrefix) == 0;
}

// File paths never reach Qt's resources (their paths are guarded); the embedded preset pictures are
// read under their own names.
bool ReadPicture(const std::wstring& path, QImage& out) {
    if (!IsEmbedded(path)) return ReadQImage(out, path);
    InitBrushImageResources();
    QImageReader reader(QString::fromStdWString(path));
    // The picture is decoded into a local image and moved out after the null check, so a failed
    // embedded read leaves the caller's image as it was.
    QImage loaded = reader.read();
    if (loaded.isNull()) return false;
    out = std::move(loaded);
    return true;
}

bool IsMdp(const std::wstring& file) {
    return GetExtensionLower(file) == L".mdp";
}

// folder + file, or the embedded picture of that name when the folder lacks the file.
std::wstring ResolvePath(const std::wstring& folder, const std::wstring& file) {
    // The folder wins over the embedded picture, so a user's file of the same name replaces a
    // built-in one. When neither exists the folder path comes back, and the caller's read then
    // fails on it. An empty name gives the bare folder.
    const std::wstring path = folder + file;
    if (file.empty() || FileExists(path)) return path;
    InitBrushImageResources();
    const std::wstring embedded = kResourcePrefix + file;
    return QFile::exists(QString::fromStdWString(embedded)) ? embedded : path;
}

// An empty tip in the slot: what a brush whose picture failed paints with, so that it never
// paints with the picture of the brush loaded before it.
void SetEmptyTip(CBrushTipCache& cache, int slot) {
    // One pixel of value 0 is fully transparent. It is stored under an empty path, so the slot
    // carries no file name.
    CImage32 empty(1, 1);
    Fill(empty, 0u);
    cache.LoadImage(empty, std::wstring(), slot, 0);
}

bool ValidSet(int k) {
    return k >= 0 && k < CBrushTipCacheSet::kSetCount;
}

}  // namespace

const wchar_t* const kPresetTextures[kPresetTextureCount] = {
    L"preset_canvas.mdp", L"preset_cloth.mdp", L"preset_noise.mdp", L"preset_noise2.mdp",
    L"preset_sketch.mdp"};

bool ReadBrushPicture(const std::wstring& path, CImage32& out) {
    if (path.empty()) return false;
    const std::wstring extension = GetExtensionLower(path);
    // Only TIFF files outside the resources go to the installed reader; an embedded picture goes
    // through Qt whatever its extension.
    if (!IsEmbedded(path) && (extension == L".tif" || extension == L".tiff")) {
        const TTiffTextureReader reader = GetTiffTextureReader();
        CImage32 decoded;
        int dpi = 0;
        int depth = 0;
        // The reader is a hook that may not be installed; without one, every TIFF file fails here.
        if (!reader || !reader(decoded, path, dpi, depth)) return false;
        if (decoded.Width() > kMaxBrushPictureSide || decoded.Height() > kMaxBrushPictureSide)
            return false;
        // CopyFrom's success is judged by its result: if out does not have the decoded size
        // afterwards, the copy did not take place and the read counts as failed.
        CopyFrom(out, decoded);
        return out.Width() == decoded.Width() && out.Height() == decoded.Height();
    }
    QImage picture;
    if (!ReadPicture(path, picture)) return false;
    // The size is checked before the conversion, so an oversized picture never costs a second full
    // copy. A side of 8192 passes, 8193 is refused.
    if (picture.width() < 1 || picture.height() < 1 || picture.width() > kMaxBrushPictureSide ||
        picture.height() > kMaxBrushPictureSide)
        return false;
    CImage32 decoded;
    if (!QImageToImage32(picture, decoded)) return false;
    if (decoded.Width() != picture.width() || decoded.Height() != picture.height()) return false;
    CopyFrom(out, decoded);
    return out.Width() == decoded.Width() && out.Height() == decoded.Height();
}

std::wstring ResolveTipPath(const std::wstring& file) {
    return ResolvePath(GetBrushImageFolder(), file);
}

std::wstring ResolveTexturePath(const std::wstring& file) {
    return ResolvePath(GetBrushFolder5(), file);
}

bool BltImageToImage8(TPaintContext8& ctx, CImage8& dst, int dstX, int dstY, const CImage32& src,
                      int srcX, int srcY, int w, int h) {
    // From here on only b may be used: ClipBlt adjusts the rectangle to both images, and the
    // caller's coordinates may still lie outside them.
    BltRect b(srcX, srcY, w, h, dstX, dstY);
    if (!ClipBlt(src, dst, b)) return false;
    if (b.width <= 0 || b.height <= 0) return false;
    // The span is chosen once by the context's settings and then run for each row. With operation
    // 0, a black pixel of alpha 128 gives ink 128 x 255 / 255 = 128, and an opaque white one gives
    // 0.
    const TPaintContext8::SpanImage32 span = ctx.GetSpanFuncImage32();
    for (int y = 0; y < b.height; ++y) {
        const uint32_t* s = src.RowPtr(b.srcY + y);
        uint8_t* d = dst.RowPtr(b.dstY + y);
        if (!s || !d) continue;
        // The context carries the destination position of the row's first pixel, so it has to be
        // set anew before each span runs.
        ctx.x = b.dstX;
        ctx.y = b.dstY + y;
        RunSpanImage8(ctx, span, reinterpret_cast<const TPixel32*>(s), b.srcX, d, b.dstX, b.width);
    }
    ctx.dirty.Union(TRect(b.dstX, b.dstY, b.width, b.height));
    return true;
}

bool LoadPresetTipImage(CBrushTipCache& cache, int n) {
    const std::wstring resource = GetPresetTipResource(n);
    // A preset without a tip picture has an empty resource name. Both early returns come before
    // the cache is touched, so slot 0 keeps what it held.
    if (resource.empty()) return false;
    InitBrushImageResources();
    CImage32 picture;
    if (!ReadBrushPicture(resource, picture)) return false;
    return cache.LoadImage(picture, resource, 0, 0);
}

bool CopyPresetTextures(const std::wstring& folder) {
    if (folder.empty()) return false;
    InitBrushImageResources();
    bool ok = true;
    for (const wchar_t* name : kPresetTextures) {
        const std::wstring resource = kResourcePrefix + std::wstring(name);
        // The copy stands left of && so that it runs for each name even after an earlier one
        // failed. LoadSetTextureMdp opens ".mdp" textures from the brush-texture folder alone, so
        // presets depend on these copies being there.
        ok = CopyResourceIfMissing(WStringToUtf8(resource), folder + name) && ok;
    }
    return ok;
}

// --- The cache set's loaders ---------------------------------------------------------------------

bool CBrushTipCacheSet::LoadBrushImages(CBrushInfo& brush) {
    // Other kinds of brush use set 0 alone. For a unified brush this loads the tips of the enabled
    // sets but not their textures; LoadPreviewImages does both.
    if (!brush.IsUnified()) return LoadClassicImages(brush);
    bool ok = true;
    for (int k = 0; k < kSetCount; ++k)
        if (brush.GetParam(k).uEnabled != 0) ok = LoadSetTipImages(brush, k) && ok;
    return ok;
}

bool CBrushTipCacheSet::LoadPreviewImages(CBrushInfo& brush) {
    if (!brush.IsUnified()) return LoadClassicImages(brush);
    // One failing picture does not stop the rest: each load is called before && looks at ok, so
    // the remaining sets are still filled and the result reports that something failed.
    bool ok = true;
    for (int k = 0; k < kSetCount; ++k) {
        if (brush.GetParam(k).uEnabled == 0) continue;
        ok = LoadSetTipImages(brush, k) && ok;
        ok = LoadSetTexture(brush, k) && ok;
    }
    return ok;
}

// Disabled sets are loaded too, so each set has its tips ready if it is switched on. Single
// failures are not reported: the result is true whatever the loads return.
bool CBrushTipCacheSet::LoadAllSetImages(CBrushInfo& brush) {
    for (int k = 0; k < kSetCount; ++k) LoadSetTipImages(brush, k);
    return true;
}

bool CBrushTipCacheSet::LoadClassicImages(CBrushInfo& brush) {
    CBrushParam& set = brush.GetParam(0);
    // The old cache is detached first, so a brush that does not use a tip picture ends up with
    // none, rather than with one holding another brush's tip.
    set.SetTipCache(nullptr);
    bool ok = true;
    if (brush.UsesTipImage()) {
        const std::wstring file = set.GetTipCount() > 0 ? set.GetTip(0).GetFile() : std::wstring();
        if (file.empty()) {
            // Nothing named, nothing tried: the brush paints nothing until a picture is chosen.
            caches[0].ClearExceptFirst();
            SetEmptyTip(caches[0], 0);
        } else {
            // A failed load still attaches the cache below, now holding the transparent tip; the
            // failure reaches the caller through ok alone.
            ok = LoadTipImageFile(0, ResolveTipPath(file), brush.kind);
            if (!ok) SetEmptyTip(caches[0], 0);
        }
        set.SetTipCache(&caches[0]);
    }
    // By the file's type, like every other texture: a PNG texture loads too, and a texture that
    // fails is reported.
    ok = LoadSetTexture(brush, 0) && ok;
    if (brush.IsScriptBrush()) brush.LoadScriptParams(false, false);
    return ok;
}

bool CBrushTipCacheSet::LoadTipImageFile(int cache, const std::wstring& path, int32_t kind) {
    if (!ValidSet(cache)) return false;
    CBrushTipCache& target = caches[cache];
    // Slot 0 survives this call and keeps its former picture until a load replaces it. A caller
    // that gets false must therefore put an empty tip there, as LoadClassicImages does.
    target.ClearExceptFirst();
    if (IsMdp(path)) {
        const TMdpBrushLoaders loaders = GetMdpBrushLoaders();
        if (!loaders.loadAsBrushImage) return false;
        GetProfiler().Start(kSlotRenderMdp);
        // The ".mdp" loader fills the cache itself, so there is no separate caching step to time
        // on this path.
        const bool ok = loaders.loadAsBrushImage(target, path, kind);
        GetProfiler().Stop(kSlotRenderMdp);
        return ok;
    }
    CImage32 picture;
    GetProfiler().Start(kSlotReadImage);
    const bool read = ReadBrushPicture(path, picture);
    GetProfiler().Stop(kSlotReadImage);
    if (!read) return false;
    GetProfiler().Start(kSlotCacheImage);
    const bool ok = target.LoadImage(picture, path, 0, 0);
    GetProfiler().Stop(kSlotCacheImage);
    return ok;
}

bool CBrushTipCacheSet::LoadSetTipImages(CBrushInfo& brush, int k) {
    if (!ValidSet(k)) return false;
    CBrushTipCache& cache = caches[k];
    CBrushParam& set = brush.GetParam(k);
    cache.ClearExceptFirst();
    // The set is attached to its cache before any picture is read, so it stays attached even when
    // some of its tips fail.
    set.SetTipCache(&cache);
    const TMdpBrushLoaders loaders = GetMdpBrushLoaders();
    bool ok = true;
    for (int i = 0; i < set.GetTipCount(); ++i) {
        const CBrushTip& tip = set.GetTip(i);
        // A tip's index is also its cache slot. Tips of other types are skipped but still use up
        // their index: with a circle at 0 and a picture at 1, the picture goes into slot 1.
        if (tip.uType != kTipBmp) continue;
        if (i >= CBrushTipCache::kSlotCount) {
            ok = false;  // a cache holds no more tips
            break;
        }
        const std::wstring file = tip.GetFile();
        CImage32 picture;
        std::wstring path;
        bool read = false;
        // A picture tip with no file named is not an error: it gets one transparent pixel and
        // paints nothing.
        if (file.empty()) {
            picture.Resize(1, 1);
            Fill(picture, 0u);
            read = true;
        } else if (IsMdp(file)) {
            // An ".mdp" tip is taken from the brush-image folder directly, without the embedded
            // fallback that ResolveTipPath gives other pictures.
            path = GetBrushImageFolder() + file;
            int layers = 0;
            GetProfiler().Start(kSlotRenderMdp);
            // One file can serve several tips, each picking its layer by uLayerIndex. The index is
            // handed to the cache as well, since the path alone would not tell two such tips
            // apart.
            read = loaders.loadImage && loaders.loadImage(picture, path, tip.uLayerIndex, layers);
            GetProfiler().Stop(kSlotRenderMdp);
            read = read && picture.Width() > 0 && picture.Height() > 0;
        } else {
            path = ResolveTipPath(file);
            GetProfiler().Start(kSlotReadImage);
            read = ReadBrushPicture(path, picture);
            GetProfiler().Stop(kSlotReadImage);
        }
        const int slot = IsMdp(file) ? kSlotCacheMdp : kSlotCacheImage;
        GetProfiler().Start(slot);
        const bool stored = read && cache.LoadImage(picture, path, i, tip.uLayerIndex);
        GetProfiler().Stop(slot);
        if (!stored) {
            ok = false;
            // Slot 0 must not go on showing the picture of another brush.
            if (i == 0) SetEmptyTip(cache, 0);
        }
    }
    return ok;
}

bool CBrushTipCacheSet::LoadSetTexture(CBrushInfo& brush, int k) {
    if (!ValidSet(k)) return false;
    const std::wstring extension = GetExtensionLower(brush.GetParam(k).GetTextureFile());
    if (extension == L".mdp") return LoadSetTextureMdp(brush, k);
    if (extension == L".png") return LoadSetTexturePng(brush, k);
    // Any other extension, and an empty name, means no texture. This counts as success, so a brush
    // without paper does not report a failure.
    ResetSetTexture(brush, k);
    return true;
}

void CBrushTipCacheSet::ResetSetTexture(CBrushInfo& brush, int k) {
    if (!ValidSet(k)) return;
    CImage8& texture = textureSources[k];
    // The fill depends on the resize succeeding. The set's image pointers are cleared below in
    // either case, so the set no longer refers to these images.
    if (texture.Resize(kEmptyTextureSide, kEmptyTextureSide)) Fill(texture, kEmptyTextureValue);
    CopyFrom(textureScaled[k], texture);
    brush.GetParam(k).SetImages(nullptr, nullptr, nullptr);
}

bool CBrushTipCacheSet::LoadSetTextureMdp(CBrushInfo& brush, int k) {
    if (!ValidSet(k)) return false;
    // Resetting first means that each early return below leaves the set without a texture instead
    // of with the previous brush's paper.
    ResetSetTexture(brush, k);
    CBrushParam& set = brush.GetParam(k);
    const std::wstring file = set.GetTextureFile();
    if (!brush.UsesTexture() || file.empty()) return true;
    const TMdpBrushLoaders loaders = GetMdpBrushLoaders();
    CImage8 layer;
    if (!loaders.loadBottomLayer8 || !loaders.loadBottomLayer8(layer, GetBrushFolder5() + file))
        return false;
    if (layer.Width() < 1 || layer.Height() < 1 || layer.Width() > kMaxBrushPictureSide ||
        layer.Height() > kMaxBrushPictureSide)
        return false;
    CopyFrom(textureSources[k], layer);
    // A width that differs after CopyFrom shows that the copy failed, so the set is reset again
    // rather than pointed at a wrong image.
    if (textureSources[k].Width() != layer.Width()) {
        ResetSetTexture(brush, k);
        return false;
    }
    // The set receives pointers into this cache set, not copies. They are valid only while the
    // cache set lives, and loading set k for another brush changes the images behind them.
    set.SetImages(&textureSources[k], &textureScaled[k], &textureMasks[k]);
    return true;
}

bool CBrushTipCacheSet::LoadSetTexturePng(CBrushInfo& brush, int k) {
    if (!ValidSet(k)) return false;
    ResetSetTexture(brush, k);
    CBrushParam& set = brush.GetParam(k);
    CImage32 picture;
    if (!ReadBrushPicture(ResolveTexturePath(set.GetTextureFile()), picture)) return false;
    CImage8 ink;
    if (!ink.Resize(picture.Width(), picture.Height())) return false;
    TPaintContext8 ctx;
    // Replacing at full opacity writes the picture's ink unscaled, whatever the freshly sized
    // image held before.
    InitPaintContext8(ctx, kOpReplace);
    ctx.opacity = 255;
    if (!BltImageToImage8(ctx, ink, 0, 0, picture, 0, 0, picture.Width(), picture.Height()))
        return false;
    CopyFrom(textureSources[k], ink);
    if (textureSources[k].Width() != ink.Width()) {
        ResetSetTexture(brush, k);
        return false;
    }
    set.SetImages(&textureSources[k], &textureScaled[k], &textureMasks[k]);
    return true;
}

}  // namespace neet
