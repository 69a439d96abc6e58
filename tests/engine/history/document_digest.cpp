/*
 * Turns a document into a list of "key: value" text lines plus one 64-bit hash, so that two states
 * can be compared and their differences named. DigestDocument writes the canvas, layer, selection,
 * guide and ruler lines in a fixed order, and the Add helpers append to that same vector.
 * Differences that should not count are removed while the text is written, by rounding, by reading
 * hidden colours as 0 and by folding uniform tiles, so the comparison afterwards is exact.
 * DescribeDigestDifference then pairs the lines of two digests by the text before the first ": ",
 * which makes the shape of each key part of the contract.
 */
#include "tests/engine/history/document_digest.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>

#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The offset basis and prime of 64-bit FNV-1a.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// One multiply and shift per value: the pixels of every tile pass through here.
uint64_t Mix(uint64_t h, uint64_t value) {
    h = (h ^ value) * kFnvPrime;
    // A multiply carries a difference only towards the higher bits, and the shift brings the high
    // bits back down. Both steps can be undone, so two runs of the same length that differ in
    // exactly one value cannot end in the same hash.
    return h ^ (h >> 29);
}

// FNV-1a over the bytes, then the length, so that the boundary between two lines counts: "ab"
// followed by "c" feeds in other values than "a" followed by "bc".
uint64_t MixText(uint64_t h, const std::string& s) {
    // Read as unsigned, since a negative char would be sign-extended and flip the upper 56 bits of
    // h.
    for (unsigned char c : s) {
        h ^= c;
        h *= kFnvPrime;
    }
    return Mix(h, s.size());
}

// Lower-case digits without prefix or leading zeros, so 0 reads "0". The longest result is 16
// digits, which fits the buffer with its terminator.
std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%" PRIx64, v);
    return buf;
}

// Drawing aids move with the canvas in floating point: a turn and the turn back may leave the
// last bits (w - (w - x), pi - (pi - a)). Positions therefore compare to a millionth of a pixel
// and angles to a billionth of a radian, in whole units so that -0 and 0 read alike.
std::string Fixed(double v, double units) {
    // llround has no defined result for NaN or infinity, so these keep their textual form.
    if (!std::isfinite(v)) return std::to_string(v);
    // With units of 1e6, 50.0000004 becomes 50000000, the same as 50, while 50.000001 becomes
    // 50000001. The scaled value has to fit a long long, which limits angles to about 9.2e9 and
    // coordinates to about 9.2e12.
    return std::to_string(static_cast<long long>(std::llround(v * units)));
}
std::string Coord(double v) {
    return Fixed(v, 1e6);
}
std::string Angle(double v) {
    return Fixed(v, 1e9);
}

std::string Narrow(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

std::string Point(const TPoint2& p) {
    return "(" + Coord(p.x) + "," + Coord(p.y) + ")";
}

std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h) + ")";
}

// A fully transparent colour pixel reads 0 whatever colour it carries: nothing shows it, and
// tile optimisation clears it (also in the column and row past the rectangle it is asked for).
template <class Img>
typename Img::Pixel Visible(typename Img::Pixel p) {
    // Alpha sits in the top 8 bits of a 32-bit pixel and the top 16 of a 64-bit one. 0x00FFFFFF
    // therefore reads 0, while 0x01FFFFFF is kept whole. Other depths pass through unchanged.
    if constexpr (Img::kBitsPerPixel == 32) {
        return (p >> 24) == 0 ? 0 : p;
    } else if constexpr (Img::kBitsPerPixel == 64) {
        return (p >> 48) == 0 ? 0 : p;
    } else {
        return p;
    }
}

template <class Img>
typename Img::Pixel TilePixel(const typename Img::TileImage& tile, int tx, int ty) {
    if constexpr (Img::kBitsPerPixel == 1) {
        // Eight pixels share a byte, the lowest bit being the leftmost: tx 10 is bit 2 of the
        // row's byte 1.
        return (tile.pixels[ty * Img::kTileRowBytes + (tx >> 3)] >> (tx & 7)) & 1;
    } else {
        return Visible<Img>(
            reinterpret_cast<const typename Img::Pixel*>(tile.pixels)[ty * Img::kTileSize + tx]);
    }
}

// One line per tile: "U <value>" when every pixel of the tile inside the image holds one value
// (an unallocated tile and a uniform allocated one read the same: the history may fold either
// way), else "P <hash of the pixels>". Padding beyond the image's edge is not part of it.
template <class Img>
void AddImage(std::vector<std::string>& lines, const std::string& key, const Img& image) {
    // The size gets its own line because the tile lines cannot show every resize: a uniform tile
    // reads the same whatever part of it lies inside the image.
    lines.push_back(key + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " grid " + std::to_string(image.columns) + "x" + std::to_string(image.rows));
    constexpr int N = Img::kTileSize;
    for (int row = 0; row < image.rows; ++row) {
        for (int col = 0; col < image.columns; ++col) {
            const int index = col + row * image.columns;
            // Edge tiles are cut to the part inside the image. With 128-pixel tiles and a width of
            // 200, column 1 covers min(128, 72) = 72 pixels.
            const int w = std::min(N, image.width - col * N);
            const int h = std::min(N, image.height - row * N);
            std::string token;
            // Without a tile, or without a tile array at all, the fill value speaks for the whole
            // tile. It goes through Visible as stored pixels do, otherwise a transparent fill with
            // a colour would differ from the same tile once allocated.
            const typename Img::TileImage* tile = image.tiles ? image.tiles[index] : nullptr;
            if (!tile) {
                token = "U " + Hex(static_cast<uint64_t>(Visible<Img>(image.fills[index])));
            } else {
                const auto first = TilePixel<Img>(*tile, 0, 0);
                bool uniform = true;
                uint64_t h64 = kFnvOffset;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const auto p = TilePixel<Img>(*tile, x, y);
                        // Uniformity is judged on the values TilePixel returns, so a tile of
                        // transparent pixels with assorted colours still counts as uniform and
                        // reads "U 0".
                        uniform = uniform && p == first;
                        h64 = Mix(h64, static_cast<uint64_t>(p));
                    }
                }
                token = uniform ? "U " + Hex(static_cast<uint64_t>(first)) : "P " + Hex(h64);
            }
            lines.push_back(key + " tile " + std::to_string(col) + "," + std::to_string(row) +
                            ": " + token);
        }
    }
}

// activeChildId is left out: a folder's remembered active child follows every change of the
// active layer, which is no history step.
void AddProps(std::vector<std::string>& lines, const std::string& key, const CMangaLayerProp& p) {
    // All properties share one line, so a change to one of them reports the whole line. The name
    // stands last, well after the first ": ", and so cannot disturb the key whatever it contains.
    std::string s =
        key + ": id " + std::to_string(p.id) + " parent " + std::to_string(p.parentId) +
        " parentIndex " + std::to_string(p.parentIndex) + " kind " + std::to_string(p.kind) +
        " mode " + std::to_string(p.mode) + " lumi " + std::to_string(p.lumi) + " visible " +
        std::to_string(p.visible) + " alpha " + std::to_string(p.alpha) + " color " + Hex(p.color) +
        " uiColor " + Hex(p.uiColor) + " draft " + std::to_string(p.draft) + " locked " +
        std::to_string(p.locked) + " clipping " + std::to_string(p.clipping) + " protectAlpha " +
        std::to_string(p.protectAlpha) + " reference " + std::to_string(p.reference) +
        " frameNum " + std::to_string(p.frameNum) + " folderOpen " + std::to_string(p.folderOpen) +
        " editTarget " + std::to_string(p.editTarget) + " maskLink " + std::to_string(p.maskLink) +
        " ofs " + std::to_string(p.ofsx) + "," + std::to_string(p.ofsy) + " move " +
        Coord(p.moveX) + "," + Coord(p.moveY) + " moveStart " + Coord(p.moveStartX) + "," +
        Coord(p.moveStartY) + " masking " + std::to_string(p.masking) + " maskingType " +
        std::to_string(p.maskingType) + " halftone " + std::to_string(p.halftoneType) + "," +
        std::to_string(p.halftoneLine) + "," + std::to_string(p.halftoneDensityType) + "," +
        std::to_string(p.halftoneDensityValue) + " aa " + std::to_string(p.aa) + " name '" +
        Narrow(p.name) + "'";
    lines.push_back(s);
}

// Keys use the layer's id and not its position, so after a move each layer is still compared with
// itself and the order line reports the move.
void AddLayer(std::vector<std::string>& lines, const CMangaLayer& layer) {
    const std::string key = "layer id " + std::to_string(layer.GetId());
    AddProps(lines, key + " props", layer.GetProp());
    const int32_t kind = layer.GetKind();
    // Layers without pixels of their own (folders, adjustment layers) size no image, so their
    // size means nothing and a restored copy may take the canvas's.
    const bool sized = LayerKindDepth(kind) != 0;
    lines.push_back(key + " size: " +
                    (sized ? std::to_string(layer.GetLayerWidth()) + "x" +
                                 std::to_string(layer.GetLayerHeight())
                           : std::string("-")) +
                    " effect " + std::to_string(layer.GetEffect().type) + " overlay items " +
                    std::to_string(layer.GetOverlay().GetCount()));
    const CMangaLayerOverlay& overlay = layer.GetOverlay();
    // Materials are keyed by their position in the overlay, so a change of their order shows as
    // changed lines.
    for (int i = 0; i < overlay.GetCount(); ++i) {
        const CMaterialObject* m = overlay.GetItem(i);
        const CMaterialItem& g = m->geometry;
        std::string s = key + " material " + std::to_string(i) + " kind " +
                        std::to_string(m->kind) + " sel " +
                        std::to_string(overlay.items.IsSelected(i) ? 1 : 0) + " at " + Coord(g.x) +
                        "," + Coord(g.y) + " mul " + Coord(g.mulx) + "," + Coord(g.muly) + " rot " +
                        Angle(g.rot) + " rect " + Coord(g.x0) + "," + Coord(g.y0) + "," +
                        Coord(g.x1) + "," + Coord(g.y1) + " fw " + std::to_string(g.frameWidth) +
                        " colour " + std::to_string(g.colour) + " points";
        for (const TPoint2& p : g.points) s += " " + Coord(p.x) + "," + Coord(p.y);
        lines.push_back(s);
        AddImage(lines, key + " material bitmap " + std::to_string(i), m->bitmap);
    }
    // An overlay without items adds neither its current index nor its image, so leftovers in those
    // do not set two documents apart.
    if (overlay.HasItems()) {
        lines.push_back(key + " material current " + std::to_string(overlay.GetCurrent()));
        AddImage(lines, key + " material image", overlay.GetImage());
    }
    if (kind == kLayerText) {
        const CTextLayerData& t = layer.GetText();
        lines.push_back(key + " text: " + std::to_string(t.offsetX) + "," +
                        std::to_string(t.offsetY) + " angle " + Angle(t.rotRad) + " lines " +
                        std::to_string(t.LineCount()) + " cs " + Angle(t.cs));
    }
    if (kind == kLayerPen)
        lines.push_back(key + " pen: pending " + std::to_string(layer.GetPen().GetStrokeCount()));
    if (kind == kLayerVector) {
        const CMangaLayerVector& v = layer.GetVectorList();
        // The image of a vector layer is skipped below, so this line represents the shapes by
        // kind, bounds and selected flag, in list order.
        std::string s = key + " shapes: current " + std::to_string(v.GetList().GetCurrent());
        for (int i = 0; i < v.GetCount(); ++i)
            s += " [" + std::to_string(v.GetItem(i)->GetKind()) + " " +
                 RectText(v.GetItem(i)->GetBounds()) + " sel " +
                 std::to_string(v.IsSelected(i) ? 1 : 0) + "]";
        lines.push_back(s);
    }
    // Vector layers' 32-bit image is a cache of their shapes, drawn again on restore.
    switch (kind == kLayerVector ? 0 : LayerKindDepth(kind)) {
        case 1:
            AddImage(lines, key + " image1", layer.GetImage1());
            break;
        case 8:
            AddImage(lines, key + " image8", layer.GetImage8());
            break;
        case 16:
            AddImage(lines, key + " image16", layer.GetImage16());
            break;
        case 32:
            AddImage(lines, key + " image32", layer.GetImage32());
            break;
        case 64:
            AddImage(lines, key + " image64", layer.GetImage64());
            break;
        default:
            break;
    }
    if (const CMangaLayerMask* mask = layer.GetMask()) {
        lines.push_back(key + " mask: ofs " + std::to_string(mask->GetOffsetX()) + "," +
                        std::to_string(mask->GetOffsetY()) + " enabled " +
                        std::to_string(mask->IsEnabled() ? 1 : 0));
        AddImage(lines, key + " mask image", mask->image);
    } else {
        // Written out so that a removed mask has a line under the same key on both sides and is
        // reported as a change of value.
        lines.push_back(key + " mask: none");
    }
}

void AddSnapState(std::vector<std::string>& lines, const CMangaSnapState& s) {
    std::string line = "live ruler: gridSnap " + std::to_string(s.gridSnap) + " kind " +
                       std::to_string(s.kind) + " centre " + std::to_string(s.centreX) + "," +
                       std::to_string(s.centreY) + " vanish";
    for (const TPoint2& p : s.vanish) line += " " + Point(p);
    line += " count " + std::to_string(s.vanishCount) + " at " + std::to_string(s.vanishX) + "," +
            std::to_string(s.vanishY) + " angle " + Angle(s.angle) + " ellipse " +
            std::to_string(s.ellipse) + " savedEllipse " + std::to_string(s.savedEllipse) +
            " close " + std::to_string(s.close);
    lines.push_back(line);
    // Each list gets its line even when it is empty, which keeps the number of ruler lines
    // constant.
    auto list = [&](const char* name, const std::vector<TPoint2>& points) {
        std::string t = std::string("live ruler ") + name + ":";
        for (const TPoint2& p : points) t += " " + Point(p);
        lines.push_back(t);
    };
    list("points", s.points);
    list("savedPoints", s.savedPoints);
    list("extraPoints", s.extraPoints);
}

// "layer id 1 image32 tile 0,0: U 0" gives "layer id 1 image32 tile 0,0". A line with nothing
// after its colon, such as "guides:" without guides, is its own key, colon included, so adding the
// first guide is reported under two keys.
std::string KeyOf(const std::string& line) {
    const size_t colon = line.find(": ");
    return colon == std::string::npos ? line : line.substr(0, colon);
}

}  // namespace

TDocumentDigest DigestDocument(const CMangaEngine& doc, const CMangaSnapState* liveRuler) {
    TDocumentDigest d;
    std::vector<std::string>& lines = d.lines;
    lines.push_back("canvas: " + std::to_string(doc.width) + "x" + std::to_string(doc.height) +
                    " dpi " + std::to_string(doc.dpi) + " bg " + Hex(doc.bgColor) + " checker " +
                    std::to_string(doc.checkerBG ? 1 : 0) + " highDepth " +
                    std::to_string(doc.highDepth));

    const CMangaObjectList* list = doc.GetLayers();
    std::string order = "order:";
    // The panel line holds positions while the order line holds ids, so the two have to be read
    // together to tell which layer is selected.
    std::string panel = "panel: current " + std::to_string(list->GetCurrent()) + " selected";
    for (int i = 0; i < list->GetCount(); ++i) {
        order += " " + std::to_string(list->GetItem(i)->GetId());
        if (list->IsSelected(i)) panel += " " + std::to_string(i);
    }
    lines.push_back(order);
    lines.push_back(panel);
    for (int i = 0; i < list->GetCount(); ++i) AddLayer(lines, *list->GetItem(i));

    // Only the current slot's state and mask are recorded. The other slots show through their
    // count alone.
    const CMangaSelection* selection = doc.GetSelection(doc.currentSelection);
    lines.push_back("selection: slots " + std::to_string(doc.selectionCount) + " current " +
                    std::to_string(doc.currentSelection) +
                    (selection ? " state " + std::to_string(selection->selectionState) : " none"));
    if (selection) AddImage(lines, "selection mask", selection->mask);

    std::string guides = "guides:";
    for (const CMangaGuide& g : doc.guides)
        guides +=
            " [" + std::to_string(g.direction) + " " + Coord(g.position) + " " + Hex(g.color) + "]";
    lines.push_back(guides);
    std::string snaps = "rulers:";
    for (const CMangaSnap& s : doc.snaps) {
        snaps += " [" + std::to_string(s.type) + " '" + Narrow(s.name) + "' " + Angle(s.rad) + " " +
                 std::to_string(s.x) + "," + std::to_string(s.y);
        for (const TPoint2& p : s.points) snaps += " " + Point(p);
        for (const TPoint2& p : s.vanish) snaps += " " + Point(p);
        snaps += "]";
    }
    lines.push_back(snaps);
    const CMangaComicGuide& c = doc.comicGuide;
    lines.push_back("comic guide: visible " + std::to_string(c.visible) + " defined " +
                    std::to_string(c.defined) + " inner " + Coord(c.innerWidth) + "x" +
                    Coord(c.innerHeight) + " outer " + Coord(c.outerWidth) + "x" +
                    Coord(c.outerHeight));
    // A digest taken with a ruler never equals one taken without, so both sides of a comparison
    // must pass it alike.
    if (liveRuler)
        AddSnapState(lines, *liveRuler);
    else
        lines.push_back("live ruler: none");

    uint64_t h = kFnvOffset;
    // The hash is chained from line to line, so it depends on their order as well as their text.
    for (const std::string& line : lines) h = MixText(h, line);
    d.hash = h;
    return d;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TDocumentDigest.
void PrintTo(const TDocumentDigest& digest, std::ostream* os) {
    *os << "digest " << Hex(digest.hash) << " of " << digest.lines.size() << " lines";
}

std::string DescribeDigestDifference(const TDocumentDigest& expected, const TDocumentDigest& actual,
                                     int maxLines) {
    if (expected == actual) return std::string();
    // Keys keep their first occurrence's value; a repeated key (a duplicated layer id) is
    // numbered so that both copies are compared.
    auto index = [](const std::vector<std::string>& lines) {
        std::map<std::string, std::string> out;
        std::map<std::string, int> seen;
        for (const std::string& line : lines) {
            std::string key = KeyOf(line);
            // n is the number of earlier lines with this key: the first stays plain and the second
            // gets " #2". The two walks below must number in the same way, or their lookups would
            // miss.
            const int n = seen[key]++;
            if (n > 0) key += " #" + std::to_string(n + 1);
            out[key] = line;
        }
        return out;
    };
    const std::map<std::string, std::string> e = index(expected.lines);
    const std::map<std::string, std::string> a = index(actual.lines);
    // Report in the order the lines stand in the expected digest, then the actual one's extras.
    std::string out;
    int shown = 0;
    int hidden = 0;
    std::set<std::string> done;
    auto report = [&](const std::string& key) {
        // Both walks pass through here, and a key present on both sides must be printed or counted
        // only once.
        if (!done.insert(key).second) return;
        const auto ei = e.find(key);
        const auto ai = a.find(key);
        const bool same = ei != e.end() && ai != a.end() && ei->second == ai->second;
        if (same) return;
        // The limit counts keys and not printed lines, as a changed key prints two. Three
        // differing keys with a limit of 2 give two reports and "... and 1 more".
        if (shown >= maxLines) {
            ++hidden;
            return;
        }
        ++shown;
        // A key found on one side only prints just that side.
        if (ei != e.end()) out += "- " + ei->second + "\n";
        if (ai != a.end()) out += "+ " + ai->second + "\n";
    };
    std::map<std::string, int> seen;
    for (const std::string& line : expected.lines) {
        std::string key = KeyOf(line);
        const int n = seen[key]++;
        report(n > 0 ? key + " #" + std::to_string(n + 1) : key);
    }
    // The numbering restarts for the second walk. Otherwise "canvas" would become "canvas #2",
    // which neither index holds, and would count as a difference with nothing to print.
    seen.clear();
    for (const std::string& line : actual.lines) {
        std::string key = KeyOf(line);
        const int n = seen[key]++;
        report(n > 0 ? key + " #" + std::to_string(n + 1) : key);
    }
    if (hidden > 0) out += "... and " + std::to_string(hidden) + " more\n";
    // The digests are known to differ here, so when no key differs in value the order of the lines
    // must.
    if (out.empty()) out = "(the same lines in another order)\n";
    return out;
}

bool SameDocumentState(const TDocumentDigest& expected, const TDocumentDigest& actual) {
    // No tolerance is applied here, since the rounding already happened when the lines were
    // written.
    return expected == actual;
}

}  // namespace neet
