// Brush-level keys of the brush element and the unified property block.
#include "formats/brush/brush_xml.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "base/system/resource_folders.h"
#include "brush/model/brush_enums.h"
#include "formats/brush/brush_xml_internal.h"
#include "image/pixel/blend.h"

namespace neet {

namespace {

// Index of a name is its kind; kinds without a name are null.
const char* const kKindNames[] = {"pen",        "air",    "wc",       "erase",   nullptr,
                                  "edge",       "edge2",  "blur",     "finger",  "mix",
                                  "program",    "bitmap", "bitmapwc", "scatter", "scatterwc",
                                  "scattermix", nullptr,  "pattern",  "roller",  "unified"};
// The table holds 20 entries, so named kinds run from 0 to 19. The count is taken from the array,
// so a name added at the end widens the checks in BrushKindName and BrushKindFromName by itself.
constexpr int kKindNameCount = int(sizeof(kKindNames) / sizeof(kKindNames[0]));

// The range test relies on the enum values between kBrushBitmap and kBrushScatterMix staying
// contiguous; a kind placed among them would gain a "file" key. WriteClassic and ReadClassic share
// this test, so both sides agree on which kinds carry a tip file.
bool IsTipFileKind(int32_t kind) {
    return (kind >= kBrushBitmap && kind <= kBrushScatterMix) || kind == kBrushPattern ||
           kind == kBrushRoller;
}

// The second range stops at kBrushScatterWc, so kBrushScatterMix takes a tip file but no texture
// keys.
bool IsTextureKind(int32_t kind) {
    return (kind >= kBrushPen && kind <= kBrushErase) ||
           (kind >= kBrushBitmap && kind <= kBrushScatterWc);
}

bool IsSoftEdgeKind(int32_t kind) {
    return kind == kBrushWc || kind == kBrushErase || kind == kBrushMix || kind == kBrushPattern;
}

// Replaces one byte and keeps the other three: 0xFF102030 with shift 8 and value 0x45 gives
// 0xFF104530. A value outside 0..255 is cut to its low byte, so 300 is stored as 44.
uint32_t WithByte(uint32_t colour, int shift, int value) {
    return (colour & ~(0xFFu << shift)) | (uint32_t(value & 0xFF) << shift);
}

// Keys in their usual state are left out to keep the element short, while uDest and uTriLinear are
// written each time. The erase-through keys depend on uEraser, so that flag set without the eraser
// is not stored.
void WriteUnified(const CBrushProperty& p, TiXmlElement* e) {
    SetAttributeString(e, "uDest", UDestName(p.uDest));
    if (p.uOrder == 1) SetAttributeString(e, "uOrder", UOrderName(1));
    if (p.uEraser) SetAttributeBool(e, "uEraser", true);
    if (p.uEraser && p.uEraseThrough) {
        SetAttributeBool(e, "uEraseThrough", true);
        const std::string type = EraseThroughTypeName(p.uEraseThroughType);
        if (!type.empty()) SetAttributeString(e, "uEraseThroughType", type);
    }
    SetAttributeBool(e, "uTriLinear", p.uTriLinear != 0);
    if (p.uOldTextureApply) SetAttributeBool(e, "uOldTextureApply", true);
    // An exact comparison: only the very value 0.01 is left out, and a missing key makes
    // ReadUnified keep what the property already holds.
    if (p.uUpdateDeltaMinPx != 0.01)
        SetAttributeDouble(e, "uUpdateDeltaMinPx", p.uUpdateDeltaMinPx);
}

// Only a malformed uUpdateDeltaMinPx makes this fail; a flag with unreadable text falls back to
// false.
bool ReadUnified(CBrushProperty& p, const TiXmlElement* e) {
    ParseUDest(p.uDest, BrushAttr(e, "uDest"));
    ParseUOrder(p.uOrder, BrushAttr(e, "uOrder"));
    p.uEraser = BrushAttrBool(e, "uEraser", false);
    p.uEraseThrough = BrushAttrBool(e, "uEraseThrough", false);
    if (p.uEraseThrough)
        ParseEraseThroughType(p.uEraseThroughType, BrushAttr(e, "uEraseThroughType"));
    p.SetTriLinear(BrushAttrBool(e, "uTriLinear", false));
    // The setter runs only when the key is present. Without this test a missing key would force
    // the flag to false instead of leaving it as it was.
    if (!BrushAttr(e, "uOldTextureApply").empty())
        p.SetOldTextureApply(BrushAttrBool(e, "uOldTextureApply", false));
    // The emptiness test comes first, so the 0.01 default is not applied here and a missing key
    // leaves the value alone.
    if (!BrushAttr(e, "uUpdateDeltaMinPx").empty() &&
        !BrushAttrDouble(e, "uUpdateDeltaMinPx", 0.01, p.uUpdateDeltaMinPx))
        return false;
    return true;
}

// The caller has already checked pp.enabled, which is why both switches are written as true
// without looking at it again.
void WritePP(const TBrushPP& pp, TiXmlElement* e) {
    SetAttributeBool(e, "iriNuki", true);
    SetAttributeBool(e, "pp", true);
    SetAttributeDouble(e, "ppStylusMul", pp.ppStylusMul);
    SetAttributeDouble(e, "ppFingerMul", pp.ppFingerMul);
    SetAttributeDouble(e, "ppFadeInLen", pp.ppFadeInLen);
    SetAttributeDouble(e, "ppFadeOutLen", pp.ppFadeOutLen);
    SetAttributeString(e, "ppFadeFunc", FadeFuncName(pp.ppFadeFunc));
    SetAttributeDouble(e, "ppInkPoolInLen", pp.ppInkPoolInLen);
    SetAttributeDouble(e, "ppInkPoolOutLen", pp.ppInkPoolOutLen);
    SetAttributeDouble(e, "ppInkPoolInAdd", pp.ppInkPoolInAdd);
    SetAttributeDouble(e, "ppInkPoolOutAdd", pp.ppInkPoolOutAdd);
    SetAttributeString(e, "ppInkFunc", InkFuncName(pp.ppInkFunc));
}

// "iriNuki" puts the whole block back to its constructed values, then "pp" decides whether it is
// on. With "pp" missing or false the remaining keys are not read and the call still succeeds.
bool ReadPP(TBrushPP& pp, const TiXmlElement* e) {
    if (BrushAttrBool(e, "iriNuki", false)) {
        pp = TBrushPP();
        pp.enabled = 1;
    }
    pp.enabled = BrushAttrBool(e, "pp", false) ? 1 : 0;
    if (!pp.enabled) return true;
    // The chain stops at the first malformed number: fields before it hold their new values and
    // those after it are untouched. A missing key counts as success and gives the default named in
    // the call.
    if (!BrushAttrDouble(e, "ppStylusMul", 1.0, pp.ppStylusMul) ||
        !BrushAttrDouble(e, "ppFingerMul", 1.0, pp.ppFingerMul) ||
        !BrushAttrDouble(e, "ppFadeInLen", 0.5, pp.ppFadeInLen) ||
        !BrushAttrDouble(e, "ppFadeOutLen", 0.5, pp.ppFadeOutLen))
        return false;
    pp.ppFadeFunc = ParseFadeFunc(BrushAttr(e, "ppFadeFunc"));
    if (!BrushAttrDouble(e, "ppInkPoolInLen", 0.0, pp.ppInkPoolInLen) ||
        !BrushAttrDouble(e, "ppInkPoolOutLen", 0.0, pp.ppInkPoolOutLen) ||
        !BrushAttrDouble(e, "ppInkPoolInAdd", 0.0, pp.ppInkPoolInAdd) ||
        !BrushAttrDouble(e, "ppInkPoolOutAdd", 0.0, pp.ppInkPoolOutAdd))
        return false;
    pp.ppInkFunc = ParseInkFunc(BrushAttr(e, "ppInkFunc"));
    return true;
}

// A classic brush keeps its settings in parameter set 0 alone, so the other sets are not written.
void WriteClassic(const CBrushInfo& brush, TiXmlElement* e) {
    const CBrushParam& set = brush.GetParam(0);
    SetAttributeBool(e, "pressWidth", set.uSizeControl.inputs[kControlPressure] != 0);
    SetAttributeBool(e, "pressTrans", set.uOpacityControl.inputs[kControlPressure] != 0);
    if (brush.kind == kBrushScript)
        SetAttributeWString(e, "file", brush.options.scriptFile);
    else if (IsTipFileKind(brush.kind) && !set.tips.empty())
        SetAttributeWString(e, "file", set.tips[0].uFile);
    // The texture keys go together: with no texture file, operation, effect and random offset are
    // dropped too, and ReadClassic likewise ignores them when texFile is empty.
    if (IsTextureKind(brush.kind) && !set.textureFile.empty()) {
        SetAttributeWString(e, "texFile", set.textureFile);
        SetAttributeString(e, "texOp", TextureOpName(set.uOp));
        SetAttributeDouble(e, "texEffect", set.uEffect);
        if (set.uRandomOfs) SetAttributeBool(e, "texRandom", true);
    }
    // Written even when false, because the reader's default depends on the kind: a kBrushWc
    // element without this key reads back as soft.
    if (IsSoftEdgeKind(brush.kind))
        SetAttributeBool(e, "softEdge", !set.tips.empty() && set.tips[0].uSoftEdge != 0);
    const int32_t source = set.uStrokeColor;
    if (source == kStrokeColorBack || source == kStrokeColorTrans || source == kStrokeColorSpec) {
        SetAttributeString(e, "drawColor", DrawColorName(source));
        if (source == kStrokeColorSpec) {
            // Each channel is a byte of the packed colour: 0x112233 is written as 17, 34 and 51.
            // The top byte is not stored.
            SetAttributeInt(e, "drawColorFixedR", int((set.uStrokeColorSpec >> 16) & 0xFF));
            SetAttributeInt(e, "drawColorFixedG", int((set.uStrokeColorSpec >> 8) & 0xFF));
            SetAttributeInt(e, "drawColorFixedB", int(set.uStrokeColorSpec & 0xFF));
        }
    }
    if (set.uAA == 1 || set.uAA == 2) SetAttributeString(e, "aa", AAModeName(set.uAA));
    // The clamp keeps the loop inside the values array and the keys within the slots ReadClassic
    // asks for.
    const int count = std::clamp(brush.options.count, 0, CBrushScriptParam::kSlotCount);
    for (int i = 0; i < count; ++i)
        SetAttributeInt(e, ("option" + std::to_string(i)).c_str(), brush.options.values[i]);
}

// Needs brush.kind to be set already, since the kind picks which keys are read. On failure it
// returns at once, so keys further down, and the final clamping of the options, are not reached.
bool ReadClassic(CBrushInfo& brush, const TiXmlElement* e) {
    CBrushParam& set = brush.GetParam(0);
    const std::wstring file = BrushFileNamePart(Utf8ToWString(BrushAttr(e, "file")));
    if (brush.kind == kBrushScript) {
        // Loading comes before the option loop below, so options stored in the element are applied
        // over whatever the script loading leaves.
        brush.options.scriptFile = file;
        // Without a script folder the name would be looked up in the current folder.
        if (!file.empty() && !GetScriptFolder().empty()) brush.LoadScriptParams(false, false);
    } else if (IsTipFileKind(brush.kind)) {
        set.EnsureTips(0).uFile = file;
    }
    if (IsTextureKind(brush.kind)) {
        const std::wstring texture = BrushFileNamePart(Utf8ToWString(BrushAttr(e, "texFile")));
        if (!texture.empty()) {
            set.textureFile = texture;
            // Set first so that 1 stands if ParseTextureOp leaves its argument alone.
            set.uOp = 1;
            ParseTextureOp(set.uOp, BrushAttr(e, "texOp"));
            if (!BrushAttrDouble(e, "texEffect", 0.5, set.uEffect)) return false;
            set.uRandomOfs = BrushAttrBool(e, "texRandom", false) ? 1 : 0;
        }
    }
    const std::string draw = BrushAttr(e, "drawColor");
    // A missing or unknown text matches none of these tests and leaves uStrokeColor as it was.
    if (draw == "fore") set.uStrokeColor = kStrokeColorFore;
    if (draw == "bg") set.uStrokeColor = kStrokeColorBack;
    if (draw == "trans") set.uStrokeColor = kStrokeColorTrans;
    if (draw == "grad") set.uStrokeColor = kStrokeColorGrad;
    if (draw == "spec") {
        set.uStrokeColor = kStrokeColorSpec;
        int r = 0, g = 0, b = 0;
        if (!BrushAttrInt(e, "drawColorFixedR", 0, r)) return false;
        // Each channel is stored as soon as it parses, so a malformed green leaves the new red
        // beside the old green and blue. A missing channel becomes 0.
        set.uStrokeColorSpec = WithByte(set.uStrokeColorSpec, 16, r);
        if (!BrushAttrInt(e, "drawColorFixedG", 0, g)) return false;
        set.uStrokeColorSpec = WithByte(set.uStrokeColorSpec, 8, g);
        if (!BrushAttrInt(e, "drawColorFixedB", 0, b)) return false;
        set.uStrokeColorSpec = WithByte(set.uStrokeColorSpec, 0, b);
    }
    const std::string aa = BrushAttr(e, "aa");
    if (aa == "on") set.uAA = 1;
    if (aa == "off") set.uAA = 2;
    // Unlike the keys above, a missing pressure key switches the input off. The other inputs of
    // both controls are not touched.
    set.uSizeControl.inputs[kControlPressure] = BrushAttrBool(e, "pressWidth", false) ? 1 : 0;
    set.uOpacityControl.inputs[kControlPressure] = BrushAttrBool(e, "pressTrans", false) ? 1 : 0;
    if (IsSoftEdgeKind(brush.kind))
        set.EnsureTips(0).uSoftEdge = BrushAttrBool(e, "softEdge", brush.kind == kBrushWc) ? 1 : 0;
    for (int i = 0; i < CBrushScriptParam::kSlotCount; ++i) {
        const std::string key = "option" + std::to_string(i);
        // Skipping a missing slot preserves its present value; BrushAttrInt would otherwise
        // overwrite it with 0.
        if (BrushAttr(e, key.c_str()).empty()) continue;
        if (!BrushAttrInt(e, key.c_str(), 0, brush.options.values[i])) return false;
    }
    // Runs once all slots are in, so numbers taken from the file are brought into range before the
    // brush is used.
    brush.options.ClampValues();
    return true;
}

bool ReadSizes(CBrushInfo& brush, const TiXmlElement* e) {
    double r = 0.0;
    if (!BrushAttrDouble(e, "R", 0.0, r)) return false;
    // curR starts equal to R because the writer leaves "curR" out when the two match. A missing R
    // reads as 0 and is raised to kMinSize.
    brush.R = brush.curR = std::clamp(r, CBrushInfo::kMinSize, CBrushInfo::kMaxSize);
    if (!BrushAttr(e, "curR").empty()) {
        if (!BrushAttrDouble(e, "curR", 0.0, r)) return false;
        brush.curR = std::clamp(r, CBrushInfo::kMinSize, CBrushInfo::kMaxSize);
    }
    if (!BrushAttr(e, "minR").empty()) {
        if (!BrushAttrDouble(e, "minR", 0.0, r)) return false;
        // Clamped rather than refused: 1.5 becomes 1.0 and reading goes on.
        brush.minR = std::clamp(r, 0.0, 1.0);
    }
    if (!BrushAttr(e, "alpha").empty()) {
        if (!BrushAttrDouble(e, "alpha", 0.0, r)) return false;
        brush.alpha = std::clamp(r, 0.0, 1.0);
    }
    if (!BrushAttr(e, "control").empty()) {
        if (!BrushAttrDouble(e, "control", 1.0, r)) return false;
        // An out-of-range value goes back to neutral instead of the nearest limit: 5.0 gives 1.0,
        // not 4.0.
        brush.control = (r < 0.01 || r > 4.0) ? 1.0 : r;
    }
    if (!BrushAttr(e, "correction").empty()) {
        if (!BrushAttrInt(e, "correction", -1, brush.correction)) return false;
        // -1 is the lowest value kept and also the one the writer omits; -7 becomes -1.
        brush.correction = std::max(brush.correction, -1);
    }
    return true;
}

}  // namespace

namespace {

// A brush element carries dozens of attributes and its reader asks for each key in turn, while
// TinyXML finds an attribute by walking the element's list comparing names. During a read, each
// element with many attributes gets a table of its names' hashes once, so a key costs a short
// scan of integers and one name comparison.
struct TAttrIndex {
    // Not owned, and compared by address only, so an entry means nothing once its element is
    // destroyed.
    const TiXmlElement* element = nullptr;
    // Name hash and attribute, in the element's own order. The pointers hold only while the
    // element's attributes are neither added nor removed.
    std::vector<std::pair<uint32_t, const TiXmlAttribute*>> entries;
};

struct TAttrCache {
    // Number of live CBrushAttrScope objects on this thread; at 0 BrushAttr bypasses the cache.
    int depth = 0;
    // The elements asked about most recently, the latest last.
    std::vector<TAttrIndex> recent;
};

// One cache per thread, so concurrent reads need no lock and a scope on one thread does not switch
// indexing on for another.
thread_local TAttrCache attrCache;

// An element with 7 attributes is left to TinyXML; one with 8 gets a table.
constexpr size_t kAttrIndexMin = 8;
constexpr size_t kAttrRecent = 6;

// 32-bit FNV-1a over the bytes up to the terminator. Reading them as unsigned keeps bytes above
// 127 from being sign-extended into the hash. Different names can share a hash, so a match must
// still be confirmed by comparing the text.
uint32_t NameHash(const char* name) {
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = (h ^ *p) * 16777619u;
    return h;
}

// Searches from the newest entry back and builds one if none fits; e must not be null. The
// returned reference points into the vector, so it holds only until the next call that adds an
// entry, or until the cache is cleared.
const TAttrIndex& IndexOf(const TiXmlElement* e) {
    std::vector<TAttrIndex>& recent = attrCache.recent;
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (it->element == e) return *it;
    // Makes room before adding, so at most six entries exist. A hit does not move an entry, so the
    // one built earliest goes first; its element is simply indexed again if asked about later.
    if (recent.size() >= kAttrRecent) recent.erase(recent.begin());
    recent.emplace_back();
    TAttrIndex& index = recent.back();
    index.element = e;
    // Counting first lets the table be reserved at its exact size. An element that turns out small
    // stays in the list, so it is not counted again on the next key.
    size_t count = 0;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) ++count;
    // Few attributes are found as fast by TinyXML itself; the table stays empty.
    if (count < kAttrIndexMin) return index;
    index.entries.reserve(count);
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        index.entries.emplace_back(NameHash(a->Name()), a);
    return index;
}

}  // namespace

CBrushAttrScope::CBrushAttrScope() {
    ++attrCache.depth;
}

CBrushAttrScope::~CBrushAttrScope() {
    // Dropping the entries matters because they are keyed by address: an element allocated later
    // at the same place would otherwise find the old table with dangling attribute pointers.
    if (--attrCache.depth == 0) attrCache.recent.clear();
}

// Gives the same text whether or not a scope is open; only the way to it differs. An attribute
// present with an empty value cannot be told from a missing one, and callers treat both as
// missing.
std::string BrushAttr(const TiXmlElement* e, const char* key) {
    if (attrCache.depth == 0 || !e || !key) return GetAttributeString(e, key);
    const TAttrIndex& index = IndexOf(e);
    if (index.entries.empty()) return GetAttributeString(e, key);
    const uint32_t h = NameHash(key);
    // The integer test rejects nearly all entries cheaply, and strcmp then rules out a hash
    // collision.
    for (const auto& entry : index.entries)
        if (entry.first == h && std::strcmp(entry.second->Name(), key) == 0)
            return std::string(entry.second->Value());
    return std::string();
}

bool BrushAttrBool(const TiXmlElement* e, const char* key, bool def) {
    return StringToBool(BrushAttr(e, key), def);
}

bool BrushAttrDouble(const TiXmlElement* e, const char* key, double def, double& value) {
    return ToDouble(BrushAttr(e, key), def, value);
}

bool BrushAttrInt(const TiXmlElement* e, const char* key, int def, int32_t& value) {
    const std::string text = BrushAttr(e, key);
    if (text.empty()) {
        value = def;
        return true;
    }
    // Parsed into a local so that a failure leaves the caller's value unchanged.
    int v = 0;
    if (!TryParseInt(text, &v)) return false;
    value = v;
    return true;
}

bool ToDouble(const std::string& text, double def, double& value) {
    if (text.empty()) {
        value = def;
        return true;
    }
    return TryParseDouble(text, &value);
}

std::string BrushKindName(int32_t kind) {
    // The range is tested before the table is indexed, so negative and too large kinds fall back
    // as well.
    if (kind < 0 || kind >= kKindNameCount || kKindNames[kind] == nullptr) return "pen";
    return kKindNames[kind];
}

int32_t BrushKindFromName(const std::string& text) {
    for (int i = 0; i < kKindNameCount; ++i)
        if (kKindNames[i] != nullptr && text == kKindNames[i]) return i;
    return kBrushPen;
}

// For "a/b\c.png" the result is "c.png", and for "dir/" it is empty. The dot names are tested
// after the cut, so "x/.." is emptied too.
std::wstring BrushFileNamePart(const std::wstring& name) {
    const size_t slash = name.find_last_of(L"/\\");
    std::wstring part = slash == std::wstring::npos ? name : name.substr(slash + 1);
    if (part == L"." || part == L"..") part.clear();
    return part;
}

// Keys equal to their default are mostly left out, and ReadBrushProperties depends on the same
// defaults, so a default changed on one side must be changed on the other.
void WriteBrushProperties(TiXmlElement* e, const CBrushInfo& brush, bool withGroup, bool withName) {
    SetAttributeString(e, "type", BrushKindName(brush.kind));
    if (withName) SetAttributeWString(e, "name", brush.name);
    if (brush.blend != 1) SetAttributeString(e, "blend", BlendModeName(brush.blend));
    if (withGroup && brush.group != -1) SetAttributeInt(e, "group", brush.group);
    SetAttributeDouble(e, "R", brush.R);
    if (brush.curR != brush.R) SetAttributeDouble(e, "curR", brush.curR);
    if (brush.minR != 0.0) SetAttributeDouble(e, "minR", brush.minR);
    SetAttributeDouble(e, "alpha", brush.alpha);
    if (brush.control != 1.0) SetAttributeDouble(e, "control", brush.control);
    if (brush.correction != -1) SetAttributeInt(e, "correction", brush.correction);
    if (!brush.IsUnified()) WriteClassic(brush, e);
    if (brush.pp.enabled) WritePP(brush.pp, e);
    if (!brush.IsUnified()) return;
    TiXmlElement* unified = new TiXmlElement("uUnified");
    WriteUnified(brush.property, unified);
    // LinkEndChild hands the new node to e, which deletes it with its other children; the same
    // holds for the strokes below.
    e->LinkEndChild(unified);
    for (const CBrushParam& set : brush.property.params) {
        // Positions are not stored: with sets 0 and 2 enabled, two elements are written and read
        // back into sets 0 and 1.
        if (!set.uEnabled) continue;
        TiXmlElement* stroke = new TiXmlElement("uStroke");
        WriteBrushParamXml(set, stroke);
        e->LinkEndChild(stroke);
    }
}

bool ReadBrushProperties(const TiXmlElement* e, CBrushInfo& brush, bool withGroup,
                         int formatVersion) {
    // Opened before the first lookup and kept to the end, so the nested readers share the indices;
    // every return path closes it.
    const CBrushAttrScope lookups;
    // Must precede the reading, since many missing keys mean "leave as is" and would otherwise
    // keep whatever the brush held before.
    brush.SetDefault();
    brush.name = Utf8ToWString(BrushAttr(e, "name"));
    brush.blend = BlendModeFromName(BrushAttr(e, "blend"));
    const std::string type = BrushAttr(e, "type");
    // The kind has to be set before the branches below, which choose the classic or the unified
    // keys by it.
    brush.SetType(BrushKindFromName(type));
    if (!brush.IsUnified() && !ReadClassic(brush, e)) return false;
    // A missing key gives -1, the group the writer leaves out. Without withGroup the brush keeps
    // its default group.
    if (withGroup && !BrushAttrInt(e, "group", -1, brush.group)) return false;
    if (!ReadSizes(brush, e)) return false;
    if (!ReadPP(brush.pp, e)) return false;
    if (brush.IsUnified()) {
        if (const TiXmlElement* unified = e->FirstChildElement("uUnified"))
            if (!ReadUnified(brush.property, unified)) return false;
        int i = 0;
        // Elements beyond kParamCount are ignored, which keeps the index inside params.
        for (const TiXmlElement* s = e->FirstChildElement("uStroke");
             s && i < CBrushProperty::kParamCount; s = s->NextSiblingElement("uStroke"), ++i) {
            if (!ReadBrushParamXml(brush.property.params[i], s)) return false;
        }
        brush.property.ResetFirstMerge();
    }
    // Runs after ReadClassic has filled and clamped the options, since the upgrades work on those
    // values. An element that failed earlier has already returned and is not upgraded.
    if (formatVersion == 0) {
        if (type == "bitmap") brush.options.UpgradeOptions1();
        if (type == "bitmapwc") brush.options.UpgradeOptions2();
        if (type == "scatter") brush.options.UpgradeOptions3();
        if (type == "scatterwc") brush.options.UpgradeOptions4();
    }
    return true;
}

}  // namespace neet
