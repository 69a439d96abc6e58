#include "formats/psd/psd_writer.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/io/atomic_file.h"
#include "base/io/byte_buffer.h"
#include "base/numeric/bits.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/material/layer_overlay.h"
#include "engine/render/drawer.h"
#include "engine/text/text_data.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_pack.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_alpha.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kRgbaChannels = 4;
constexpr int kFlagTransparencyLocked = 0x01;
constexpr int kFlagHidden = 0x02;
// Set by every writer that also knows bit 4; readers then trust bit 4's meaning.
constexpr int kFlagBit4Meaningful = 0x08;
constexpr int kMaskFlagRelative = 0x01;
constexpr int kMaskFlagDisabled = 0x02;
constexpr int kShiftJisNameLimit = 255;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// What a record draws its colour channels from.
enum class ESource { kNone, kImage32, kImage64, kImage16, kImage8, kImage1, kRendered, kUniform };

// One layer record of the file, bottom first.
struct TRecord {
    const CMangaLayer* layer = nullptr;  // null for dividers and the background
    ESource source = ESource::kNone;
    int section = -1;  // "lsct" type, -1 for none
    // Document rectangle of the colour channels and, with a mask, of the mask channel.
    TRect bounds;
    TRect maskBounds;
    bool hasMask = false;
    uint32_t colour = 0;  // 1- and 8-bit ink, the background's paper
    // Where the layer's own image starts in the document.
    int originX = 0;
    int originY = 0;
    // A layer the compositor draws from its shapes, drawn alone at the canvas size (owned),
    // or the merged picture.
    std::unique_ptr<CImageTile<CImage32, 128>> owned;
    const CImageTile<CImage32, 128>* rendered = nullptr;
};

// Tile columns a span buffer needs for every image a record reads.
int SpanColumns(const TRecord& record, int documentWidth) {
    int width = documentWidth;
    if (record.layer) {
        width = std::max(width, record.layer->GetLayerWidth());
        if (const CMangaLayerMask* mask = record.layer->GetMask())
            width = std::max(width, mask->GetWidth());
    }
    if (record.rendered) width = std::max(width, record.rendered->width);
    return width / 128 + 2;
}

// A worker's scratch for FetchRow: the ARGB row, then a tiled image's span buffer of any depth.
struct TRowScratch {
    uint32_t* argb;
    uint8_t* span;
};

// The ARGB row's bytes, kept to whole words of 8 bytes for the span after it.
size_t ArgbRowBytes(int width) {
    return (size_t(std::max(width, 1)) * sizeof(uint32_t) + 7) & ~size_t(7);
}

size_t RowScratchBytes(int width, int tileColumns) {
    return ArgbRowBytes(width) + size_t(std::max(tileColumns, 1)) * 128 * sizeof(uint64_t);
}

TRowScratch RowScratchIn(uint8_t* scratch, int width) {
    return {reinterpret_cast<uint32_t*>(scratch), scratch + ArgbRowBytes(width)};
}

TRect Moved(const TRect& r, int dx, int dy) {
    return r.w > 0 && r.h > 0 ? TRect(r.x + dx, r.y + dy, r.w, r.h) : TRect();
}

// Fills out[0, w) with the record's ARGB pixels of document row y from column x.
void FetchRow(const TRecord& record, int x, int y, int w, const TRowScratch& scratch,
              uint32_t* out) {
    const CMangaLayer* layer = record.layer;
    const int lx = x - record.originX;
    const int ly = y - record.originY;
    switch (record.source) {
        case ESource::kImage32:
        case ESource::kRendered: {
            const CImageTile<CImage32, 128>& image =
                record.source == ESource::kRendered ? *record.rendered : layer->GetImage32();
            auto* span = reinterpret_cast<uint32_t*>(scratch.span);
            image.GetSpan(span, lx, ly, w);
            std::copy(span + lx, span + lx + w, out);
            return;
        }
        case ESource::kImage64: {
            auto* span = reinterpret_cast<uint64_t*>(scratch.span);
            layer->GetImage64().GetSpan(span, lx, ly, w);
            for (int i = 0; i < w; ++i) {
                const uint64_t p = span[lx + i];
                out[i] = uint32_t((p >> 56) << 24 | ((p >> 40) & 0xFF) << 16 |
                                  ((p >> 24) & 0xFF) << 8 | ((p >> 8) & 0xFF));
            }
            return;
        }
        case ESource::kImage8: {
            const uint32_t rgb = record.colour & 0xFFFFFFu;
            uint8_t* span = scratch.span;
            layer->GetImage8().GetSpan(span, lx, ly, w);
            for (int i = 0; i < w; ++i) out[i] = rgb | uint32_t(span[lx + i]) << 24;
            return;
        }
        case ESource::kImage16: {
            // Ink in the layer colour, as an 8-bit layer; each 16-bit density rounded to a byte.
            const uint32_t rgb = record.colour & 0xFFFFFFu;
            auto* span = reinterpret_cast<uint16_t*>(scratch.span);
            layer->GetImage16().GetSpan(span, lx, ly, w);
            for (int i = 0; i < w; ++i)
                out[i] = rgb | ((uint32_t(span[lx + i]) * 255 + 32895) >> 16) << 24;
            return;
        }
        case ESource::kImage1: {
            const uint32_t rgb = record.colour & 0xFFFFFFu;
            uint8_t* span = scratch.span;
            layer->GetImage1().GetSpan(span, lx, ly, w);
            for (int i = 0; i < w; ++i) {
                const int bit = (span[(lx + i) >> 3] >> ((lx + i) & 7)) & 1;
                out[i] = rgb | (uint32_t(0) - uint32_t(bit)) << 24;
            }
            return;
        }
        case ESource::kUniform:
            std::fill(out, out + w, record.colour | kOpaque);
            return;
        case ESource::kNone:
            std::fill(out, out + w, 0u);
            return;
    }
}

// The part of r holding pixels that show: the text renderer leaves its colour in the clear
// pixels around the glyphs, which would widen the layer's box for nothing.
TRect ShownBounds(const CImageTile<CImage32, 128>& image, const TRect& r) {
    if (r.w <= 0 || r.h <= 0) return TRect();
    std::vector<uint32_t> span;
    try {
        span.resize(size_t((r.x + r.w) / 128 + 2) * 128);
    } catch (const std::bad_alloc&) {
        return r;
    }
    int left = r.x + r.w, right = r.x - 1, top = -1, bottom = -1;
    for (int y = r.y; y < r.y + r.h; ++y) {
        image.GetSpan(span.data(), r.x, y, r.w);
        int first = r.x + r.w, last = r.x - 1;
        for (int x = r.x; x < r.x + r.w; ++x) {
            if ((span[size_t(x)] >> 24) == 0) continue;
            first = std::min(first, x);
            last = x;
        }
        if (last < first) continue;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    return top < 0 ? TRect() : TRect(left, top, right - left + 1, bottom - top + 1);
}

// The comic materials of a layer lie over its pixels in document coordinates; the file has one
// picture per layer, so the record becomes the layer's pixels with its materials laid over them,
// over the union of both. False when memory ran out.
bool WithMaterials(TRecord& record, int documentWidth) {
    const CImageTile<CImage32, 128>& materials = record.layer->GetOverlay().GetImage();
    TRect bounds = record.bounds;
    bounds.Union(materials.GetContentBounds());
    std::unique_ptr<CImageTile<CImage32, 128>> picture(new (std::nothrow)
                                                           CImageTile<CImage32, 128>);
    if (!picture || bounds.w <= 0 || bounds.h <= 0 || !picture->Resize(bounds.w, bounds.h))
        return false;
    const int columns = SpanColumns(record, documentWidth) + bounds.w / 128 + 2;
    std::vector<uint8_t> scratch;
    std::vector<uint32_t> span;
    try {
        scratch.resize(RowScratchBytes(bounds.w, columns));
        span.resize(size_t(bounds.w / 128 + 2) * 128);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The layer's own pixels are read only where it has them.
    const TRect& own = record.bounds;
    const TRowScratch rows = RowScratchIn(scratch.data(), bounds.w);
    for (int y = own.y; y < own.y + own.h; ++y) {
        FetchRow(record, own.x, y, own.w, rows, rows.argb);
        std::copy(rows.argb, rows.argb + own.w, span.begin() + (own.x - bounds.x));
        picture->PutSpan(span.data(), own.x - bounds.x, y - bounds.y, own.w);
    }
    TPaintContext32 context;
    InitPaintContext32(context, kOpNormal);
    Composite(context, *picture, -bounds.x, -bounds.y, materials, 0, 0, materials.width,
              materials.height);
    if (picture->CountFailedAllocations() > 0) return false;
    record.owned = std::move(picture);
    record.rendered = record.owned.get();
    record.source = ESource::kRendered;
    record.originX = bounds.x;
    record.originY = bounds.y;
    record.bounds = Moved(record.rendered->GetContentBounds(), bounds.x, bounds.y);
    return true;
}

// The name in Shift-JIS (at most 255 bytes), counted and padded to whole 4-byte groups.
bool AppendShiftJisName(CByteBuffer& out, const std::wstring& name) {
    QByteArray bytes;
    if (QTextCodec* codec = QTextCodec::codecForName("Shift-JIS"))
        bytes = codec->fromUnicode(QString::fromStdWString(name));
    if (bytes.size() > kShiftJisNameLimit) bytes.truncate(kShiftJisNameLimit);
    const size_t n = size_t(bytes.size());
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    bool ok = out.AppendByte(int(n));
    ok = out.Append(bytes.constData(), int64_t(n)) && ok;
    return out.Append(kZeros, int64_t(PsdNamePadding(n))) && ok;
}

// "luni": the whole name in UTF-16, big-endian, counted in code units.
bool AppendUnicodeName(CByteBuffer& out, const std::wstring& name) {
    const QString text = QString::fromStdWString(name);
    const int32_t units = int32_t(text.size());
    bool ok = out.Append("8BIMluni", 8);
    ok = out.AppendInt32(4 + 2 * units, true) && ok;
    ok = out.AppendInt32(units, true) && ok;
    for (const QChar c : text) ok = out.AppendInt16(c.unicode(), true) && ok;
    return ok;
}

// A folder's block also carries its blend key, where other programs look for "pass".
bool AppendSection(CByteBuffer& out, int type, const uint8_t* key) {
    bool ok = out.Append("8BIMlsct", 8);
    ok = out.AppendInt32(key ? 12 : 4, true) && ok;
    ok = out.AppendInt32(type, true) && ok;
    if (key) ok = out.Append("8BIM", 4) && out.Append(key, 4) && ok;
    return ok;
}

bool AppendRect(CByteBuffer& out, const TRect& r) {
    bool ok = out.AppendInt32(r.y, true);
    ok = out.AppendInt32(r.x, true) && ok;
    ok = out.AppendInt32(r.y + r.h, true) && ok;
    return out.AppendInt32(r.x + r.w, true) && ok;
}

// The records of the layers to write: the background's paper first when the document has one,
// then the layers and dividers in the order of the folder plan.
bool BuildRecords(CMangaEngine& document, std::vector<TRecord>& records) {
    std::vector<const CMangaLayer*> nodes;
    std::vector<int> parents;
    std::vector<bool> folders;
    const bool paper = !document.checkerBG;
    if (paper) {
        nodes.push_back(nullptr);
        parents.push_back(-1);
        folders.push_back(false);
    }
    const CMangaObjectList& list = *document.GetLayers();
    for (int i = 0; i < list.GetCount(); ++i) {
        const CMangaLayer* layer = list.GetItem(i);
        if (!layer || layer->GetMasking()) continue;
        nodes.push_back(layer);
        folders.push_back(layer->IsFolder());
        parents.push_back(-1);
    }
    for (size_t n = 0; n < nodes.size(); ++n) {
        if (!nodes[n] || nodes[n]->IsTopLevel()) continue;
        for (size_t p = 0; p < nodes.size(); ++p)
            if (nodes[p] && folders[p] && nodes[p]->GetId() == nodes[n]->GetParentId())
                parents[n] = int(p);
    }
    const std::vector<int> plan = PsdSectionPlan(parents, folders);
    records.clear();
    records.resize(plan.size());
    const TRect canvas(0, 0, document.GetWidth(), document.GetHeight());
    for (size_t r = 0; r < plan.size(); ++r) {
        TRecord& record = records[r];
        if (plan[r] < 0) {
            record.section = kPsdSectionDivider;
            continue;
        }
        const CMangaLayer* layer = nodes[size_t(plan[r])];
        if (!layer) {
            record.source = ESource::kUniform;
            record.colour = document.bgColor;
            record.bounds = canvas;
            continue;
        }
        record.layer = layer;
        record.colour = layer->GetColor();
        record.originX = layer->GetOffsetX();
        record.originY = layer->GetOffsetY();
        TRect own;
        switch (layer->GetKind()) {
            case kLayer1bpp:
                record.source = ESource::kImage1;
                own = layer->GetImage1().GetContentBounds();
                break;
            case kLayer8bpp:
                record.source = ESource::kImage8;
                own = layer->GetImage8().GetContentBounds();
                break;
            case kLayerText:
                // The rendered block stands at the text's own place, as the compositor puts it.
                record.originX += layer->GetText().GetOffsetX();
                record.originY += layer->GetText().GetOffsetY();
                record.source = ESource::kImage32;
                own = ShownBounds(layer->GetImage32(), layer->GetImage32().GetContentBounds());
                break;
            case kLayer32bpp:
            case kLayerPen:
                // Pen strokes live rasterised in the 32-bit image, as the compositor draws them.
                record.source = ESource::kImage32;
                own = layer->GetImage32().GetContentBounds();
                break;
            case kLayer64bpp:
                record.source = ESource::kImage64;
                own = layer->GetImage64().GetContentBounds();
                break;
            case kLayerVector: {
                record.owned.reset(new (std::nothrow) CImageTile<CImage32, 128>);
                if (!record.owned) return false;
                CMangaDrawOption option;
                option.background = 0;
                option.targetLayerId = layer->GetId();
                CMangaLayer* editable = document.GetLayerById(layer->GetId());
                const uint8_t alpha = editable->GetAlpha();
                editable->SetAlpha(255);
                const bool ok = record.owned->Resize(canvas.w, canvas.h) &&
                                CMangaEngine::RenderToImageParallel(record.owned.get(), nullptr,
                                                                    &document, option, nullptr);
                record.rendered = record.owned.get();
                editable->SetAlpha(alpha);
                if (!ok) return false;
                record.source = ESource::kRendered;
                record.originX = 0;
                record.originY = 0;
                own = record.rendered->GetContentBounds();
                break;
            }
            case kLayerFolder:
                record.section =
                    layer->GetFolderOpen() ? kPsdSectionOpenFolder : kPsdSectionClosedFolder;
                break;
            case kLayer16bpp:
                // The file's layers are 8-bit: the density goes out at 8 bits (the save logs it).
                record.source = ESource::kImage16;
                own = layer->GetImage16().GetContentBounds();
                break;
            default:
                break;
        }
        record.bounds = Moved(own, record.originX, record.originY);
        if (record.source != ESource::kNone && layer->GetOverlay().HasItems() &&
            !WithMaterials(record, document.GetWidth()))
            return false;
        if (const CMangaLayerMask* mask = layer->GetMask()) {
            record.hasMask = true;
            record.maskBounds =
                Moved(mask->image.GetContentBounds(), mask->GetOffsetX(), mask->GetOffsetY());
        }
    }
    return true;
}

bool AppendRecord(CByteBuffer& out, const TRecord& record, std::vector<int64_t>& lengthPlaces) {
    const CMangaLayer* layer = record.layer;
    bool ok = AppendRect(out, record.bounds);
    const int channels = record.hasMask ? kRgbaChannels + 1 : kRgbaChannels;
    ok = out.AppendInt16(channels, true) && ok;
    static const int kIds[5] = {0, 1, 2, -1, -2};
    for (int c = 0; c < channels; ++c) {
        ok = out.AppendInt16(kIds[c], true) && ok;
        lengthPlaces.push_back(out.GetSize());
        ok = out.AppendInt32(0, true) && ok;
    }
    uint8_t key[4];
    PsdKeyFromBlendMode(layer ? layer->GetBlendMode() : 1, key);
    ok = out.Append("8BIM", 4) && ok;
    ok = out.Append(key, 4) && ok;
    ok = out.AppendByte(layer ? layer->GetAlpha() : 255) && ok;
    ok = out.AppendByte(layer && layer->GetClipping() ? 1 : 0) && ok;
    int flags = kFlagBit4Meaningful;
    if (layer && layer->GetProtectAlpha()) flags |= kFlagTransparencyLocked;
    if (layer && !layer->GetVisible()) flags |= kFlagHidden;
    ok = out.AppendByte(flags) && ok;
    ok = out.AppendByte(0) && ok;

    CByteBuffer extra;
    if (record.hasMask) {
        extra.AppendInt32(20, true);
        AppendRect(extra, record.maskBounds);
        extra.AppendByte(255);
        int maskFlags = 0;
        if (!layer->GetMaskLink()) maskFlags |= kMaskFlagRelative;
        if (!layer->GetMask()->IsEnabled()) maskFlags |= kMaskFlagDisabled;
        extra.AppendByte(maskFlags);
        extra.AppendInt16(0, true);
    } else {
        extra.AppendInt32(0, true);
    }
    extra.AppendInt32(0, true);  // no blending ranges
    const std::wstring name = layer ? layer->GetName() : record.section < 0 ? L"BG" : L"";
    AppendShiftJisName(extra, name);
    AppendUnicodeName(extra, name);
    if (record.section >= 0)
        AppendSection(extra, record.section, record.section == kPsdSectionDivider ? nullptr : key);
    ok = !extra.Failed() && ok;
    ok = out.AppendInt32(int32_t(extra.GetSize()), true) && ok;
    return out.Append(extra.GetData(), extra.GetSize()) && ok;
}

// A record's colour channels of one row: red, green, blue and alpha are bytes 2, 1, 0 and 3 of
// each word.
void FillColourRows(const void* source, int y, uint8_t* scratch, uint8_t* const* rows) {
    const TRecord& record = *static_cast<const TRecord*>(source);
    const TRect& b = record.bounds;
    const TRowScratch s = RowScratchIn(scratch, b.w);
    FetchRow(record, b.x, b.y + y, b.w, s, s.argb);
    for (int c = 0; c < kRgbaChannels; ++c) {
        const int shift = c == 3 ? 24 : 16 - 8 * c;
        uint8_t* row = rows[c];
        for (int x = 0; x < b.w; ++x) row[x] = uint8_t(s.argb[x] >> shift);
    }
}

void FillMaskRow(const void* source, int y, uint8_t* scratch, uint8_t* const* rows) {
    const TRecord& record = *static_cast<const TRecord*>(source);
    const CMangaLayerMask& mask = *record.layer->GetMask();
    const TRect& m = record.maskBounds;
    auto* span = reinterpret_cast<uint16_t*>(scratch);
    const int mx = m.x - mask.GetOffsetX();
    mask.image.GetSpan(span, mx, m.y + y - mask.GetOffsetY(), m.w);
    // The program's masks say how much is hidden, the file's how much shows.
    uint8_t* row = rows[0];
    for (int x = 0; x < m.w; ++x)
        row[x] = uint8_t(255 - ((uint32_t(span[mx + x]) * 255 + 32895) >> 16));
}

// The merged picture's rows, every channel of one row at a time.
struct TMergedRows {
    TRecord record;
    int mode = kPsdModeRGB;
    int channels = kRgbaChannels;
    int width = 0;
    bool matte = false;  // colours over white: the file has an alpha channel
};

void FillMergedRows(const void* source, int y, uint8_t* scratch, uint8_t* const* rows) {
    const TMergedRows& merged = *static_cast<const TMergedRows*>(source);
    const int w = merged.width;
    const TRowScratch s = RowScratchIn(scratch, w);
    if (merged.mode == kPsdModeBitmap) {
        // The file's bits are leftmost-first with ink as 1: ours with each byte turned around.
        merged.record.layer->GetImage1().GetSpan(s.span, 0, y, w);
        const int n = (w + 7) / 8;
        uint8_t* bytes = rows[0];
        for (int i = 0; i < n; ++i) {
            uint8_t b = s.span[i];
            ReverseBitOrder(b);
            bytes[i] = b;
        }
        if (w % 8) bytes[n - 1] &= uint8_t(0xFF << (8 - w % 8));
        return;
    }
    const uint32_t* argb = s.argb;
    FetchRow(merged.record, 0, y, w, s, s.argb);
    // Grey files store brightness where the layer holds ink, as the alpha of its words.
    if (merged.mode == kPsdModeGray) {
        for (int x = 0; x < w; ++x) rows[0][x] = uint8_t(~(argb[x] >> 24));
        return;
    }
    for (int c = 0; c < merged.channels; ++c) {
        uint8_t* bytes = rows[c];
        if (c == 3) {
            for (int x = 0; x < w; ++x) bytes[x] = uint8_t(argb[x] >> 24);
            continue;
        }
        // Colours beside an alpha channel are stored laid over white, as other programs expect.
        const int shift = 16 - 8 * c;
        if (merged.matte) {
            for (int x = 0; x < w; ++x)
                bytes[x] = PsdOverWhite((argb[x] >> shift) & 0xFF, argb[x] >> 24);
        } else {
            for (int x = 0; x < w; ++x) bytes[x] = PsdOverWhite((argb[x] >> shift) & 0xFF, 255);
        }
    }
}

}  // namespace

bool NeedsLayeredPSD(const CMangaEngine& document) {
    const CMangaObjectList& list = *document.GetLayers();
    if (list.GetCount() != 1) return true;
    const CMangaLayer* layer = list.GetItem(0);
    if (!layer) return true;
    if (!layer->GetVisible() || layer->GetAlpha() != 255 || layer->GetBlendMode() != 1 ||
        layer->GetClipping() || layer->GetMasking() || layer->HasMask() ||
        layer->GetOverlay().HasItems() || !layer->HasNoOffset() ||
        layer->GetWidth() != document.GetWidth() || layer->GetHeight() != document.GetHeight())
        return true;
    switch (layer->GetKind()) {
        case kLayer1bpp:
        case kLayer8bpp:
            // A grey or bitmap file has black ink only.
            return layer->GetColor() != kOpaqueBlack;
        case kLayerText:
            // The rendered block stands at the text's own place, which a flat file has not.
            if (layer->GetText().GetOffsetX() != 0 || layer->GetText().GetOffsetY() != 0)
                return true;
            return HasTransparency(layer->GetImage32());
        case kLayer32bpp:
            return HasTransparency(layer->GetImage32());
        case kLayer64bpp:
            return HasTransparency(layer->GetImage64());
        default:
            return true;
    }
}

EPsdWriteResult CPSDWriter::EncodePSD(CMangaEngine& document, const CImage32* thumbnail,
                                      TPsdJpegEncoder encoder, TProgressFunc progress,
                                      CByteBuffer& file) {
    file.Reset();
    log.clear();
    log.push_back(L"** SavePSD **");
    const int w = document.GetWidth();
    const int h = document.GetHeight();
    if (w < 1 || h < 1 || w > kPsdMaxSide || h > kPsdMaxSide) return EPsdWriteResult::kTooLarge;
    const bool layered = NeedsLayeredPSD(document);
    const CMangaObjectList& list = *document.GetLayers();
    const CMangaLayer* single = layered ? nullptr : list.GetItem(0);

    // Header.
    int channels = kRgbaChannels;
    int depth = 8;
    int mode = kPsdModeRGB;
    if (single) {
        if (single->Is8bpp()) {
            channels = 1;
            mode = kPsdModeGray;
        } else if (single->Is1bpp()) {
            channels = 1;
            depth = 1;
            mode = kPsdModeBitmap;
        } else if (omitAlpha) {
            channels = 3;
        }
    }
    AppendPsdHeader(file, channels, w, h, depth, mode);
    log.push_back(L"Channels: " + std::to_wstring(channels));
    log.push_back(L"Rows: " + std::to_wstring(h));
    log.push_back(L"Columns: " + std::to_wstring(w));
    log.push_back(L"Depth: " + std::to_wstring(depth));
    log.push_back(L"Mode: " + std::to_wstring(mode));
    file.AppendInt32(0, true);  // no colour mode data

    // Image resources. The background's paper is the bottom record of a layered file.
    const bool paper = layered && !document.checkerBG;
    const int current = list.GetCurrent();
    CByteBuffer resolution, target, thumb, guides, profile;
    AppendPsdResolution(resolution, document.GetDpi());
    AppendPsdTargetLayer(target, current < 0 ? -1 : current + (paper ? 1 : 0));
    AppendPsdThumbnail(thumb, thumbnail, encoder);
    AppendPsdGuides(guides, document.guides);
    const CMangaICCProfiles* icc = document.GetICCProfiles();
    if (icc && icc->HasRgbProfile()) AppendPsdIccProfile(profile, icc->GetRgbData());
    AppendPsdResourceSection(file, {&resolution, &target, &thumb, &guides, &profile});
    if (resolution.Failed() || target.Failed() || thumb.Failed() || guides.Failed() ||
        profile.Failed())
        return EPsdWriteResult::kOutOfMemory;

    // Everything up to the pixels is in the file; the pixels follow as one block, the layers'
    // channels first, then the merged picture, counted and packed by the workers.
    std::vector<TRecord> records;
    std::vector<int64_t> places;
    int64_t sectionAt = -1;
    int64_t infoAt = -1;
    if (!layered) {
        file.AppendInt32(0, true);  // no layer and mask section
    } else {
        if (!BuildRecords(document, records)) return EPsdWriteResult::kOutOfMemory;
        log.push_back(L"LayerNum: " + std::to_wstring(records.size()));
        for (const TRecord& record : records)
            if (record.source == ESource::kImage16)
                log.push_back(L"Warning: 16-bit layer written at 8 bits: " +
                              record.layer->GetName());
        sectionAt = file.GetSize();
        file.AppendInt32(0, true);
        file.AppendInt32(0, true);
        CByteBuffer info;
        info.AppendInt16(int(records.size()), true);
        for (const TRecord& record : records) AppendRecord(info, record, places);
        info.PadTo(2);
        if (info.Failed()) return EPsdWriteResult::kOutOfMemory;
        infoAt = file.GetSize();
        file.Append(info.GetData(), info.GetSize());
    }
    if (file.Failed()) return EPsdWriteResult::kOutOfMemory;

    // The merged picture: the composite of a layered file, the single layer of a flat one.
    TMergedRows merged;
    merged.mode = mode;
    merged.channels = channels;
    merged.width = w;
    merged.matte = channels == 4;
    CImageTile<CImage32, 128> composite;
    if (layered) {
        CMangaDrawOption option;
        option.background = document.GetBackgroundColor();
        if (!composite.Resize(w, h) ||
            !CMangaEngine::RenderToImageParallel(&composite, nullptr, &document, option, nullptr))
            return EPsdWriteResult::kOutOfMemory;
        merged.record.source = ESource::kRendered;
        merged.record.rendered = &composite;
    } else {
        merged.record.layer = single;
        merged.record.colour = single->GetColor();
        merged.record.source = single->Is64bpp()  ? ESource::kImage64
                               : single->Is8bpp() ? ESource::kImage8
                               : single->Is1bpp() ? ESource::kImage1
                                                  : ESource::kImage32;
    }

    // Units: each record's colour channels and its mask, then the merged picture.
    std::vector<TPsdPackUnit> units;
    for (const TRecord& record : records) {
        const size_t scratchBytes =
            RowScratchBytes(std::max(record.bounds.w, record.maskBounds.w), SpanColumns(record, w));
        TPsdPackUnit colour;
        colour.channels = kRgbaChannels;
        colour.rows = record.bounds.h;
        colour.rowBytes = record.bounds.w;
        colour.scratchBytes = scratchBytes;
        colour.fill = FillColourRows;
        colour.source = &record;
        units.push_back(colour);
        if (!record.hasMask) continue;
        TPsdPackUnit mask = colour;
        mask.channels = 1;
        mask.rows = record.maskBounds.h;
        mask.rowBytes = record.maskBounds.w;
        mask.fill = FillMaskRow;
        units.push_back(mask);
    }
    TPsdPackUnit picture;
    picture.channels = channels;
    picture.rows = h;
    picture.rowBytes = depth == 1 ? (w + 7) / 8 : w;
    picture.scratchBytes = RowScratchBytes(w, SpanColumns(merged.record, w));
    picture.fill = FillMergedRows;
    picture.source = &merged;
    units.push_back(picture);

    CPsdPacker packer;
    if (!packer.Count(units)) return EPsdWriteResult::kOutOfMemory;
    ReportProgress(progress, 1, 2);

    // Where everything goes, from the start of the pixel block.
    int64_t pos = 0;
    size_t unit = 0;
    size_t place = 0;
    std::vector<int64_t> codes;
    for (const TRecord& record : records) {
        const int count = record.hasMask ? kRgbaChannels + 1 : kRgbaChannels;
        for (int c = 0; c < count; ++c) {
            const size_t u = c < kRgbaChannels ? unit : unit + 1;
            codes.push_back(pos);
            const int64_t length =
                PlacePsdLayerChannel(units, u, c < kRgbaChannels ? c : 0, packer, pos);
            PokePsdInt32(file, infoAt + places[place++], uint32_t(length));
            pos += length;
        }
        unit += record.hasMask ? 2 : 1;
    }
    const int64_t channelBytes = pos;
    if (layered) pos += 4;  // no global mask
    codes.push_back(pos);
    pos += PlacePsdMergedChannels(units, unit, packer, pos);
    if (layered) {
        PokePsdInt32(file, sectionAt, uint32_t(file.GetSize() + channelBytes + 4 - sectionAt - 4));
        PokePsdInt32(file, sectionAt + 4, uint32_t(file.GetSize() + channelBytes - sectionAt - 8));
    }

    uint8_t* block = file.BeginAppend(pos);
    if (!block) return EPsdWriteResult::kOutOfMemory;
    for (const int64_t at : codes) {
        block[at] = 0;
        block[at + 1] = uint8_t(kPsdPackBits);
    }
    if (layered) std::memset(block + channelBytes, 0, 4);
    const bool packed = packer.Write(block);
    file.EndAppend(pos, packed);
    if (!packed || file.Failed()) return EPsdWriteResult::kOutOfMemory;
    ReportProgress(progress, 2, 2);
    // A save that put the paper under the layers leaves the current layer alone selected, as
    // adding a layer would have.
    if (paper) document.GetLayers()->SelectOnly(current);
    return EPsdWriteResult::kOk;
}

EPsdWriteResult CPSDWriter::SavePSD(const std::wstring& path, CMangaEngine& document,
                                    const CImage32* thumbnail, TPsdJpegEncoder encoder,
                                    TProgressFunc progress) {
    CByteBuffer file;
    const EPsdWriteResult result = EncodePSD(document, thumbnail, encoder, progress, file);
    if (result != EPsdWriteResult::kOk) {
        log.push_back(L"Encode: failed");
        return result;
    }
    if (!WriteFileAtomically(path, file.GetData(), size_t(file.GetSize()))) {
        log.push_back(L"OpenWrite: failed");
        return EPsdWriteResult::kWriteFailed;
    }
    log.push_back(L"OpenWrite: success");
    return EPsdWriteResult::kOk;
}

}  // namespace neet
