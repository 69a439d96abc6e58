// The "Layer" element of the MDP XML part: one per layer, with its properties, the names of the
// chunks holding its pixels and mask, the mask's own element and the watercolour edge effect.
// Vector layers carry their shapes as children. Kinds whose contents this program cannot store yet
// (text, pen strokes, comic materials) keep their place and properties, and are named among the
// failed layers.
#include <tinyxml.h>

#include <cstdint>
#include <string>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml.h"
#include "formats/mdp/mdp_xml_material.h"
#include "formats/mdp/mdp_xml_pen.h"
#include "formats/mdp/mdp_xml_text.h"
#include "formats/mdp/mdp_xml_values_internal.h"
#include "formats/mdp/mdp_xml_vector.h"
#include "image/pixel/blend.h"

namespace neet {

namespace {

// The index is the layer's halftoneType, so the order is part of the file format: WriteLayerXml
// writes the name at that index and ReadHalftone turns it back by searching. Both rely on exactly
// four entries, one with its 0..3 check and the other with its loop bound.
const char* const kHalftoneNames[] = {"none", "circle", "xline", "yline"};

// Sides from 1 to 65520 (2 * 32760) pass. Callers test this before they create or size anything,
// so a bad size costs no allocation.
bool ValidSide(int v) {
    return v >= kMdpMinSide && v <= kMdpMaxLayerSide;
}
bool ValidOffset(int v) {
    return v >= -kMdpMaxOffset && v <= kMdpMaxOffset;
}

// Both offsets, strictly: text that is no number, or an offset no layer can have, fails.
bool ReadOffsets(const TiXmlElement* e, int& x, int& y) {
    // On failure x and y may already hold a parsed or out-of-range value, so callers use them only
    // after a true result. An offset of exactly 1048576 either way still passes.
    return MdpReadInt(e, "ofsx", 0, x) && MdpReadInt(e, "ofsy", 0, y) && ValidOffset(x) &&
           ValidOffset(y);
}

// A zero is left out because ReadOffsets passes 0 as the default: (0, -5) writes "ofsy" alone.
void SetOffsetAttrs(TiXmlElement* e, int x, int y) {
    if (x != 0) SetAttributeInt(e, "ofsx", x);
    if (y != 0) SetAttributeInt(e, "ofsy", y);
}

// The top byte is dropped: 0x80123456 gives "#123456".
std::string UiColorText(uint32_t colour) {
    return "#" + IntToHex((colour >> 16) & 0xFF, 2) + IntToHex((colour >> 8) & 0xFF, 2) +
           IntToHex(colour & 0xFF, 2);
}

bool IsRasterKind(int32_t kind) {
    return IsBitmapKind(kind);
}

// Kinds whose own contents are not stored yet: none now that pen strokes are.
bool IsContentLostKind(int32_t) {
    return false;
}

// A kind without a case gives null, which ReadLayerXml reports as a failed layer. A kind newly
// added to the type names therefore needs a case here before it can be loaded.
CMangaLayer* AddLayerOfKind(CMangaEngine& document, int32_t kind) {
    switch (kind) {
        case kLayer1bpp:
            return document.Add1bppLayer(nullptr, false, false);
        case kLayer8bpp:
            return document.Add8bppLayer(0, nullptr, false, false);
        case kLayer16bpp:
            return document.Add16bppLayer(0, nullptr, false, false);
        case kLayer32bpp:
            return document.AddLayer(nullptr, false, false);
        case kLayer64bpp:
            return document.Add64bppLayer(nullptr, false, false);
        case kLayerFolder:
            return document.AddFolder(nullptr, false, false);
        case kLayerVector:
            return document.AddVectorLayer(nullptr, false, false);
        case kLayerText:
            return document.AddTextLayer(nullptr, false, false);
        case kLayerPen:
            return document.AddPenLayer(nullptr, false, false);
        case kLayerAdjust:
            return document.AddAdjustLayer(nullptr, false, false);
        default:
            return nullptr;
    }
}

// A new layer of the kind directly above the current one, made current, so that the elements
// build the list in their order wherever the engine would place a new layer.
CMangaLayer* AppendLayer(CMangaEngine& document, int32_t kind) {
    CMangaObjectList& list = *document.GetLayers();
    // Taken before the layer is added, since adding may change both the count and the current
    // index. With five layers and index 2 current the target is 3; if the engine puts the new
    // layer at 5, it is moved down to 3.
    const int target = list.GetCount() == 0 ? 0 : list.GetCurrent() + 1;
    CMangaLayer* layer = AddLayerOfKind(document, kind);
    if (!layer) return nullptr;
    int at = -1;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItem(i) == layer) at = i;
    if (at >= 0 && at != target) list.Move(target, at);
    // The next call counts from this position, so successive elements stack upwards in file order.
    list.SetCurrent(target);
    return layer;
}

// The layer's pixels from its chunk; false when the chunk is missing or damaged.
bool ReadPixels(CMangaLayer& layer, CPackReader& reader, const std::string& chunk, int binType) {
    // A text layer's block is decoded straight into its 32-bit image; the raster kinds go through
    // the layer, which holds an image of its own depth.
    if (layer.GetKind() == kLayerText)
        return ReadImageBlock(reader, chunk, binType, layer.GetImage32());
    return ReadLayerImageBlock(reader, chunk, binType, layer);
}

void ReadHalftone(const TiXmlElement* e, CMangaLayer& layer) {
    int lines = 0;
    // 60 stands in only for text that is no number; an absent attribute takes the default 0 passed
    // here.
    if (!MdpReadInt(e, "halftoneLine", 0, lines)) lines = 60;
    const std::string type = GetAttributeString(e, "halftoneType");
    // A name outside the table matches nothing, so the layer keeps the halftone type it had and
    // the line count read above goes unused.
    for (int i = 0; i < 4; ++i)
        if (type == kHalftoneNames[i]) layer.SetHalftone(i, lines, true);
    const std::string density = GetAttributeString(e, "halftoneDensityType");
    // Both names become density type 1, which WriteLayerXml writes back as "fixed". Any other text
    // leaves the density settings alone.
    if (density == "fixed" || density == "step") {
        CMangaLayerProp prop = layer.GetProp();
        prop.halftoneDensityType = 1;
        if (!MdpReadInt(e, "halftoneDensityValue", 0, prop.halftoneDensityValue))
            prop.halftoneDensityValue = 10;
        layer.SetProp(prop);
    }
    int x = 0, y = 0;
    if (ReadOffsets(e, x, y)) layer.SetOffset(x, y);
    // Runs last, once type, line count, density and offset are all in place.
    layer.RebuildHalftone();
}

// The properties of the layer element, in the order a conversion failure cuts them off: false
// when one failed, the later ones then left as they were.
bool ReadProperties(const TiXmlElement* e, CMangaLayer& layer, const MDPLoadOptions& options,
                    TMdpReadState& state, int32_t& id, int32_t& parentId) {
    int x = 0, y = 0;
    // Offsets come first, so a bad one stops the element before its name, mode or flags are
    // applied. The caller then leaves the layer's id and parent id alone too, as it sets them only
    // after a true result.
    if (!ReadOffsets(e, x, y)) return false;
    layer.SetOffset(x, y);
    layer.SetName(GetAttributeWString(e, "name"));
    const std::string mode = GetAttributeString(e, "mode");
    layer.SetBlendMode(mode.empty() ? kBlendNormal : BlendModeFromName(mode));
    int v = 0;
    if (!MdpReadInt(e, "alpha", 255, v)) return false;
    // Only the low byte is kept: 255 stays 255, while 256 becomes 0 and 300 becomes 44.
    layer.SetAlpha(v & 0xFF);
    layer.SetVisible(MdpReadBool(e, "visible", true));
    layer.SetProtectAlpha(MdpReadBool(e, "protectAlpha", false));
    layer.SetLocked(MdpReadBool(e, "locked", false));
    layer.SetAntiAlias(AntiAliasModeFromName(GetAttributeString(e, "aa")));
    layer.SetClipping(MdpReadBool(e, "clipping", false));
    layer.SetMasking(MdpReadBool(e, "masking", false));
    if (!MdpReadInt(e, "maskingType", 0, v)) return false;
    layer.SetMaskingType(v);
    layer.SetDraft(MdpReadBool(e, "draft", false));
    if (!MdpReadInt(e, "frameNum", 1, v)) return false;
    // The default 1 matches the writer, which leaves the attribute out for frame 1.
    layer.SetFrameNumber(v);
    if (!GetAttributeString(e, "uiColor").empty())
        layer.SetUiColor(GetAttributeColor(e, "uiColor", 0));
    // Depends on the blend mode set above. The writer stores "lumi" for the add mode alone, so
    // other modes leave the layer's value as it is.
    if (layer.GetBlendMode() == kBlendAdd) layer.SetLumi(MdpReadBool(e, "lumi", true));
    // A plain load ends with the layer marked unchanged; appending or updating in place leaves the
    // mark as it stands. It has to follow the setters above, or a mark they made would remain.
    if (!options.append && !options.updateById) layer.SetChanged(0);
    if (options.append) {
        // Imported ids move past every id the document had, keeping folders with their members.
        const int64_t shiftedId = int64_t(id) + state.nextFreeId;
        // A parent of -1 means no parent and must stay -1. With nextFreeId 8, a layer with id 3 in
        // folder 2 becomes id 11 in folder 10, so the pair still matches.
        const int64_t shiftedParent = parentId == -1 ? -1 : int64_t(parentId) + state.nextFreeId;
        // The sums are 64-bit so that one past the int32 range can be seen here instead of
        // wrapping. Returning now leaves the ids and the append state untouched.
        if (shiftedId > INT32_MAX || shiftedParent > INT32_MAX) return false;
        id = int32_t(shiftedId);
        parentId = int32_t(shiftedParent);
        state.lastAppendedId = id;
        state.appended = true;
    }
    return true;
}

// The write of a layer's pixel block; raster layers are optimised first.
TMdpChunkWrite ImageBlockWrite(CMangaLayer& layer, const std::string& name, MDPSaveOptions& options,
                               bool raster) {
    TMdpChunkWrite chunk;
    chunk.layerBlock = true;
    // Runs only after the whole XML part is built. The name is copied because the caller's string
    // is gone by then; layer and options are held by reference and must still exist, so no layer
    // may be deleted before the chunks are written.
    chunk.write = [&layer, name, &options, raster](CPackWriter& writer) {
        // The pass over every tile pays off only for a block written now.
        if (raster && options.writeImages && (!options.onlyChangedLayers || layer.NeedsSave()))
            layer.Optimize();
        return WriteLayerImageBlock(writer, kMDPBinTiles, name, layer, options);
    };
    return chunk;
}

}  // namespace

// --- Writing ------------------------------------------------------------------------------------

void WriteMaskXml(CMangaLayer& layer, TiXmlElement* layerElement, TMdpChunkWrites& chunks,
                  const std::string& chunkName, MDPSaveOptions& options) {
    const CMangaLayerMask* mask = layer.GetMask();
    if (!mask || !layerElement) return;
    // The parent element owns this one once LinkEndChild has run, so nothing here deletes it.
    TiXmlElement* e = new TiXmlElement("LayerMask");
    SetAttributeInt(e, "width", mask->GetWidth());
    SetAttributeInt(e, "height", mask->GetHeight());
    SetOffsetAttrs(e, mask->GetOffsetX(), mask->GetOffsetY());
    // Link and enabled are written only when false, because ReadMaskXml takes true for both when
    // they are absent.
    if (!layer.GetMaskLink()) SetAttributeBool(e, "link", false);
    if (!mask->IsEnabled()) SetAttributeBool(e, "enabled", false);
    SetAttributeInt(e, "binType", kMDPBinTiles);
    SetAttributeString(e, "bin", chunkName);
    TMdpChunkWrite chunk;
    chunk.layerBlock = true;
    chunk.write = [&layer, chunkName, &options](CPackWriter& writer) {
        return WriteLayerMaskBlock(writer, kMDPBinTiles, chunkName, layer, options);
    };
    // WriteLayerXml calls this before it queues the layer's pixels, so the mask chunk comes ahead
    // of the image chunk in the binary part.
    chunks.push_back(std::move(chunk));
    layerElement->LinkEndChild(e);
}

// Builds the element in one pass and queues the chunk writes without running them. Most optional
// attributes are written only when they differ from what the reader assumes, so changing a default
// on one side means changing it on the other. The element joins the tree at the very end.
void WriteLayerXml(CMangaLayer& layer, TiXmlElement* layersElement, TMdpChunkWrites& chunks,
                   int index, MDPSaveOptions& options) {
    const int32_t kind = layer.GetKind();
    const CMangaLayerProp& prop = layer.GetProp();
    TiXmlElement* e = new TiXmlElement("Layer");
    SetAttributeWString(e, "name", layer.GetName());
    SetAttributeInt(e, "width", layer.GetWidth());
    SetAttributeInt(e, "height", layer.GetHeight());
    SetAttributeString(e, "mode", BlendModeName(layer.GetBlendMode()));
    SetAttributeInt(e, "alpha", layer.GetAlpha());
    SetAttributeInt(e, "id", layer.GetId());
    SetAttributeInt(e, "parentId", layer.GetParentId());
    if (!layer.GetVisible()) SetAttributeBool(e, "visible", false);
    SetOffsetAttrs(e, layer.GetOffsetX(), layer.GetOffsetY());
    if (layer.GetProtectAlpha()) SetAttributeBool(e, "protectAlpha", true);
    if (layer.GetLocked()) SetAttributeBool(e, "locked", true);
    if (layer.GetClipping()) SetAttributeBool(e, "clipping", true);
    if (layer.GetMasking()) {
        SetAttributeBool(e, "masking", true);
        SetAttributeInt(e, "maskingType", layer.GetMaskingType());
    }
    if (layer.GetDraft()) SetAttributeBool(e, "draft", true);
    if (layer.GetBlendMode() == kBlendAdd) SetAttributeBool(e, "lumi", prop.lumi != 0);
    if (layer.GetFrameNumber() != 1) SetAttributeInt(e, "frameNum", layer.GetFrameNumber());
    if (kind == kLayerFolder) SetAttributeBool(e, "folderOpen", layer.GetFolderOpen() != 0);
    const CMangaLayerEffect& effect = layer.GetEffect();
    if (effect.IsWatercolor()) {
        // Type 1 is "wcEdge" and the other watercolour type "wcEdge2", which ReadLayerEffectXml
        // turns back into 1 and 2.
        SetAttributeString(e, "effect", effect.type == 1 ? "wcEdge" : "wcEdge2");
        SetAttributeInt(e, "wcEdgePx", effect.edgeWidth);
        SetAttributeInt(e, "wcEdgeAlpha", effect.edgeAlpha);
        if (effect.ignoreBorder) SetAttributeBool(e, "wcEdgeIgnore", true);
    }
    if (kind == kLayerVector) {
        // Holds the list's id counter, which can be higher than the number of shapes in it.
        SetAttributeInt(e, "vectorCount", layer.GetVectorList().GetIdCounter());
        SetAttributeString(e, "aa", AntiAliasModeName(layer.GetAntiAlias()));
    }

    // A mask block that cannot be written fails the layer like its pixels: the file would
    // otherwise lose the mask without a word.
    if (layer.HasMask()) WriteMaskXml(layer, e, chunks, MdpLayerMaskChunk(index), options);
    if (layer.GetOverlay().HasItems())
        WriteMaterialXml(layer, e, chunks, MdpLayerOverlayChunk(index));
    if (layer.GetUiColor() != 0) SetAttributeString(e, "uiColor", UiColorText(layer.GetUiColor()));
    // Every kind gets "binType" and "bin", even a folder that queues no pixel block. That does no
    // harm on reading, where the chunk name is used only for raster and text layers.
    SetAttributeInt(e, "binType", kMDPBinTiles);
    const std::string chunk = MdpLayerImageChunk(index);
    SetAttributeString(e, "bin", chunk);

    switch (kind) {
        case kLayer1bpp:
        case kLayer8bpp:
        case kLayer16bpp:
        case kLayer32bpp:
        case kLayer64bpp:
            chunks.push_back(ImageBlockWrite(layer, chunk, options, true));
            break;
        // Stores the rendered pixels beside the text, so that reading need not draw it again;
        // ReadLayerXml falls back to drawing when the pixels are unusable. The block is queued
        // without the optimising pass that raster layers get.
        case kLayerText:
            WriteTextXml(e, layer.GetText());
            SetAttributeInt(e, "tofsx", layer.GetText().offsetX);
            SetAttributeInt(e, "tofsy", layer.GetText().offsetY);
            SetAttributeBool(e, "taa", layer.GetText().antialias);
            MdpWriteHex(e, "color", layer.GetText().color, 8);
            chunks.push_back(ImageBlockWrite(layer, chunk, options, false));
            break;
        case kLayerVector:
            WriteVectorXml(layer, e, chunks, MdpLayerVectorChunk(index));
            break;
        // Strokes live entirely in the XML as a "Pen" child; no chunk is queued for them.
        case kLayerPen: {
            auto* pen = new TiXmlElement("Pen");
            WritePenXml(layer, pen);
            e->LinkEndChild(pen);
            break;
        }
        default:
            break;
    }
    if (kind == kLayer1bpp || kind == kLayer8bpp) MdpWriteHex(e, "color", layer.GetColor(), 8);
    if (kind == kLayer8bpp) {
        // Guards the table index. A type outside 0..3 is written without a name, and the reader
        // then leaves the halftone type alone.
        if (prop.halftoneType >= 0 && prop.halftoneType <= 3)
            SetAttributeString(e, "halftoneType", kHalftoneNames[prop.halftoneType]);
        SetAttributeInt(e, "halftoneLine", prop.halftoneLine);
        if (prop.halftoneDensityType == 1) {
            SetAttributeString(e, "halftoneDensityType", "fixed");
            SetAttributeInt(e, "halftoneDensityValue", prop.halftoneDensityValue);
        }
    }
    SetAttributeString(e, "type", MdpLayerTypeName(kind));
    layersElement->LinkEndChild(e);
}

// --- Reading ------------------------------------------------------------------------------------

bool ReadMaskXml(CMangaLayer& layer, const TiXmlElement* layerElement, CPackReader* reader) {
    const TiXmlElement* e = layerElement ? layerElement->FirstChildElement("LayerMask") : nullptr;
    if (!e) return true;
    int binType = -1, w = 1, h = 1;
    // Unreadable text counts as -1, which is neither rows nor tiles: the mask is then created but
    // no chunk is decoded into it.
    if (!MdpReadInt(e, "binType", -1, binType)) binType = -1;
    if (!MdpReadInt(e, "width", 1, w) || !MdpReadInt(e, "height", 1, h) || !ValidSide(w) ||
        !ValidSide(h))
        return false;
    CMangaLayerMask* mask = layer.AddMask(w, h, 0);
    if (!mask) return false;
    bool ok = true;
    if (binType == kMDPBinRows || binType == kMDPBinTiles) {
        // A failure does not end the read. Offset, link and enabled state are still applied, so a
        // partly decoded mask sits where it belongs while the false result gets the layer
        // reported.
        ok = reader && ReadLayerMaskBlock(*reader, GetAttributeString(e, "bin"), binType, layer);
        // Needed after a failed decode as well, since some of the mask's pixels may have changed.
        mask->OnUpdate();
    }
    int x = 0, y = 0;
    if (ReadOffsets(e, x, y))
        mask->SetOffset(x, y);
    else
        ok = false;
    layer.SetMaskLink(MdpReadBool(e, "link", true));
    mask->SetEnabled(MdpReadBool(e, "enabled", true));
    return ok;
}

void ReadLayerEffectXml(const TiXmlElement* e, CMangaLayer& layer, bool& refresh) {
    const std::string name = GetAttributeString(e, "effect");
    if (name != "wcEdge" && name != "wcEdge2") return;
    // Only ever raised, never cleared, so a refresh the caller already wants survives a layer
    // without the effect.
    refresh = true;
    CMangaLayerEffect& effect = layer.GetEffect();
    effect.type = name == "wcEdge" ? 1 : 2;
    int v = 0;
    // Testing for presence first keeps the effect's own value when the attribute is absent,
    // instead of setting 0. Text that is no number ends the read with the type set and the
    // remaining values as they were.
    if (MdpHasAttr(e, "wcEdgePx")) {
        if (!MdpReadInt(e, "wcEdgePx", 0, v)) return;
        effect.SetEdgeWidth(v);
    }
    if (MdpHasAttr(e, "wcEdgeAlpha")) {
        if (!MdpReadInt(e, "wcEdgeAlpha", 0, v)) return;
        effect.SetEdgeAlpha(v);
    }
    if (MdpHasAttr(e, "wcEdgeIgnore")) effect.SetIgnore(MdpReadBool(e, "wcEdgeIgnore", false));
}

namespace {

// One entry per layer: an element that names a layer again only adds thumbnails.
void QueueRefresh(TMdpReadState& state, CMangaLayer* layer, bool withThumbnails) {
    for (auto& entry : state.refresh) {
        if (entry.first != layer) continue;
        entry.second = entry.second || withThumbnails;
        return;
    }
    state.refresh.emplace_back(layer, withThumbnails);
}

// The item is one entry of state.refresh: the layer, and whether its thumbnails are rebuilt too.
void RefreshLayerJob(TParallelFuncParam* param) {
    auto* entry = static_cast<std::pair<CMangaLayer*, bool>*>(param->item);
    entry->first->RefreshAll(entry->second);
}

// The shapes of a vector layer, and its id counter ("vectorCount"; the number of shapes read when
// it is absent or no number), drawn into the layer's image. A layer read again in place gives up
// the shapes it had.
bool ReadShapes(CMangaLayer& layer, const TiXmlElement* e, int index, CPackReader* reader,
                const CFontList* fonts, bool replacing, uint64_t& scenePictureBytes) {
    CMangaLayerVector& shapes = layer.GetVectorList();
    if (replacing)
        while (shapes.GetCount() > 0) shapes.RemoveAt(shapes.GetCount() - 1);
    // A false result does not stop the work: the shapes that were read still get their id counter
    // and are drawn, and the caller decides whether the loss counts.
    const bool whole = ReadVectorXml(layer, e, reader, MdpLayerVectorChunk(index), fonts, nullptr,
                                     &scenePictureBytes);
    int counter = 0;
    if (!MdpReadInt(e, "vectorCount", shapes.GetCount(), counter)) counter = shapes.GetCount();
    // Set after the shapes are read, because the fallback is their number: a stored 12 stays 12
    // with five shapes, while an unreadable value gives 5.
    shapes.SetIdCounter(counter);
    layer.RasterizeVector();
    return whole;
}

}  // namespace

void RefreshReadLayers(TMdpReadState& state) {
    // Each job touches only its own layer's images; the levels' own parallel rebuild runs inline
    // in a worker once the pool is busy.
    std::vector<void*> items;
    // The jobs get pointers into state.refresh, so the vector must not grow or shrink until the
    // run is over; it is cleared only afterwards.
    for (auto& entry : state.refresh) items.push_back(&entry);
    TParallelFunc run(&RefreshLayerJob);
    // The refresh after reading: the open line's "(Mipmap)".
    GetProfiler().Start(CProfiler::kFileLast);
    run.Run(items);
    GetProfiler().Stop(CProfiler::kFileLast);
    state.refresh.clear();
}

// Works in a fixed order: size and kind are checked, the layer is appended or looked up by id,
// then come pixels, kind-specific contents, overlay and mask, and finally the shared properties
// and ids. Damage to one part sets a flag and the rest is still read, so a broken chunk does not
// cost the whole layer.
bool ReadLayerXml(CMangaEngine& document, const TiXmlElement* e, int index, CPackReader* reader,
                  const CFontList* fonts, MDPLoadOptions& options, TMdpReadState& state) {
    const std::wstring name = GetAttributeWString(e, "name");
    int32_t id = 0, parentId = -1;
    if (!MdpReadInt(e, "id", 0, id)) id = 0;
    if (!MdpReadInt(e, "parentId", -1, parentId)) parentId = -1;
    const bool visible = MdpReadBool(e, "visible", true);
    // onlyLayer is compared with the element's position, not with a layer id, and -1 means no
    // restriction. Visibility comes from the element because no layer exists yet at this point.
    const bool readsPixels = options.readPixels && (!options.visibleOnly || visible) &&
                             (options.onlyLayer == -1 || options.onlyLayer == index);

    int width = 0, height = 0;
    // Zero or unreadable sides skip the element silently, whereas -5 or 70000 goes on to the range
    // check below and is reported.
    if (!MdpReadInt(e, "width", 0, width)) width = height = 0;
    if (width != 0 && !MdpReadInt(e, "height", 0, height)) height = 0;
    if (width == 0 || height == 0) return false;
    // A size no layer can have is reported; nothing is allocated for it.
    if (!ValidSide(width) || !ValidSide(height)) {
        options.failedLayers.push_back(name);
        return false;
    }
    // Compared as text: anything but "2", an absent attribute included, is read as rows.
    const int binType = GetAttributeString(e, "binType") == "2" ? kMDPBinTiles : kMDPBinRows;
    const int32_t kind = MdpLayerKindFromTypeName(GetAttributeString(e, "type"));
    if (kind == 0) return true;

    CMangaLayer* layer = nullptr;
    if (options.updateById) {
        layer = document.GetLayerById(id);
        // A layer of another kind has no image this element could fill.
        if (layer && layer->GetKind() != kind) layer = nullptr;
        if (!layer) return false;
    } else {
        layer = AppendLayer(document, kind);
        if (!layer) {
            options.failedLayers.push_back(name);
            return false;
        }
    }

    bool failed = IsContentLostKind(kind);
    // A text layer whose stored pixels are not usable is drawn from its text instead.
    bool pixelsLost = false;
    bool refresh = options.refreshLayers != 0;
    const std::string chunk = GetAttributeString(e, "bin");
    const bool hasImage = IsRasterKind(kind) || kind == kLayerText;
    if (hasImage) {
        // Only a new layer is sized here. An updated one is resized further down, once its chunk
        // is known to exist, so a missing chunk does not resize the image it already has.
        if (!options.updateById && !layer->SetSize(width, height)) pixelsLost = true;
        if (readsPixels) {
            bool read = false;
            if (reader && !pixelsLost) {
                TPackHeader header;
                if (options.updateById && reader->FindChunk(chunk, header))
                    layer->SetSize(width, height);
                read = ReadPixels(*layer, *reader, chunk, binType);
            }
            // Counts as a loss only when pixels were asked for; a read that leaves them out on
            // purpose reports nothing.
            if (!read) pixelsLost = true;
        }
        if (pixelsLost && kind != kLayerText) failed = true;
        // Must come before the queueing below, because a watercolour edge raises refresh and the
        // queued entry carries that flag.
        if (kind == kLayer32bpp || kind == kLayer64bpp) ReadLayerEffectXml(e, *layer, refresh);
        if (readsPixels) QueueRefresh(state, layer, refresh);
    }
    if (kind == kLayer1bpp || kind == kLayer8bpp || kind == kLayerText)
        layer->SetColor(MdpReadHex(e, "color"));
    if (kind == kLayerText) {
        CTextLayerData& text = layer->GetText();
        ReadTextXml(e, text, fonts);
        text.antialias = MdpReadBool(e, "taa", true);
        // Set after ReadTextXml so that the "color" attribute, read into the layer just above,
        // decides the text's colour.
        text.color = layer->GetColor();
    }
    if (kind == kLayer8bpp) ReadHalftone(e, *layer);
    if (kind == kLayerFolder) layer->SetFolderOpen(MdpReadBool(e, "folderOpen", true));
    if (kind == kLayerText) {
        int x = 0, y = 0;
        // Both text offsets are taken or neither, so one bad value cannot shift the text along a
        // single axis.
        if (MdpReadInt(e, "tofsx", 0, x) && MdpReadInt(e, "tofsy", 0, y) && ValidOffset(x) &&
            ValidOffset(y)) {
            layer->GetText().offsetX = x;
            layer->GetText().offsetY = y;
        }
        // Drawing waits until text, colour, smoothing and offsets are set. The layer is reported
        // only if this fails too.
        if (readsPixels && pixelsLost && !layer->RenderText()) failed = true;
    }

    // Shapes are read even when pixels are not wanted, but then without the chunk reader. What is
    // missing for that reason is no failure, hence the readsPixels on the next line.
    if (kind == kLayerVector && !ReadShapes(*layer, e, index, readsPixels ? reader : nullptr, fonts,
                                            options.updateById != 0, state.scenePictureBytes))
        failed = failed || readsPixels;
    if (kind == kLayerVector && readsPixels) QueueRefresh(state, layer, true);
    if (kind == kLayerPen && !ReadPenXml(*layer, e)) failed = true;

    if (reader) {
        if (!ReadMaterialXml(*layer, e, reader, MdpLayerOverlayChunk(index))) failed = true;
        if (!ReadMaskXml(*layer, e, reader)) failed = true;
    }
    // The ids are passed by reference: under append they come back shifted past the document's
    // own, and these are the values stored here.
    if (ReadProperties(e, *layer, options, state, id, parentId)) {
        layer->SetId(id);
        layer->SetParentId(parentId);
    }
    // One entry per element however many parts failed. The result is still true, because the layer
    // stays in the document with whatever could be read.
    if (failed) options.failedLayers.push_back(name);
    return true;
}

}  // namespace neet
