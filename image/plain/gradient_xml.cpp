/*
 * Stores a gradient as child elements through TinyXML and reads it back. Writing runs WriteProps
 * and WriteStops twice, once for the current state and once for the saved one. Reading mirrors
 * this with ReadProps, aimed at either state by a set of pointers, and ReadStops. Enumerated
 * settings travel as words, colours as separate channels and positions as decimal text. Unparsable
 * numbers make reading fail, while words have no failure path.
 */
#include "image/plain/gradient_xml.h"

#include <tinyxml.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "image/plain/gradient.h"

namespace neet {

namespace {

// In these four tables a word's index is the stored value, so type 1 is written as "radial".
// Reordering or inserting words would change the meaning of what is written; a new word belongs at
// the end, with the matching value.
const char* const kTypeNames[] = {"linear", "radial", "conic"};
const char* const kSpreadNames[] = {"pad", "repeat", "reflect"};
const char* const kInterpolationNames[] = {"flat",   "linear", "smooth50",
                                           "smooth", "cubic",  "quint"};
const char* const kColourTypeNames[] = {"fore", "bg", "spec"};

// The word of a known value, null for any other.
template <size_t N>
const char* NameOf(const char* const (&names)[N], int32_t value) {
    // On null the writers leave the attribute out, so an unknown value neither reads past the
    // table nor turns into a wrong word.
    return value >= 0 && size_t(value) < N ? names[value] : nullptr;
}

// The name and the five settings, current or saved.
struct TGradientProps {
    // Points into a gradient owned by the caller, so it must not outlive that object.
    std::wstring* name;
    int32_t* type;
    int32_t* spread;
    int32_t* hue;
    int32_t* antiAlias;
    int32_t* repeat;
};

// Filled by position: hue comes before antiAlias, unlike the order some other code lists them in.
// The five settings share one pointer type, so a swapped pair would still compile.
TGradientProps CurrentProps(CGradient& g) {
    return {&g.name, &g.type, &g.spread, &g.hue, &g.antiAlias, &g.repeat};
}
TGradientProps SavedProps(CGradient& g) {
    return {&g.savedName, &g.savedType,      &g.savedSpread,
            &g.savedHue,  &g.savedAntiAlias, &g.savedRepeat};
}

void WriteProps(TiXmlElement* e, const std::wstring& name, int32_t type, int32_t spread,
                int32_t hue, int32_t antiAlias, int32_t repeat) {
    SetAttributeWString(e, "name", name);
    if (const char* word = NameOf(kTypeNames, type)) e->SetAttribute("type", word);
    if (const char* word = NameOf(kSpreadNames, spread)) e->SetAttribute("spread", word);
    SetAttributeInt(e, "hue", hue);
    // Any non-zero value is written as true, so only on or off survives a round trip.
    SetAttributeBool(e, "aa", antiAlias != 0);
    SetAttributeInt(e, "repeat", repeat);
}

void WriteStops(TiXmlElement* parent, const std::vector<TGradientStop>& stops) {
    for (const TGradientStop& s : stops) {
        TiXmlElement control("Control");
        SetAttributeString(&control, "pos", DoubleToString(s.position));
        SetAttributeString(&control, "alpha", DoubleToString(s.alpha));
        if (const char* word = NameOf(kInterpolationNames, s.interpolation))
            control.SetAttribute("interp", word);
        if (const char* word = NameOf(kColourTypeNames, s.colourType))
            control.SetAttribute("colorType", word);
        // Foreground and background stops have no channels written, so their unused own colour
        // comes back as opaque black. An own colour of 0xFF336699 is written as 51, 102 and 153.
        if (s.colourType == TGradientStop::kOwnColour) {
            SetAttributeInt(&control, "colorR", int((s.colour >> 16) & 0xFF));
            SetAttributeInt(&control, "colorG", int((s.colour >> 8) & 0xFF));
            SetAttributeInt(&control, "colorB", int(s.colour & 0xFF));
        }
        // TinyXML inserts a copy of the element, so the local one may go out of scope, and its
        // attributes have to be set before this call.
        parent->InsertEndChild(control);
    }
}

// An attribute's number: def when absent or empty, false when present but not a number.
bool ReadInt(const TiXmlElement* e, const char* name, int def, int& out) {
    const std::string text = GetAttributeString(e, name);
    if (text.empty()) {
        out = def;
        return true;
    }
    return TryParseInt(text, &out);
}

// A missing attribute reads as 0.0, so a stop without "alpha" is fully clear and one without "pos"
// sits at the start. The finite test keeps infinities and NaN out of the position arithmetic,
// where they would defeat ordering.
bool ReadDouble(const TiXmlElement* e, const char* name, double& out) {
    const std::string text = GetAttributeString(e, name);
    if (text.empty()) {
        out = 0.0;
        return true;
    }
    return TryParseDouble(text, &out) && std::isfinite(out);
}

bool ReadProps(const TiXmlElement* e, const TGradientProps& p) {
    int hue = 0, repeat = 1;
    // Both numbers are parsed into locals before the first write through p, so a failure leaves
    // all the targets as they were. The defaults for absent attributes are hue 0 and repeat 1.
    if (!ReadInt(e, "hue", 0, hue) || !ReadInt(e, "repeat", 1, repeat)) return false;
    *p.name = GetAttributeWString(e, "name");
    *p.type = GradientTypeFromText(e->Attribute("type"));
    *p.spread = GradientSpreadFromText(e->Attribute("spread"));
    *p.hue = hue;
    *p.antiAlias = GradientAntiAliasFromText(e->Attribute("aa"));
    *p.repeat = repeat;
    return true;
}

// Takes just the "Control" children, in document order, and passes over other elements. An element
// without any succeeds with an empty list.
bool ReadStops(const TiXmlElement* parent, std::vector<TGradientStop>& out) {
    std::vector<TGradientStop> stops;
    for (const TiXmlElement* c = parent->FirstChildElement("Control"); c;
         c = c->NextSiblingElement("Control")) {
        TGradientStop s;
        // Channels are parsed as whole ints and cut to their low byte further down, so 300 becomes
        // 44 instead of failing.
        int r = 0, g = 0, b = 0;
        if (!ReadDouble(c, "pos", s.position) || !ReadDouble(c, "alpha", s.alpha) ||
            !ReadInt(c, "colorR", 0, r) || !ReadInt(c, "colorG", 0, g) ||
            !ReadInt(c, "colorB", 0, b))
            return false;
        s.interpolation = GradientInterpolationFromText(c->Attribute("interp"));
        s.colourType = GradientColourTypeFromText(c->Attribute("colorType"));
        // The alpha byte is not stored: every stop reads opaque.
        s.colour =
            0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
        stops.push_back(s);
    }
    // Reached only once every stop has parsed; until then out keeps its old stops.
    out.swap(stops);
    return true;
}

}  // namespace

// Children are appended, not replaced. The element should start without them, because
// ReadGradientXml takes the first child of each name and would find the older set.
void WriteGradientXml(const CGradient& g, TiXmlElement* element) {
    if (!element) return;
    TiXmlElement prop("Prop");
    WriteProps(&prop, g.name, g.type, g.spread, g.hue, g.antiAlias, g.repeat);
    element->InsertEndChild(prop);
    TiXmlElement saved("PropSrc");
    WriteProps(&saved, g.savedName, g.savedType, g.savedSpread, g.savedHue, g.savedAntiAlias,
               g.savedRepeat);
    element->InsertEndChild(saved);
    TiXmlElement controls("Controls");
    WriteStops(&controls, g.stops);
    element->InsertEndChild(controls);
    TiXmlElement savedControls("ControlsSrc");
    WriteStops(&savedControls, g.savedStops);
    element->InsertEndChild(savedControls);
    if (!g.importFileName.empty()) SetAttributeWString(element, "importFileName", g.importFileName);
}

bool ReadGradientXml(CGradient& gradient, const TiXmlElement* element) {
    if (!element) return false;
    // Read into a copy, so a refused element changes nothing.
    CGradient g = gradient;
    if (const TiXmlElement* e = element->FirstChildElement("Prop"))
        if (!ReadProps(e, CurrentProps(g))) return false;
    if (const TiXmlElement* e = element->FirstChildElement("PropSrc"))
        if (!ReadProps(e, SavedProps(g))) return false;
    if (const TiXmlElement* e = element->FirstChildElement("Controls")) {
        if (!ReadStops(e, g.stops)) return false;
        // Stops read from a document can have any positions, so each list has its ends normalised
        // as soon as it is read, the current and the saved one separately.
        g.NormalizeEnds(g.stops, false);
    }
    if (const TiXmlElement* e = element->FirstChildElement("ControlsSrc")) {
        if (!ReadStops(e, g.savedStops)) return false;
        g.NormalizeEnds(g.savedStops, false);
    }
    g.importFileName = GetAttributeWString(element, "importFileName");
    // The one write to the caller's gradient, placed after the last step that can fail.
    gradient = std::move(g);
    return true;
}

}  // namespace neet
