// The document side of the MDP XML part: the root element and everything above the layers
// (times, thumbnail, rulers, guides, colour settings, comic guide, animation), the loop over the
// layer elements in both directions, and the summary read for previews.
#include "formats/mdp/mdp_xml.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "base/io/convert.h"
#include "base/io/date_time.h"
#include "base/io/file.h"
#include "base/io/xml_attr.h"
#include "base/io/xml_limit.h"
#include "base/system/clock.h"
#include "engine/anime/anime.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "engine/render/tile_cache.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml_values_internal.h"
#include "formats/mdp/mdp_xml_vector.h"
#include "image/plain/image.h"
#include "image/plain/resample.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The position in the table is the snap type, so "curve" is 3. ReadSnap maps the same words back
// with literals of its own, so a change here must be made there too.
const char* const kSnapTypeNames[] = {"para", "radial", "circle", "curve", "vanish"};
// Writer and reader both use this table, with the position as the intent number; reordering it
// would change the meaning of files already saved.
const char* const kIntentNames[] = {"perceptual", "saturation", "relative", "absolute"};

// The parent takes ownership of the new element, so the returned pointer is borrowed and lasts as
// long as the tree does.
TiXmlElement* AddChild(TiXmlNode* parent, const char* name) {
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

// The number is what the reader takes back for CreateTime; the formatted string beside it is not
// read in this code.
void WriteTimeElement(TiXmlElement* element, int64_t seconds) {
    MdpWriteInt64(element, "time", seconds);
    SetAttributeString(element, "timeString", FormatTimestamp(seconds));
}

// --- Writing ------------------------------------------------------------------------------------

// The thumbnail is rendered when its chunk is written.
void WriteThumb(CMangaEngine& document, TiXmlElement* root, TMdpChunkWrites& chunks) {
    // The size is settled now because the XML text needs it, while the pixels come later. The
    // closure keeps a reference to the document, which must therefore outlive the chunk list.
    int w = 0, h = 0;
    MdpThumbSize(document.GetWidth(), document.GetHeight(), w, h);
    TMdpChunkWrite chunk;
    chunk.write = [&document, w, h](CPackWriter& writer) {
        CImage32 image;
        std::vector<uint8_t> bytes;
        // The image gets at least one pixel per side, but bytes is sized from w and h themselves.
        // If the image cannot be allocated, bytes stays empty and the chunk is written with no
        // data.
        if (image.Resize(w > 0 ? w : 1, h > 0 ? h : 1)) {
            // The result of the render is not checked, so when it gives up before drawing, these
            // zero pixels are what gets stored.
            for (int y = 0; y < image.height; ++y)
                std::fill(image.RowPtr(y), image.RowPtr(y) + image.width, 0u);
            RenderMdpThumb(document, image);
            bytes.resize(size_t(w) * size_t(h) * 4);
            size_t at = 0;
            for (int y = 0; y < h; ++y) {
                const uint32_t* row = image.RowPtr(y);
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = row[x];
                    // Lowest byte first, whatever the byte order of the machine: a pixel
                    // 0x11223344 is stored as 44 33 22 11.
                    bytes[at++] = uint8_t(v);
                    bytes[at++] = uint8_t(v >> 8);
                    bytes[at++] = uint8_t(v >> 16);
                    bytes[at++] = uint8_t(v >> 24);
                }
            }
        }
        // The chunk's own result surfaces when the writer is closed.
        writer.WriteChunk(bytes.data(), int64_t(bytes.size()), kMdpThumbChunk, kPackModeDeflated);
        return true;
    };
    chunks.push_back(std::move(chunk));
    // The element goes into the XML at once and names its chunk through "bin"; that name is the
    // only link between the attributes and the pixel data.
    TiXmlElement* thumb = AddChild(root, "Thumb");
    SetAttributeInt(thumb, "width", w);
    SetAttributeInt(thumb, "height", h);
    SetAttributeString(thumb, "bin", kMdpThumbChunk);
}

// Writes the name for any snap, then only the attributes its type uses. A type outside 0 to 4 has
// no word in the table, so the element ends with the name alone and ReadSnap will give it the
// default type.
void WriteSnap(const CMangaSnap& snap, TiXmlElement* snaps) {
    TiXmlElement* e = AddChild(snaps, "Snap");
    SetAttributeWString(e, "name", snap.name);
    if (snap.type < 0 || snap.type > 4) return;
    SetAttributeString(e, "type", kSnapTypeNames[snap.type]);
    switch (snap.type) {
        case 0:
            SetAttributeDouble(e, "rad", snap.rad);
            break;
        case 1:
        case 2:
            SetAttributeInt(e, "x", snap.x);
            SetAttributeInt(e, "y", snap.y);
            break;
        case 3:
            SetAttributeBool(e, "ellipse", snap.ellipse);
            SetAttributeBool(e, "close", snap.close);
            for (const CMangaSnap::TPoint& p : snap.points) {
                TiXmlElement* point = AddChild(e, "point");
                SetAttributeDouble(point, "x", p.x);
                SetAttributeDouble(point, "y", p.y);
            }
            break;
        default:
            for (const CMangaSnap::TPoint& p : snap.vanish) {
                TiXmlElement* point = AddChild(e, "point");
                SetAttributeDouble(point, "x", p.x);
                SetAttributeDouble(point, "y", p.y);
            }
            break;
    }
}

void WriteGuide(const CMangaGuide& guide, TiXmlElement* guides) {
    TiXmlElement* e = AddChild(guides, "Guide");
    SetAttributeInt(e, "dir", guide.direction);
    SetAttributeDouble(e, "pos", guide.position);
    // The colour is split into decimal channels and its top byte is not stored: 0xFF3366CC becomes
    // 51, 102 and 204. ReadGuide takes the top byte from a default guide instead.
    SetAttributeInt(e, "colorR", int((guide.color >> 16) & 0xFF));
    SetAttributeInt(e, "colorG", int((guide.color >> 8) & 0xFF));
    SetAttributeInt(e, "colorB", int(guide.color & 0xFF));
}

// The element is linked before the null check, so a document without profile settings still gets
// an empty ICCProfiles element. Each non-empty profile adds a queued chunk and a child element
// that names it.
void WriteIccProfiles(CMangaEngine& document, TiXmlElement* root, TMdpChunkWrites& chunks) {
    TiXmlElement* e = AddChild(root, "ICCProfiles");
    const CMangaICCProfiles* icc = document.GetICCProfiles();
    if (!icc) return;
    SetAttributeBool(e, "enabled", icc->enabled);
    SetAttributeBool(e, "cmykView", icc->cmykView);
    SetAttributeBool(e, "blackPoint", icc->blackPoint);
    // An intent out of range is written as "perceptual", which also keeps the table lookup within
    // its four entries.
    const int intent = (icc->intent >= 0 && icc->intent <= 3) ? icc->intent : 0;
    SetAttributeString(e, "renderingIntent", kIntentNames[intent]);
    const struct {
        const std::vector<uint8_t>& data;
        const char* type;
        const char* chunk;
    } profiles[] = {{icc->GetRgbData(), "rgb", kMdpIccRgbChunk},
                    {icc->GetCmykData(), "cmyk", kMdpIccCmykChunk}};
    for (const auto& slot : profiles) {
        if (slot.data.empty()) continue;
        TMdpChunkWrite chunk;
        // The closure runs after this function has returned, so it holds the address of the vector
        // behind slot.data and not of the local slot. This relies on the getters returning
        // references into the profile object, which must stay alive and unchanged until the chunks
        // are written.
        const std::vector<uint8_t>* data = &slot.data;
        const char* name = slot.chunk;
        chunk.write = [data, name](CPackWriter& writer) {
            writer.WriteChunk(data->data(), int64_t(data->size()), name, kPackModeDeflated);
            return true;
        };
        chunks.push_back(std::move(chunk));
        TiXmlElement* profile = AddChild(e, "ICCProfile");
        SetAttributeString(profile, "type", slot.type);
        SetAttributeString(profile, "bin", slot.chunk);
    }
}

void WriteAnimation(CMangaEngine& document, TiXmlElement* root) {
    TiXmlElement* e = AddChild(root, "Animation");
    const CMangaAnime* anime = document.GetAnime();
    if (!anime) return;
    SetAttributeBool(e, "enabled", anime->enabled);
    SetAttributeBool(e, "showNextPrev", anime->showNextPrev);
    // The loop flag is stored under "showNextPrevLoop", and ReadAnimation looks for that same
    // name.
    SetAttributeBool(e, "showNextPrevLoop", anime->loop);
    SetAttributeBool(e, "baseLayer", anime->baseLayer);
    SetAttributeInt(e, "fps", anime->fps);
}

// Writes the text into a new file at path; false when it cannot be created or written, with the
// errno of the first call that failed in error.
bool SaveXmlFile(const std::string& text, const std::wstring& path, int& error) {
    // errno is cleared before each stage so that a value left by some earlier call is not reported
    // as the cause. EIO stands in when the library fails without setting errno.
    errno = 0;
    FILE* f = OpenFileW(path, L"wb");
    if (!f) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
    errno = 0;
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The flush comes first in the expression so that it runs even after a short write. Buffered
    // data may only reach the disk here, so a full disk can show up at this call.
    ok = (std::fflush(f) == 0) && ok;
    if (!ok) error = errno != 0 ? errno : EIO;
    errno = 0;
    // The file is closed whatever happened before, but a failure here is recorded only if the
    // earlier steps succeeded, so the first error is kept. A partly written file is left at the
    // path.
    if (std::fclose(f) != 0 && ok) {
        error = errno != 0 ? errno : EIO;
        ok = false;
    }
    return ok;
}

// --- Reading ------------------------------------------------------------------------------------

// The deepest element nesting of the text, counted without trusting it to be well formed: tags
// are told from text, quoted attribute values, comments and declarations, and a nesting that
// passes the limit ends the scan.
int NestingDepth(const std::string& text, int limit) {
    // A single pass without recursion, so its own stack use does not grow with the input. For <a
    // t="x>y"><b/></a> the depth rises to 1 at a, b is self-closing and adds nothing, and the
    // result is 1.
    const size_t n = text.size();
    int depth = 0, deepest = 0;
    size_t i = 0;
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            const size_t end = text.find("-->", i + 4);
            // An unterminated comment swallows the rest of the text, so tags after it are not
            // counted.
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        const bool closing = i + 1 < n && text[i + 1] == '/';
        const bool special = i + 1 < n && (text[i + 1] == '?' || text[i + 1] == '!');
        char quote = 0;
        size_t k = i + 1;
        // Looks for the end of the tag while skipping quoted values, because a '>' inside quotes
        // does not close it. A quote of the other kind inside a value is plain text.
        for (; k < n; ++k) {
            const char c = text[k];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        const bool selfClosing = k < n && k > i + 1 && text[k - 1] == '/';
        // Closing is tested before selfClosing because "</>" satisfies both conditions.
        if (closing) {
            // The depth does not drop below zero; otherwise stray closing tags at the start could
            // cancel out real nesting later and hide it from the limit.
            if (depth > 0) --depth;
        } else if (!special && !selfClosing) {
            if (++depth > deepest) deepest = depth;
            // Stopping here returns limit + 1, which is all a caller needs to see that the limit
            // was passed.
            if (deepest > limit) return deepest;
        }
        // A tag that never ends has already been counted as an opening, and the scan then stops at
        // the end of the text.
        i = k < n ? k + 1 : n;
    }
    return deepest;
}

bool LoadXmlFile(TiXmlDocument& xml, const std::wstring& path) {
    CFileBuffer file;
    if (!file.Load(path)) return false;
    // The bytes are copied into a string with an explicit length, so the file does not have to end
    // in a null byte.
    return ParseMdpXml(
        xml, std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetSize())));
}

// The declared document size, when it is one a document can have.
bool ReadDocumentSize(const TiXmlElement* root, int& width, int& height) {
    // The outputs can already be changed when this returns false, so callers pass locals and copy
    // them on only after success.
    if (!MdpReadInt(root, "width", 0, width) || !MdpReadInt(root, "height", 0, height))
        return false;
    return width >= kMdpMinSide && width <= kMdpMaxSide && height >= kMdpMinSide &&
           height <= kMdpMaxSide;
}

CMangaSnap::TPoint ReadPoint(const TiXmlElement* e) {
    double x = 0.0, y = 0.0;
    MdpReadReal(e, "x", 0.0, x);
    MdpReadReal(e, "y", 0.0, y);
    return CMangaSnap::TPoint(x, y);
}

CMangaSnap ReadSnap(const TiXmlElement* e) {
    CMangaSnap snap;
    snap.name = GetAttributeWString(e, "name");
    const std::string type = GetAttributeString(e, "type");
    double real = 0.0;
    // This branch sets no type: it relies on a default snap having type 0, the number the writer
    // gives to "para". An unknown or missing type word also ends up with the default type.
    if (type == "para") {
        MdpReadReal(e, "rad", 0.0, real);
        snap.rad = real;
    } else if (type == "radial" || type == "circle") {
        snap.type = type == "radial" ? 1 : 2;
        // Coordinates are written as integers but read as reals and then converted, so a file
        // holding fractions is accepted too.
        MdpReadReal(e, "x", 0.0, real);
        snap.x = MdpRealToInt(real);
        MdpReadReal(e, "y", 0.0, real);
        snap.y = MdpRealToInt(real);
    } else if (type == "curve") {
        snap.type = 3;
        snap.ellipse = MdpReadBool(e, "ellipse", false);
        snap.close = MdpReadBool(e, "close", false);
        for (const TiXmlElement* p = e->FirstChildElement("point"); p;
             p = p->NextSiblingElement("point"))
            snap.points.push_back(ReadPoint(p));
    } else if (type == "vanish") {
        snap.type = 4;
        int n = 0;
        // At most four points are taken and further ones are ignored. vanishCount tells how many
        // slots were filled from the file, for example 2 when it has two point elements.
        for (const TiXmlElement* p = e->FirstChildElement("point"); p && n < 4;
             p = p->NextSiblingElement("point"))
            snap.vanish[n++] = ReadPoint(p);
        snap.vanishCount = n;
    }
    return snap;
}

CMangaGuide ReadGuide(const TiXmlElement* e) {
    CMangaGuide guide;
    // Starts from a default guide and replaces a value only when its attribute could be read, so a
    // damaged attribute keeps the default instead of becoming zero.
    int dir = guide.direction;
    if (MdpReadInt(e, "dir", guide.direction, dir)) guide.direction = dir;
    double v = 0.0;
    if (MdpReadReal(e, "pos", guide.position, v)) guide.position = v;
    uint32_t channels[3] = {(guide.color >> 16) & 0xFF, (guide.color >> 8) & 0xFF,
                            guide.color & 0xFF};
    const char* names[3] = {"colorR", "colorG", "colorB"};
    for (int i = 0; i < 3; ++i) {
        // Each channel is handled on its own: with colorR alone in the file, green and blue stay
        // those of the default guide.
        if (MdpHasAttr(e, names[i]) && MdpReadReal(e, names[i], 0.0, v))
            channels[i] = MdpRealToByte(v);
    }
    guide.color =
        (guide.color & 0xFF000000u) | (channels[0] << 16) | (channels[1] << 8) | channels[2];
    return guide;
}

// The flags and the intent are read even without a usable binary part; a null reader only skips
// the profile data, through the loop condition.
void ReadIccProfiles(CMangaEngine& document, const TiXmlElement* e, CPackReader* reader) {
    CMangaICCProfiles* icc = document.GetICCProfiles();
    if (!icc) return;
    icc->enabled = MdpReadBool(e, "enabled", false);
    icc->cmykView = MdpReadBool(e, "cmykView", false);
    icc->blackPoint = MdpReadBool(e, "blackPoint", true);
    const std::string intent = GetAttributeString(e, "renderingIntent");
    // A word that is not in the table matches nothing and leaves the intent as it was.
    for (int i = 0; i < 4; ++i)
        if (intent == kIntentNames[i]) icc->intent = i;
    bool loaded = false;
    for (const TiXmlElement* p = e->FirstChildElement("ICCProfile"); p && reader;
         p = p->NextSiblingElement("ICCProfile")) {
        const std::string type = GetAttributeString(p, "type");
        if (type != "rgb" && type != "cmyk") continue;
        TPackHeader header;
        CPackBody body;
        // A chunk that is missing or cannot be unpacked is passed over, so one bad profile does
        // not stop the other from loading or fail the document.
        if (!reader->ReadChunk(GetAttributeString(p, "bin"), header, body) || !body.data) continue;
        if (type == "rgb")
            icc->LoadRgbProfile(body.data, body.size);
        else
            icc->LoadCmykProfile(body.data, body.size);
        loaded = true;
    }
    // Runs once after the loop, so that transforms are reset with both profiles in place and not
    // once per profile.
    if (loaded) icc->ResetTransforms();
}

void ReadAnimation(CMangaEngine& document, const TiXmlElement* e) {
    CMangaAnime* anime = document.GetAnime();
    if (!anime) return;
    // The inner read supplies the default for the outer one, so "onionSkin" decides only when
    // "enabled" gives no value.
    anime->enabled = MdpReadBool(e, "enabled", MdpReadBool(e, "onionSkin", false));
    anime->showNextPrev = MdpReadBool(e, "showNextPrev", true);
    anime->loop = MdpReadBool(e, "showNextPrevLoop", false);
    anime->baseLayer = MdpReadBool(e, "baseLayer", false);
    int fps = 24;
    MdpReadInt(e, "fps", 24, fps);
    anime->SetFps(fps);
}

// The document attributes above the layers (not read when importing or updating layers).
void ReadDocumentAttributes(CMangaEngine& document, const TiXmlElement* root, CPackReader* reader,
                            MDPLoadOptions& options) {
    int v = 0;
    MdpReadInt(root, "dpi", 0, v);
    document.SetDpi(v);
    document.checkerBG = MdpReadBool(root, "checkerBG", true);
    document.checkerDark = MdpReadBool(root, "checkerDark", false);
    const char* channels[3] = {"bgColorR", "bgColorG", "bgColorB"};
    for (int i = 0; i < 3; ++i) {
        if (!MdpHasAttr(root, channels[i]) || !MdpReadInt(root, channels[i], 0, v)) continue;
        // The shift is 16 for red, 8 for green and 0 for blue. Only that byte of bgColor is
        // replaced, so a channel missing from the file keeps its current value.
        const int shift = 16 - 8 * i;
        document.bgColor = (document.bgColor & ~(0xFFu << shift)) | ((uint32_t(v) & 0xFF) << shift);
    }

    if (const TiXmlElement* e = root->FirstChildElement("CreateTime")) {
        int64_t t = 0;
        MdpReadInt64(e, "time", 0, t);
        document.SetCreateTime(t);
        // The time goes into the document and also into the options, so the caller can see what
        // the file declared; the other branch sets a flag, which tells a missing element apart
        // from a time of 0.
        options.createTime = t;
    } else {
        options.noCreateTime = 1;
    }
    if (const TiXmlElement* e = root->FirstChildElement("UpdateTime")) {
        int64_t rev = 0;
        MdpReadInt64(e, "rev", 0, rev);
        // The revision is unsigned, so a negative number is taken as 0 here; converted directly,
        // -1 would become the largest 64-bit value.
        document.revision = uint64_t(rev < 0 ? 0 : rev);
    }

    document.snaps.clear();
    if (const TiXmlElement* snaps = root->FirstChildElement("Snaps")) {
        // Reading stops once kMdpMaxSnaps snaps are held, and later Snap elements are dropped
        // without failing the load.
        for (const TiXmlElement* s = snaps->FirstChildElement("Snap");
             s && int(document.snaps.size()) < kMdpMaxSnaps; s = s->NextSiblingElement("Snap"))
            document.snaps.push_back(ReadSnap(s));
    }
    document.guides.clear();
    if (const TiXmlElement* guides = root->FirstChildElement("Guides")) {
        for (const TiXmlElement* g = guides->FirstChildElement("Guide"); g;
             g = g->NextSiblingElement("Guide"))
            document.guides.push_back(ReadGuide(g));
    }
    if (const TiXmlElement* e = root->FirstChildElement("ICCProfiles"))
        ReadIccProfiles(document, e, reader);
    if (const TiXmlElement* e = root->FirstChildElement("ComicGuide")) {
        // The presence of the element is what makes the guide defined; ReadComicGuideXml leaves
        // that flag to its callers.
        document.comicGuide.defined = true;
        ReadComicGuideXml(document.comicGuide, e);
    }
    if (const TiXmlElement* e = root->FirstChildElement("Animation")) ReadAnimation(document, e);
}

}  // namespace

// Composites the whole document at full size and then shrinks it into the target, whose size the
// caller has already set. Memory use therefore follows the document and not the thumbnail. False
// means the target has no pixels, the document has no area, or a step failed.
bool RenderMdpThumb(CMangaEngine& document, CImage32& target) {
    if (!target.HasPixels() || document.GetWidth() <= 0 || document.GetHeight() <= 0) return false;
    CMangaDrawOption option;
    option.SetBackground(document, 0xFFFFFFFFu);
    option.drawDraft = true;
    CImageTile<CImage32, 128> merged;
    if (!merged.Resize(document.GetWidth(), document.GetHeight()) ||
        !CMangaEngine::RenderToImageParallel(&merged, nullptr, &document, option, nullptr))
        return false;
    return ScaleTileToImage32(target, merged, 0, 0, target.width, target.height, kResampleArea);
}

bool ParseMdpXml(TiXmlDocument& xml, const std::string& text) {
    // The depth is checked before the parser sees the text because TinyXML goes into nested
    // elements by recursion, and a very deep file could use up the stack.
    if (NestingDepth(text, kMdpMaxXmlDepth) > kMdpMaxXmlDepth) return false;
    std::string held;
    // held is parsed only when the limiter reports that it produced a replacement text; otherwise
    // the original is parsed directly. It is a local, so it lasts until the parse is done.
    if (LimitXmlAttributes(text.data(), text.size(), kMdpMaxXmlAttributes, held))
        return ParseXmlText(xml, held.data(), held.size());
    return ParseXmlText(xml, text.data(), text.size());
}

// --- Comic guide --------------------------------------------------------------------------------

void WriteComicGuideXml(const CMangaComicGuide& guide, TiXmlElement* e) {
    if (!e) return;
    SetAttributeBool(e, "visible", guide.visible);
    SetAttributeInt(e, "dpi", guide.dpi);
    SetAttributeBool(e, "spread", guide.spread);
    // bleed is stored under the attribute name "nuritashi" in both directions, so renaming one
    // side alone would lose the value.
    SetAttributeDouble(e, "nuritashi", guide.bleed);
    SetAttributeDouble(e, "spineWidth", guide.spineWidth);
    SetAttributeDouble(e, "outerWidth", guide.outerWidth);
    SetAttributeDouble(e, "outerHeight", guide.outerHeight);
    SetAttributeDouble(e, "innerWidth", guide.innerWidth);
    SetAttributeDouble(e, "innerHeight", guide.innerHeight);
    SetAttributeString(e, "outerWidthUnit", CMangaComicGuide::UnitName(guide.outerWidthUnit));
    SetAttributeString(e, "outerHeightUnit", CMangaComicGuide::UnitName(guide.outerHeightUnit));
    SetAttributeString(e, "innerWidthUnit", CMangaComicGuide::UnitName(guide.innerWidthUnit));
    SetAttributeString(e, "innerHeightUnit", CMangaComicGuide::UnitName(guide.innerHeightUnit));
}

void ReadComicGuideXml(CMangaComicGuide& guide, const TiXmlElement* e) {
    if (!e) return;
    guide.visible = MdpReadBool(e, "visible", false);
    int dpi = 0;
    MdpReadInt(e, "dpi", 0, dpi);
    guide.dpi = dpi;
    guide.spread = MdpReadBool(e, "spread", false);
    // The sizes have defaults of their own here: 0.3 for the bleed, 2.0 for the outer frame, 1.0
    // for the inner one. They do not come from the guide passed in.
    MdpReadReal(e, "nuritashi", 0.3, guide.bleed);
    MdpReadReal(e, "spineWidth", 0.0, guide.spineWidth);
    MdpReadReal(e, "outerWidth", 2.0, guide.outerWidth);
    MdpReadReal(e, "outerHeight", 2.0, guide.outerHeight);
    MdpReadReal(e, "innerWidth", 1.0, guide.innerWidth);
    MdpReadReal(e, "innerHeight", 1.0, guide.innerHeight);
    guide.outerWidthUnit = CMangaComicGuide::ParseUnit(GetAttributeString(e, "outerWidthUnit"));
    guide.outerHeightUnit = CMangaComicGuide::ParseUnit(GetAttributeString(e, "outerHeightUnit"));
    guide.innerWidthUnit = CMangaComicGuide::ParseUnit(GetAttributeString(e, "innerWidthUnit"));
    guide.innerHeightUnit = CMangaComicGuide::ParseUnit(GetAttributeString(e, "innerHeightUnit"));
}

// --- Document -----------------------------------------------------------------------------------

void BuildMDPXml(CMangaEngine& document, MDPSaveOptions& options, std::string& text,
                 TMdpChunkWrites& chunks) {
    // Produces the finished XML text and a list of queued writes, and writes nothing to disk
    // itself. The document is changed on the way: a missing creation time is filled in and the
    // revision goes up, and neither is undone if a later step of the save fails.
    chunks.clear();
    TiXmlDocument xml;
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = AddChild(&xml, "Zaduda");
    SetAttributeInt(root, "width", document.GetWidth());
    SetAttributeInt(root, "height", document.GetHeight());
    SetAttributeInt(root, "dpi", document.GetDpi());
    SetAttributeBool(root, "checkerBG", document.checkerBG);
    // Written only when set; the reader takes a missing attribute as false, so the state survives
    // either way.
    if (document.checkerDark) SetAttributeBool(root, "checkerDark", true);
    SetAttributeInt(root, "bgColorR", int((document.bgColor >> 16) & 0xFF));
    SetAttributeInt(root, "bgColorG", int((document.bgColor >> 8) & 0xFF));
    SetAttributeInt(root, "bgColorB", int(document.bgColor & 0xFF));

    // A creation time of 0 means not set yet, so the first save fixes it and later saves keep it.
    if (document.GetCreateTime() == 0) document.SetCreateTime(int64_t(std::time(nullptr)));
    WriteTimeElement(AddChild(root, "CreateTime"), document.GetCreateTime());
    TiXmlElement* update = AddChild(root, "UpdateTime");
    WriteTimeElement(update, int64_t(std::time(nullptr)));
    // The revision is raised before it is read, so the file carries the new number: a document at
    // revision 4 is saved with rev 5.
    document.IncrementRevision();
    MdpWriteInt64(update, "rev", int64_t(document.GetRevision()));

    WriteThumb(document, root, chunks);
    TiXmlElement* snaps = AddChild(root, "Snaps");
    for (const CMangaSnap& snap : document.snaps) WriteSnap(snap, snaps);
    TiXmlElement* guides = AddChild(root, "Guides");
    for (const CMangaGuide& guide : document.guides) WriteGuide(guide, guides);
    WriteIccProfiles(document, root, chunks);
    if (document.comicGuide.defined)
        WriteComicGuideXml(document.comicGuide, AddChild(root, "ComicGuide"));
    WriteAnimation(document, root);

    TiXmlElement* layers = AddChild(root, "Layers");
    const int count = document.GetLayers()->GetCount();
    // With no layers there is no current one, and -1 is written in its place.
    SetAttributeInt(layers, "active", count > 0 ? document.GetLayers()->GetCurrent() : -1);
    for (int i = 0; i < count; ++i) {
        TMdpChunkWrite progress;
        // Progress is a queue entry of its own placed before the layer's chunks, so it is reported
        // while data is being written and not while the XML is built. options is held by reference
        // and must outlive the list; i and count are copied.
        progress.write = [&options, i, count](CPackWriter&) {
            ReportProgressCount(options.progress, i, count);
            return true;
        };
        chunks.push_back(std::move(progress));
        // A null layer adds no element, though its progress step is already queued, so the
        // reported count still runs through every index.
        if (CMangaLayer* layer = document.GetLayer(i))
            WriteLayerXml(*layer, layers, chunks, i, options);
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    xml.Accept(&printer);
    text = printer.Str();
}

bool WriteMDPChunks(const TMdpChunkWrites& chunks, CPackWriter& writer, MDPSaveOptions& options) {
    bool blocksOk = true;
    // The write stands left of the && so that it runs for each chunk. The loop goes on after a
    // failure, and only a failed chunk marked layerBlock makes the result false; other chunk
    // errors are left for the writer's close to report.
    for (const TMdpChunkWrite& chunk : chunks)
        if (!chunk.write(writer) && chunk.layerBlock) blocksOk = false;
    if (blocksOk) return true;
    options.resultCode = kMDPResultLayerBlock;
    options.systemError = writer.GetError();
    return false;
}

// Uses the writer from the options when there is one, and otherwise opens one of its own on
// binaryPath. The caller's writer is never closed here, neither on success nor on failure, while
// the local one is closed on each path once it is open.
bool WriteMDPXml(CMangaEngine& document, const std::wstring& xmlPath,
                 const std::wstring& binaryPath, MDPSaveOptions& options) {
    std::unique_ptr<CPackWriter> own;
    CPackWriter* writer = options.writer;
    if (!writer) {
        own.reset(new CPackWriter);
        // The binary file is opened before BuildMDPXml runs, so a path that cannot be opened fails
        // while the revision and creation time are still untouched.
        if (!own->Open(binaryPath)) {
            options.resultCode = kMDPResultBinaryOpen;
            options.systemError = own->GetError();
            return false;
        }
        writer = own.get();
    }
    std::string text;
    TMdpChunkWrites chunks;
    BuildMDPXml(document, options, text, chunks);
    // The chunks go out before the XML file, so a failed layer block leaves no new XML written.
    if (!WriteMDPChunks(chunks, *writer, options)) {
        if (own) own->Close();
        return false;
    }
    if (!SaveXmlFile(text, xmlPath, options.systemError)) {
        options.resultCode = kMdpResultXmlPart;
        if (own) own->Close();
        return false;
    }
    // With a shared writer this success covers the XML and the layer blocks only; errors held back
    // by the writer appear when its owner closes it.
    if (!own) return true;
    // Closing is a real step of the save: chunk results ignored earlier come out here, so a false
    // return must fail the whole call.
    if (!own->Close()) {
        options.resultCode = kMDPResultBinaryClose;
        options.systemError = own->GetError();
        return false;
    }
    return true;
}

bool ReadMDPXml(CMangaEngine& document, const std::wstring& xmlPath, const std::wstring& mdpPath,
                int64_t binaryStart, int64_t binaryEnd, const CFontList* fonts,
                MDPLoadOptions& options, TProgressFunc progress) {
    CFileBuffer file;
    if (!file.Load(xmlPath)) return false;
    return ReadMDPXmlText(
        document,
        std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetSize())), mdpPath,
        binaryStart, binaryEnd, fonts, options, progress);
}

bool ReadMDPXmlText(CMangaEngine& document, const std::string& text, const std::wstring& mdpPath,
                    int64_t binaryStart, int64_t binaryEnd, const CFontList* fonts,
                    MDPLoadOptions& options, TProgressFunc progress) {
    CPackReader pack;
    TMdpReadState state;
    // The binary part counts only if the range is in order and the file ends exactly where the
    // data should: for a start of 500 and an end of 9000 the file must be 9000 bytes long.
    // Otherwise reader is null and the XML is still read without its chunks.
    state.binaryUsable = !mdpPath.empty() && pack.Open(mdpPath) && binaryStart >= 0 &&
                         binaryStart <= binaryEnd && pack.GetFileSize() == binaryEnd;
    if (state.binaryUsable) {
        pack.SetDataStart(binaryStart);
        pack.SetDataEnd(binaryEnd);
    }
    CPackReader* reader = state.binaryUsable ? &pack : nullptr;

    TiXmlDocument xml;
    // Parsing comes before any change to the document, so text that is too deep or malformed
    // leaves the open document as it was.
    if (!ParseMdpXml(xml, text)) return false;
    const bool importing = options.append || options.updateById;
    const TiXmlElement* root = xml.FirstChildElement("Zaduda");
    int width = 0, height = 0;
    // A size no document can have is refused before the document changes.
    if (root && !importing && !ReadDocumentSize(root, width, height)) return false;

    // Taken before any layer is read, so that ids given out from here lie above the ones the
    // document already has. In a plain load this also happens before the reset.
    state.nextFreeId = document.GetMaxLayerId() + 1;
    int active = 0;
    if (root) {
        if (!importing) {
            // Only a plain load resets the document and takes its attributes; appending or
            // updating by id keeps the size, rulers and settings already there.
            if (!document.Reset(width, height)) return false;
            ReadDocumentAttributes(document, root, reader, options);
        } else {
            options.noCreateTime = 1;
        }
        if (const TiXmlElement* layers = root->FirstChildElement("Layers")) {
            if (!GetAttributeString(layers, "active").empty() &&
                !MdpReadInt(layers, "active", 0, active))
                active = 0;
            const int count = CountChildElements(layers, "Layer");
            int i = 0;
            for (const TiXmlElement* e = layers->FirstChildElement("Layer"); e;
                 e = e->NextSiblingElement("Layer"), ++i) {
                ReportProgressCount(progress, i, count);
                const int64_t start = GetTimeMs();
                // A layer that cannot be read is skipped and the load goes on. i still advances,
                // so it is the position among the file's Layer elements and can run ahead of the
                // number of layers added. Skipped layers get no timing entry.
                if (!ReadLayerXml(document, e, i, reader, fonts, options, state)) continue;
                MDPLayerTiming timing;
                timing.milliseconds = GetTimeMs() - start;
                timing.name = GetAttributeWString(e, "name");
                options.timings.push_back(timing);
            }
            RefreshReadLayers(state);
        }
    } else if (importing) {
        options.noCreateTime = 1;
    }

    // Guarantees at least one layer for the steps below, for example after a file whose Layers
    // element is empty.
    if (document.GetLayers()->GetCount() == 0) document.AddLayer(nullptr, false, false);
    if (options.append && state.appended) {
        // When appending, the active index from the file would point into a different layer list,
        // so the last appended layer is chosen instead. Its id is looked up before
        // FixDuplicateIds, which may change ids.
        const int index = document.GetLayerIndexById(state.lastAppendedId);
        if (index >= 0) active = index;
    }
    document.FixDuplicateIds();
    document.RepairTree();
    // The layer is activated after the ids and the tree have been put in order, so the selection
    // is made on the final structure.
    document.SetActiveLayer(active);
    // Cached tiles may still show the picture from before the load. The cache is optional, hence
    // the null check.
    if (document.tileCache) document.tileCache->InvalidateAll();
    return true;
}

bool ReadMDPInfo(MDPInfo& info, const std::wstring& xmlPath) {
    // Cleared first, so a failed read leaves a default summary and not the values of a previous
    // file.
    info = MDPInfo();
    TiXmlDocument xml;
    if (!LoadXmlFile(xml, xmlPath)) return false;
    const TiXmlElement* root = xml.FirstChildElement("Zaduda");
    if (!root) return false;
    int width = 0, height = 0;
    // A size outside the document limits fails the preview as well, by the same check a full load
    // uses.
    if (!ReadDocumentSize(root, width, height)) return false;
    info.width = width;
    info.height = height;
    int dpi = 0;
    MdpReadInt(root, "dpi", 0, dpi);
    info.dpi = dpi;
    if (const TiXmlElement* layers = root->FirstChildElement("Layers")) {
        for (const TiXmlElement* e = layers->FirstChildElement("Layer"); e;
             e = e->NextSiblingElement("Layer")) {
            // Counts every Layer element, whatever its type and whether or not a full load could
            // read it.
            ++info.layerCount;
            if (GetAttributeString(e, "type") != "vector") continue;
            for (const TiXmlElement* s = e->FirstChildElement("S"); s;
                 s = s->NextSiblingElement("S"))
                if (GetAttributeString(s, "type") == "comic") {
                    // Each comic frame is read into the same comicTemplate, so with several frames
                    // the later ones are read over the earlier ones, while comicFrameCount goes up
                    // for each.
                    ReadComicFrameXml(s, info.comicTemplate);
                    ++info.comicFrameCount;
                }
        }
    }
    if (const TiXmlElement* e = root->FirstChildElement("ComicGuide")) {
        ReadComicGuideXml(info.comicGuide, e);
        // Set after the read because ReadComicGuideXml does not touch this flag; hasComicGuide
        // tells the caller that the element was there.
        info.comicGuide.defined = true;
        info.hasComicGuide = true;
    }
    return true;
}

}  // namespace neet
