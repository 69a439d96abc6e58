/*
 * Answers narrow questions about an MDP file (a merged picture, one layer, brush tips, size, layer
 * count, title) without touching an open document. Most of them load the file into a scratch
 * document through LoadScratch, decoding only the pixels they need, and copy the result out before
 * that document is freed. The preview info and the title need just the XML part, so they unpack it
 * to a temporary file, parse it and remove it. InstallMdpBrushLoaders hands some of these
 * functions to the brush code as pointers.
 */
#include "formats/mdp/mdp_variants.h"

#include <tinyxml.h>
#include <memory>

#include "base/io/convert.h"
#include "base/io/file.h"
#include "base/io/xml_attr.h"
#include "brush/model/brush_images.h"
#include "brush/model/brush_info.h"
#include "brush/model/mdp_brush_loaders.h"
#include "brush/model/tip_image.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/render/drawer.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_xml.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kEveryLayer = -1;
// Known to LoadScratch alone, which turns it into readPixels 0; it must not reach
// MDPLoadOptions::onlyLayer, where just -1 has a special meaning.
constexpr int kNoPixels = -2;

// Loads path into a scratch document of its own application records, decoding the pixels of
// one layer, of every layer (kEveryLayer) or of none (kNoPixels).
std::unique_ptr<CMangaEngine> LoadScratch(const std::wstring& path, int onlyLayer) {
    std::unique_ptr<CMangaEngine> document(new CMangaEngine());
    MDPLoadOptions options;
    options.refreshLayers = 1;
    options.readPixels = onlyLayer == kNoPixels ? 0 : 1;
    options.onlyLayer = onlyLayer == kNoPixels ? kEveryLayer : onlyLayer;
    if (!LoadMDP(*document, path, options, nullptr)) return nullptr;
    return document;
}

bool FitsBrushPicture(int w, int h) {
    return w >= 1 && h >= 1 && w <= kMaxBrushPictureSide && h <= kMaxBrushPictureSide;
}

// The tiled image copied into out, sized to it.
template <class T>
bool CopyTiledToPlain(const CImageTile<T, 128>& image, T& out) {
    // The tiled images here have 128-pixel tiles; the plain one is sized first because ToImage
    // gets no size of its own.
    if (!out.Resize(image.width, image.height)) return false;
    image.ToImage(out);
    return true;
}

// The XML part of the file parsed; false when it cannot be unpacked or does not parse.
bool ReadXmlPart(const std::wstring& path, TiXmlDocument& xml) {
    std::wstring xmlTemp;
    int64_t start = 0, end = 0;
    bool ok = UnpackMDP(path, xmlTemp, start, end);
    CFileBuffer file;
    ok = ok && file.Load(xmlTemp);
    // UnpackMDP sets the path even when it fails, so the removal depends on the path and not on
    // ok. The bytes are in memory by now, and parsing no longer needs the file.
    if (!xmlTemp.empty()) RemoveFile(xmlTemp);
    return ok && ParseMdpXml(xml, std::string(reinterpret_cast<const char*>(file.GetData()),
                                              size_t(file.GetSize())));
}

bool HookLoadImage(CImage32& out, const std::wstring& path, int layerIndex, int& layerCount) {
    return LoadMDPImage(out, path, layerIndex, layerCount);
}

}  // namespace

bool LoadMDPThumbnail(const std::wstring& path, CImage32& out) {
    std::unique_ptr<CMangaEngine> document = LoadScratch(path, kEveryLayer);
    if (!document) return false;
    CImageTile<CImage32, 128> merged;
    // The picture has the document's full size; any scaling down is left to the caller.
    if (!merged.Resize(document->GetWidth(), document->GetHeight())) return false;
    CMangaDrawOption option;
    if (!CMangaEngine::RenderToImageParallel(&merged, nullptr, document.get(), option, nullptr))
        return false;
    return CopyTiledToPlain(merged, out);
}

bool LoadMDPImage(CImage32& out, const std::wstring& path, int layerIndex, int& layerCount) {
    // A negative index asks for the count alone, so false is the normal result here. An unreadable
    // file leaves layerCount as it was, which lets a caller set it beforehand and tell the two
    // apart.
    if (layerIndex < 0) {
        // Every layer is passed over; only the count is wanted.
        const int count = CountMDPLayers(path);
        if (count >= 0) layerCount = count;
        return false;
    }
    std::unique_ptr<CMangaEngine> document = LoadScratch(path, layerIndex);
    if (!document) return false;
    // Set before the layer is examined, so the caller learns the count even when the index is too
    // high or the layer is refused.
    layerCount = document->GetLayers()->GetCount();
    CMangaLayer* layer = document->GetLayer(layerIndex);
    if (!layer || layerIndex >= layerCount) return false;
    if (!FitsBrushPicture(layer->GetWidth(), layer->GetHeight())) return false;
    // The conversion changes just the scratch document, not the file. The kind is checked again
    // afterwards because the copy below reads the 32-bit image.
    if (!document->ConvertTo32bpp(layer, nullptr) || layer->GetKind() != kLayer32bpp) return false;
    return CopyTiledToPlain(layer->GetImage32(), out);
}

bool LoadMDPAsBrushImage(CBrushTipCache& cache, const std::wstring& path, int32_t brushKind) {
    std::unique_ptr<CMangaEngine> document = LoadScratch(path, kEveryLayer);
    if (!document) return false;
    const bool crop = brushKind != kBrushRoller;
    int slot = 0;
    const int count = document->GetLayers()->GetCount();
    // slot moves on only when a picture is taken, while j counts all layers. If the middle one of
    // three layers is empty, slots 0 and 1 receive layers 0 and 2. Layers beyond the last slot are
    // ignored.
    for (int j = 0; j < count && slot < CBrushTipCache::kSlotCount; ++j) {
        const CMangaLayer* layer = document->GetLayer(j);
        if (!layer || !FitsBrushPicture(layer->GetWidth(), layer->GetHeight())) continue;
        // A layer without content renders nothing when cropped; the roller then takes it whole.
        CImage32 picture;
        // The cropped render also serves as the test for content, so it runs for the roller too,
        // whose picture is then replaced by the uncropped one.
        if (!layer->RenderToImage(picture, true)) continue;
        if (!crop && !layer->RenderToImage(picture, false)) continue;
        if (cache.LoadImage(picture, path, slot, j)) ++slot;
    }
    return slot > 0;
}

bool LoadMDPBottomLayer8(CImage8& out, const std::wstring& path) {
    std::unique_ptr<CMangaEngine> document = LoadScratch(path, 0);
    if (!document || document->GetLayers()->GetCount() < 1) return false;
    const CMangaLayer* bottom = document->GetLayer(0);
    // Unlike LoadMDPImage this does not convert: a bottom layer of another kind is refused.
    if (!bottom || bottom->GetKind() != kLayer8bpp) return false;
    if (!FitsBrushPicture(bottom->GetWidth(), bottom->GetHeight())) return false;
    return CopyTiledToPlain(bottom->GetImage8(), out);
}

bool ReadMDPSize(const std::wstring& path, int& width, int& height) {
    // No pixels are decoded for the size, and width and height stay untouched on failure.
    std::unique_ptr<CMangaEngine> document = LoadScratch(path, kNoPixels);
    if (!document) return false;
    width = document->GetWidth();
    height = document->GetHeight();
    return true;
}

int CountMDPLayers(const std::wstring& path) {
    std::unique_ptr<CMangaEngine> document = LoadScratch(path, kNoPixels);
    // -1 means the file could not be loaded, as distinct from 0 for a document without layers.
    return document ? document->GetLayers()->GetCount() : -1;
}

bool ReadMDPPreviewInfo(const std::wstring& path, MDPInfo& info) {
    std::wstring xmlTemp;
    int64_t start = 0, end = 0;
    const bool unpacked = UnpackMDP(path, xmlTemp, start, end);
    // ReadMDPInfo reads from the temporary file, so that is removed only after it returns, whether
    // or not it succeeded.
    const bool ok = unpacked && ReadMDPInfo(info, xmlTemp);
    if (!xmlTemp.empty()) RemoveFile(xmlTemp);
    return ok;
}

std::wstring ReadMDPTitle(const std::wstring& path, const std::wstring& languagePrefix,
                          const std::wstring& fallbackPrefix) {
    TiXmlDocument xml;
    if (!ReadXmlPart(path, xml)) return std::wstring();
    const TiXmlElement* root = xml.FirstChildElement("Zaduda");
    const TiXmlElement* layers = root ? root->FirstChildElement("Layers") : nullptr;
    if (!layers) return std::wstring();
    std::wstring first, language, fallback;
    bool haveFirst = false;
    for (const TiXmlElement* e = layers->FirstChildElement("Layer"); e;
         e = e->NextSiblingElement("Layer")) {
        const std::wstring name = GetAttributeWString(e, "name");
        if (!haveFirst) {
            first = name;
            haveFirst = true;
        }
        // An empty prefix is found everywhere and would hand back whole names.
        size_t at = languagePrefix.empty() ? std::wstring::npos : name.find(languagePrefix);
        // The prefix may stand anywhere in the name, and what precedes it is dropped: with prefix
        // "en:", "title en:Sky" matches at 6 and yields "Sky". A later matching layer replaces an
        // earlier one.
        if (at != std::wstring::npos) language = name.substr(at + languagePrefix.size());
        at = fallbackPrefix.empty() ? std::wstring::npos : name.find(fallbackPrefix);
        if (at != std::wstring::npos) fallback = name.substr(at + fallbackPrefix.size());
    }
    // A prefix with nothing after it leaves its string empty and counts as not found, so the
    // choice passes on to the fallback and then to the first layer's whole name.
    if (!language.empty()) return language;
    if (!fallback.empty()) return fallback;
    return first;
}

// Replaces the whole set of loaders at once. Through these pointers the error conventions above
// still hold: countLayers gives -1 for a file it cannot load, and loadImage with a negative index
// returns false while filling in the count.
void InstallMdpBrushLoaders() {
    TMdpBrushLoaders loaders;
    loaders.loadAsBrushImage = &LoadMDPAsBrushImage;
    loaders.loadImage = &HookLoadImage;
    loaders.loadBottomLayer8 = &LoadMDPBottomLayer8;
    loaders.countLayers = &CountMDPLayers;
    SetMdpBrushLoaders(loaders);
}

}  // namespace neet
