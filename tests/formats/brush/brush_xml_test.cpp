// The brush element: key tables of the reader (clamps, kinds, booleans, colour bytes, soft edge,
// pen post-processing, number texts), the writer's conditions and text forms, unified parameter
// sets with controls, curves, textures and tips, names cut to their file-name part, and limits.
#include "formats/brush/brush_xml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/io/xml_attr.h"
#include "formats/brush/brush_xml_internal.h"

namespace brush_xml_test {

using neet::CBrushInfo;
using neet::CBrushParam;

// The brush read from `<Brush attrs>children</Brush>`.
struct TRead {
    // Stays false when the text has no root element. The brush can hold values even when this is
    // false, because a failed reading keeps what it had read before the failure.
    bool ok = false;
    CBrushInfo brush;
};

// Builds the element from text, so values can be given that the writer would not produce.
// Attribute values in the arguments need single quotes. The default version 1 avoids the option
// upgrade that version 0 brings.
TRead Read(const std::string& attrs, const std::string& children = "", int version = 1,
           bool withGroup = true) {
    TiXmlDocument doc;
    doc.Parse(("<Brush " + attrs + ">" + children + "</Brush>").c_str());
    // A parse error is recorded but does not end the test, so a typing mistake in a table row
    // shows up with its text.
    EXPECT_FALSE(doc.Error()) << attrs;
    TRead r;
    if (doc.RootElement())
        r.ok = neet::ReadBrushProperties(doc.RootElement(), r.brush, withGroup, version);
    return r;
}

// The element a brush writes, as its attribute lookup.
struct TWritten {
    TiXmlElement element{"Brush"};
    // A missing attribute reads as an empty string here, so a test that a key is not written has
    // to use Has, which looks at the attribute pointer.
    std::string operator[](const char* key) const {
        return neet::GetAttributeString(&element, key);
    }
    bool Has(const char* key) const { return element.Attribute(key) != nullptr; }
};

void Write(const CBrushInfo& brush, TWritten& out, bool withGroup = true, bool withName = true) {
    neet::WriteBrushProperties(&out.element, brush, withGroup, withName);
}

// Passes the element straight from the writer to the reader without turning it into text, so
// escaping and encoding are not covered here; the brush list tests write real files. Version 1
// keeps the options as written. The result flag is optional, for callers that only look at the
// brush.
CBrushInfo RoundTrip(const CBrushInfo& brush, bool* ok = nullptr) {
    TiXmlElement e("Brush");
    neet::WriteBrushProperties(&e, brush, true, true);
    CBrushInfo back;
    const bool read = neet::ReadBrushProperties(&e, back, true, 1);
    if (ok) *ok = read;
    return back;
}

// Covers the limits of the size fields and of the factors beside them, with values on and just
// beyond each edge.
TEST(BrushXmlRead, SizesAndCurvesAreClamped) {
    struct Case {
        const char* attrs;
        double R, curR, minR, alpha, control;
        int correction;
    };
    // Two kinds of limit appear. Sizes go to the nearest edge: 5000 becomes 2000, 0.01 becomes
    // 0.1, and curR follows R when it is missing. The control value is replaced instead: 0.01 and
    // 4 are kept, but 0.005, 4.0001 and 5 all become 1. A missing R ends at 0.1, not at the size
    // of a new brush.
    const Case cases[] = {
        {"R='5000'", 2000, 2000, 0, 1, 1, -1},
        {"R='0.01'", 0.1, 0.1, 0, 1, 1, -1},
        {"", 0.1, 0.1, 0, 1, 1, -1},
        {"R='2000' curR='2000.5'", 2000, 2000, 0, 1, 1, -1},
        {"R='0.1' curR='0.09'", 0.1, 0.1, 0, 1, 1, -1},
        {"R='12' curR='7'", 12, 7, 0, 1, 1, -1},
        {"R='12' minR='1.5' alpha='-0.5'", 12, 12, 1, 0, 1, -1},
        {"R='12' minR='0.25' alpha='0.75'", 12, 12, 0.25, 0.75, 1, -1},
        {"R='12' control='5'", 12, 12, 0, 1, 1, -1},
        {"R='12' control='0.005'", 12, 12, 0, 1, 1, -1},
        {"R='12' control='0.01'", 12, 12, 0, 1, 0.01, -1},
        {"R='12' control='4'", 12, 12, 0, 1, 4, -1},
        {"R='12' control='4.0001'", 12, 12, 0, 1, 1, -1},
        {"R='12' correction='-7'", 12, 12, 0, 1, 1, -1},
        {"R='12' correction='-1'", 12, 12, 0, 1, 1, -1},
        {"R='12' correction='250'", 12, 12, 0, 1, 1, 250},
    };
    for (const Case& c : cases) {
        const TRead r = Read(c.attrs);
        EXPECT_TRUE(r.ok) << c.attrs;
        EXPECT_DOUBLE_EQ(r.brush.R, c.R) << c.attrs;
        EXPECT_DOUBLE_EQ(r.brush.curR, c.curR) << c.attrs;
        EXPECT_DOUBLE_EQ(r.brush.minR, c.minR) << c.attrs;
        EXPECT_DOUBLE_EQ(r.brush.alpha, c.alpha) << c.attrs;
        EXPECT_DOUBLE_EQ(r.brush.control, c.control) << c.attrs;
        EXPECT_EQ(r.brush.correction, c.correction) << c.attrs;
    }
}

TEST(BrushXmlRead, KindNames) {
    // The names must match in case, and anything unknown becomes kind 0. So "Pen" gives the right
    // kind only by way of that fallback, and "bitmapWc", the spelling used in the older INI lists,
    // is not the bitmapwc of this format.
    const std::pair<const char*, int> cases[] = {
        {"pen", 0},        {"Pen", 0},         {"", 0},         {"air", 1},       {"wc", 2},
        {"erase", 3},      {"edge", 5},        {"edge2", 6},    {"blur", 7},      {"finger", 8},
        {"mix", 9},        {"program", 10},    {"bitmap", 11},  {"bitmapwc", 12}, {"scatter", 13},
        {"scatterwc", 14}, {"scattermix", 15}, {"pattern", 17}, {"roller", 18},   {"unified", 19},
        {"dot", 0},        {"liquify", 0},     {"bitmapWc", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(neet::BrushKindFromName(c.first), c.second) << c.first;
        // Checks the same name through a whole element too, so that the table and the reader that
        // uses it cannot drift apart.
        EXPECT_EQ(Read(std::string("type='") + c.first + "'").brush.kind, c.second) << c.first;
    }
}

TEST(BrushXmlWrite, KindsWithoutANameAreWrittenAsPen) {
    // Three of these numbers are existing kinds without a name and the others lie outside the
    // table. The lookup has to cope with both, negative numbers included.
    for (int kind : {4, 16, 20, -1, 21, 99}) EXPECT_EQ(neet::BrushKindName(kind), "pen") << kind;
    for (int kind : {neet::kBrushDot, neet::kBrushKind16, neet::kBrushLiquify}) {
        CBrushInfo b;
        b.SetType(kind);
        TWritten w;
        Write(b, w);
        EXPECT_EQ(w["type"], "pen") << kind;
        // The change is lasting: such a brush comes back from a file as a pen, so its kind does
        // not survive a save.
        EXPECT_EQ(RoundTrip(b).kind, neet::kBrushPen) << kind;
    }
    EXPECT_EQ(neet::BrushKindName(6), "edge2");
    EXPECT_EQ(neet::BrushKindName(19), "unified");
}

// Shows which texts count as booleans and what applies when the key is missing or its text is
// unknown.
TEST(BrushXmlRead, BooleansAndSoftEdgeDefaults) {
    struct Case {
        const char* attrs;
        bool pressWidth, pressTrans, softEdge;
    };
    // Only "true" and "false" in lower case are understood. For softEdge any other text means the
    // default of the kind, on for wc and off for the others here, so 'TRUE' gives true on wc but
    // 'yes' gives false on mix. For the two pressure keys any other text means off.
    const Case cases[] = {
        {"type='wc'", false, false, true},
        {"type='wc' softEdge='false'", false, false, false},
        {"type='wc' softEdge='TRUE'", false, false, true},  // unknown text: the default
        {"type='erase'", false, false, false},
        {"type='erase' softEdge='true'", false, false, true},
        {"type='mix' softEdge='yes'", false, false, false},
        {"type='pattern' softEdge='true' pressWidth='true'", true, false, true},
        {"pressWidth='true' pressTrans='true'", true, true, false},
        {"pressWidth='True' pressTrans='1'", false, false, false},
    };
    for (const Case& c : cases) {
        const TRead r = Read(c.attrs);
        const CBrushParam& set = r.brush.GetParam(0);
        EXPECT_EQ(set.uSizeControl.inputs[neet::kControlPressure] != 0, c.pressWidth) << c.attrs;
        EXPECT_EQ(set.uOpacityControl.inputs[neet::kControlPressure] != 0, c.pressTrans) << c.attrs;
        // Guards the access to the first tip in the next line.
        ASSERT_FALSE(set.tips.empty());
        EXPECT_EQ(set.tips[0].uSoftEdge != 0, c.softEdge) << c.attrs;
    }
    // A new brush has the size input on; an element without the key switches it off.
    EXPECT_NE(CBrushInfo().GetParam(0).uSizeControl.inputs[neet::kControlPressure], 0);
}

// The three colour parts are stored as single bytes and the alpha byte is set to full whatever the
// source is.
TEST(BrushXmlRead, DrawColourKeepsTheLowBytesAndAlpha) {
    struct Case {
        const char* attrs;
        int source;
        uint32_t rgb;  // low 24 bits of the fixed colour
    };
    // Parts beyond a byte are cut, not clamped: 300 is 0x12C and leaves 0x2C, and -1 leaves 0xFF.
    // With 'spec' a missing part reads as 0. With the other sources the fixed colour keeps its
    // initial 0x80C4F7, and unknown names fall back to source 0.
    const Case cases[] = {
        {"drawColor='spec' drawColorFixedR='300' drawColorFixedG='1' drawColorFixedB='255'", 2,
         0x2C01FF},
        {"drawColor='spec' drawColorFixedR='-1'", 2, 0xFF0000},
        {"drawColor='spec'", 2, 0x000000},
        {"drawColor='bg'", 1, 0x80C4F7},
        {"drawColor='trans'", 5, 0x80C4F7},
        {"drawColor='grad'", 4, 0x80C4F7},
        {"drawColor='fore'", 0, 0x80C4F7},
        {"drawColor='mat'", 0, 0x80C4F7},
    };
    for (const Case& c : cases) {
        const TRead r = Read(c.attrs);
        EXPECT_TRUE(r.ok) << c.attrs;
        EXPECT_EQ(r.brush.GetParam(0).uStrokeColor, c.source) << c.attrs;
        EXPECT_EQ(r.brush.GetParam(0).uStrokeColorSpec & 0xFFFFFFu, c.rgb) << c.attrs;
        EXPECT_EQ(r.brush.GetParam(0).uStrokeColorSpec >> 24, 0xFFu) << c.attrs;
    }
}

// The first number that does not parse ends the reading with false. What was read before it stays
// in the brush, so the size tells how far the reader came.
TEST(BrushXmlRead, NumberTextsThatDoNotParseEndTheReading) {
    struct Case {
        const char* attrs;
        double R;  // what the size holds afterwards
    };
    // 10 is the size of a new brush. It remains when the failing key is the size itself or is read
    // before it, as with group, options, colour parts and texture. 12 means that the size had
    // already been stored. The order is the reader's own and not that of the attributes: R='12'
    // stands first in the text in most of the rows that end with 10.
    const Case cases[] = {
        {"R='12px'", 10},
        {"R='nan'", 10},
        {"R='inf'", 10},
        {"R='1e999'", 10},
        {"R='-1e999'", 10},
        {"R=' 12'", 10},
        {"R='12' curR='nan'", 12},
        {"R='12' alpha='1e999'", 12},
        {"R='12' control='NaN'", 12},
        {"R='12' correction='1.5'", 12},
        {"R='12' option3='x' type='bitmap'", 10},  // options come before the sizes
        {"R='12' drawColor='spec' drawColorFixedR='#12'", 10},
        {"R='12' pp='true' ppStylusMul='nan'", 12},
        {"R='12' type='bitmap' texFile='a.png' texEffect='1e400'", 10},
        {"R='12' group='x'", 10},
    };
    for (const Case& c : cases) {
        const TRead r = Read(c.attrs);
        EXPECT_FALSE(r.ok) << c.attrs;
        EXPECT_DOUBLE_EQ(r.brush.R, c.R) << c.attrs;
        // Even after a failure the brush must hold usable numbers, so nan, inf and overflowing
        // values may not be stored before the reader gives up.
        EXPECT_TRUE(std::isfinite(r.brush.curR) && std::isfinite(r.brush.alpha) &&
                    std::isfinite(r.brush.control) && std::isfinite(r.brush.pp.ppStylusMul) &&
                    std::isfinite(r.brush.GetParam(0).uEffect))
            << c.attrs;
    }
    // Texts that do parse fill the whole text.
    for (const char* good : {"R='12'", "R='+12'", "R='1.2e1'", "R='12.'", "R='.5'"})
        EXPECT_TRUE(Read(good).ok) << good;
}

TEST(BrushXmlRead, PenPostProcessing) {
    // "iriNuki" alone: the block at its construction values, the switch off.
    TRead r = Read("iriNuki='true' ppStylusMul='3'");
    // The multiplier 3 in the element is not read, because the other pp keys count only together
    // with pp='true'.
    EXPECT_EQ(r.brush.pp.enabled, 0);
    EXPECT_EQ(r.brush.pp.ppFadeFunc, 1);
    EXPECT_EQ(r.brush.pp.ppInkFunc, 1);
    EXPECT_DOUBLE_EQ(r.brush.pp.ppStylusMul, 1.0);
    // "pp" without the function keys gives linear, not the construction value.
    r = Read("pp='true' ppStylusMul='3' ppFadeInLen='0.25'");
    EXPECT_EQ(r.brush.pp.enabled, 1);
    // The two functions end at 0 here but at 1 in the case above: once pp is on, a missing
    // function key is read as linear. The numbers behave differently, since ppFadeOutLen, which is
    // not given, keeps its 0.5.
    EXPECT_EQ(r.brush.pp.ppFadeFunc, 0);
    EXPECT_EQ(r.brush.pp.ppInkFunc, 0);
    EXPECT_DOUBLE_EQ(r.brush.pp.ppStylusMul, 3.0);
    EXPECT_DOUBLE_EQ(r.brush.pp.ppFadeInLen, 0.25);
    EXPECT_DOUBLE_EQ(r.brush.pp.ppFadeOutLen, 0.5);
    r = Read("pp='true' ppFadeFunc='smooth' ppInkFunc='drop'");
    EXPECT_EQ(r.brush.pp.ppFadeFunc, 1);
    EXPECT_EQ(r.brush.pp.ppInkFunc, 1);
    // Values are moved, not clamped.
    r = Read("pp='true' ppFadeInLen='7' ppInkPoolOutAdd='-2'");
    EXPECT_DOUBLE_EQ(r.brush.pp.ppFadeInLen, 7.0);
    EXPECT_DOUBLE_EQ(r.brush.pp.ppInkPoolOutAdd, -2.0);
}

// An option outside the range of its kind goes to the nearest edge, so 1 and -5 become 2 and 101
// becomes 100. The kind must therefore be known before the options are read, as it brings the
// ranges.
TEST(BrushXmlRead, OptionsAreClampedIntoTheirRanges) {
    // The bitmap kind's first option runs 2..100.
    const std::pair<const char*, int> cases[] = {{"1", 2},     {"2", 2},  {"100", 100},
                                                 {"101", 100}, {"-5", 2}, {"50", 50}};
    for (const auto& c : cases) {
        const TRead r = Read(std::string("type='bitmap' option0='") + c.first + "'");
        EXPECT_EQ(r.brush.options.values[0], c.second) << c.first;
    }
    // Every index 0..9 is read whatever the count (the pen has none); no range, no change.
    const TRead pen = Read("option9='7'");
    // Reading an index beyond the pen's options must not be an error, since the element may come
    // from a brush of another kind.
    EXPECT_TRUE(pen.ok);
}

// Reads the same attributes as version 0 and as version 1 and compares the options, so the
// difference is due to the version alone.
TEST(BrushXmlRead, FormatVersionZeroUpgradesTheBitmapAndScatterKinds) {
    const std::string attrs = "type='bitmap' option2='3' option3='40' option4='1' option5='9'";
    const TRead old = Read(attrs, "", 0);
    const TRead now = Read(attrs, "", 1);
    EXPECT_EQ(now.brush.options.values[2], 3);
    EXPECT_EQ(now.brush.options.values[3], 40);
    // As version 0 the 3, 40 and 1 given for options 2 to 4 come out as 50, 300 and 40. As version
    // 1 the first two keep their values.
    EXPECT_EQ(old.brush.options.values[2], 50);
    EXPECT_EQ(old.brush.options.values[3], 300);
    EXPECT_EQ(old.brush.options.values[4], 40);
    // For these kinds only a difference in some option is required; the exact upgraded values are
    // not fixed by this test.
    for (const char* kind : {"scatter", "scatterwc", "bitmapwc"}) {
        const std::string a = std::string("type='") + kind + "' option2='3' option3='4'";
        bool differs = false;
        const TRead o = Read(a, "", 0), n = Read(a, "", 1);
        for (int i = 0; i < 10; ++i)
            differs |= o.brush.options.values[i] != n.brush.options.values[i];
        EXPECT_TRUE(differs) << kind;
    }
    // Kinds outside the bitmap and scatter families must ignore the version, so all ten values
    // have to match.
    const TRead pen0 = Read("type='pen' option2='3'", "", 0);
    const TRead pen1 = Read("type='pen' option2='3'", "", 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pen0.brush.options.values[i], pen1.brush.options.values[i]);
}

// A brush that is read without its list has no groups to refer to, so the caller can leave the key
// out and gets -1. When it is asked for, the 3 is taken as it stands; this level knows no groups
// to compare it with.
TEST(BrushXmlRead, GroupOnlyWhenAsked) {
    EXPECT_EQ(Read("group='3'").brush.group, 3);
    EXPECT_EQ(Read("group='3'", "", 1, false).brush.group, -1);
    EXPECT_EQ(Read("").brush.group, -1);
}

TEST(BrushXmlRead, NamesFromOutsideKeepOnlyTheirFileNamePart) {
    struct Case {
        const char* in;
        const wchar_t* out;
    };
    // Both slash forms separate directories, whatever the platform. When the last part is "." or
    // "..", nothing is left of the name, so the result cannot lead to another directory.
    const Case cases[] = {
        {"leaf.png", L"leaf.png"},
        {"../../etc/passwd", L"passwd"},
        {"/home/u/.ssh/id", L"id"},
        {"C:\\Users\\x\\a.png", L"a.png"},
        {"..", L""},
        {".", L""},
        {"dir/..", L""},
        {"", L""},
    };
    for (const Case& c : cases) {
        // The same name is tried in each place where a file can be named: tip and texture of a
        // bitmap brush, the script of a program brush, and texture and tip of a unified brush.
        // They are read in different branches, so each has to cut the name itself.
        const std::string a =
            std::string("type='bitmap' file='") + c.in + "' texFile='" + c.in + "'";
        const TRead r = Read(a);
        EXPECT_EQ(r.brush.GetParam(0).tips[0].uFile, c.out) << c.in;
        if (*c.out) EXPECT_EQ(r.brush.GetParam(0).textureFile, c.out) << c.in;
        const TRead s = Read(std::string("type='program' file='") + c.in + "'");
        EXPECT_EQ(s.brush.options.scriptFile, c.out) << c.in;
        const TRead u = Read("type='unified'", std::string("<uUnified/><uStroke uEnabled='true'>"
                                                           "<uTexture uEnabled='true' uFile='") +
                                                   c.in + "'/><uTips><uTip uType='bmp' uFile='" +
                                                   c.in + "'/></uTips></uStroke>");
        EXPECT_EQ(u.brush.GetParam(0).textureFile, c.out) << c.in;
        EXPECT_EQ(u.brush.GetParam(0).tips[0].uFile, c.out) << c.in;
    }
}

// Checks which keys are left out and what text numbers become, since files written here are read
// again by the same key rules.
TEST(BrushXmlWrite, ConditionsAndTextForms) {
    CBrushInfo b;
    b.name = L"Ünïcode \"brush\" <1>";
    // Numbers are written with six significant digits: 12.345678 becomes 12.3457, 0.00001 becomes
    // 1e-05 and 1500000 becomes 1.5e+06. More exact values change on the first save.
    b.R = b.curR = 12.345678;
    b.control = 0.00001;
    b.alpha = 0.1;
    b.pp.enabled = 1;
    b.pp.ppStylusMul = 1500000;
    b.pp.ppFingerMul = 10.0;
    TWritten w;
    Write(b, w);
    EXPECT_EQ(w["R"], "12.3457");
    // The current size equals R, and the reader takes R when the key is missing, so leaving it out
    // loses nothing. The following keys are likewise left out while they hold their initial
    // values.
    EXPECT_FALSE(w.Has("curR"));
    EXPECT_FALSE(w.Has("minR"));
    EXPECT_FALSE(w.Has("blend"));
    EXPECT_FALSE(w.Has("group"));
    EXPECT_FALSE(w.Has("correction"));
    EXPECT_FALSE(w.Has("drawColor"));
    EXPECT_FALSE(w.Has("aa"));
    EXPECT_EQ(w["control"], "1e-05");
    EXPECT_EQ(w["alpha"], "0.1");
    // An enabled block writes both switches. Reading needs pp, as iriNuki alone leaves the block
    // off.
    EXPECT_EQ(w["iriNuki"], "true");
    EXPECT_EQ(w["pp"], "true");
    EXPECT_EQ(w["ppStylusMul"], "1.5e+06");
    EXPECT_EQ(w["ppFingerMul"], "10");
    EXPECT_EQ(w["ppFadeFunc"], "smooth");
    EXPECT_EQ(neet::GetAttributeWString(&w.element, "name"), b.name);

    TWritten anon;
    // The group is set although it must not appear, which shows that the parameter of the writer,
    // and not a missing value, keeps it out.
    b.group = 2;
    // With the block switched off its numbers are not written either, so the multiplier set above
    // would be lost on a save.
    b.pp.enabled = 0;
    Write(b, anon, false, false);
    EXPECT_FALSE(anon.Has("name"));
    EXPECT_FALSE(anon.Has("group"));
    EXPECT_FALSE(anon.Has("pp"));
    EXPECT_FALSE(anon.Has("iriNuki"));
    EXPECT_FALSE(anon.Has("ppStylusMul"));
}

TEST(BrushXmlRoundTrip, ClassicKindsKeepTheirFields) {
    // Fills every kind with the same full set of fields, including those it does not use, then
    // checks that the fields of its kind come back and that the others are not written.
    for (int kind = 0; kind <= 18; ++kind) {
        CBrushInfo b;
        b.SetType(kind);
        b.name = L"k" + std::to_wstring(kind);
        b.group = 1;
        b.blend = 3;
        // This and the other fractions below need few digits and are exact in binary, so they pass
        // through the six-digit text unchanged and can be compared exactly.
        b.SetSize(33.5, true);
        b.curR = 20;
        b.minR = 0.25;
        b.alpha = 0.5;
        b.control = 2.5;
        b.correction = 12;
        CBrushParam& set = b.GetParam(0);
        set.uStrokeColor = neet::kStrokeColorSpec;
        // The top byte is 0xFF because the reader sets full alpha; any other alpha could not come
        // back.
        set.uStrokeColorSpec = 0xFF123456u;
        set.uAA = 2;
        set.textureFile = L"paper.png";
        set.uOp = 2;
        set.uEffect = 0.75;
        set.uRandomOfs = 1;
        set.EnsureTips(0).uFile = L"tip.png";
        set.tips[0].uSoftEdge = 1;
        b.options.scriptFile = L"s.bs";
        // The lowest allowed value of each option is used, as it passes the clamping on reading
        // without change whatever the kind's ranges are.
        for (int i = 0; i < b.options.count; ++i) b.options.values[i] = b.options.mins[i];
        b.pp.enabled = 1;
        b.pp.ppFadeFunc = 0;
        b.pp.ppInkPoolInLen = 0.125;
        bool ok = false;
        const CBrushInfo r = RoundTrip(b, &ok);
        // Kinds 4 and 16 have no name in the file and return as kind 0, the pen.
        const int shown = kind == 4 || kind == 16 ? 0 : kind;
        EXPECT_TRUE(ok) << kind;
        EXPECT_EQ(r.kind, shown);
        EXPECT_EQ(r.name, b.name);
        EXPECT_EQ(r.group, 1);
        EXPECT_EQ(r.blend, 3);
        EXPECT_DOUBLE_EQ(r.R, 33.5);
        EXPECT_DOUBLE_EQ(r.curR, 20);
        EXPECT_DOUBLE_EQ(r.minR, 0.25);
        EXPECT_DOUBLE_EQ(r.alpha, 0.5);
        EXPECT_DOUBLE_EQ(r.control, 2.5);
        EXPECT_EQ(r.correction, 12);
        EXPECT_EQ(r.GetParam(0).uStrokeColor, neet::kStrokeColorSpec);
        EXPECT_EQ(r.GetParam(0).uStrokeColorSpec, 0xFF123456u);
        EXPECT_EQ(r.GetParam(0).uAA, 2);
        EXPECT_EQ(r.pp.enabled, 1);
        EXPECT_EQ(r.pp.ppFadeFunc, 0);
        EXPECT_DOUBLE_EQ(r.pp.ppInkPoolInLen, 0.125);
        // This has to follow the kind that was written, not the one read back: 4 and 16 come back
        // as pens, which can have a texture, but no texture was written for them. Kind 15 has a
        // tip file but no texture.
        const bool texture = kind <= 3 || (kind >= 11 && kind <= 14);
        EXPECT_EQ(r.GetParam(0).textureFile, texture ? L"paper.png" : L"") << kind;
        if (texture) {
            EXPECT_EQ(r.GetParam(0).uOp, 2);
            EXPECT_DOUBLE_EQ(r.GetParam(0).uEffect, 0.75);
            EXPECT_EQ(r.GetParam(0).uRandomOfs, 1);
        }
        // Kinds outside this set do not write the tip's file name, although it was filled in
        // above, so they come back with an empty one.
        const bool tipFile = (kind >= 11 && kind <= 15) || kind == 17 || kind == 18;
        EXPECT_EQ(r.GetParam(0).tips[0].uFile, tipFile ? L"tip.png" : L"") << kind;
        EXPECT_EQ(r.options.scriptFile, kind == 10 ? L"s.bs" : L"") << kind;
        for (int i = 0; i < b.options.count; ++i)
            EXPECT_EQ(r.options.values[i], b.options.values[i]) << kind << " " << i;
    }
}

// ---- Unified brushes ----

TEST(BrushXmlUnified, DisabledMiddleSetIsSkippedAndFirstMergeIsNormal) {
    // Enables sets 0 and 2 and leaves the middle one off. Only enabled sets are written, so on
    // reading they move together and set 2 arrives in place 1, which its interval of 2.5 shows.
    CBrushInfo b;
    b.SetType(neet::kBrushUnified);
    b.property.params[0].uEnabled = 1;
    b.property.params[0].uMerge = neet::kMergeClipping;
    b.property.params[0].uInterval = 0.5;
    b.property.params[1].uEnabled = 0;
    b.property.params[2].uEnabled = 1;
    b.property.params[2].uInterval = 2.5;
    b.property.params[2].uMerge = neet::kMergeMask;
    b.property.uEraser = 1;
    b.property.uEraseThrough = 1;
    b.property.uEraseThroughType = 2;
    b.property.uUpdateDeltaMinPx = 0.5;
    TiXmlElement e("Brush");
    neet::WriteBrushProperties(&e, b, true, true);
    EXPECT_EQ(neet::CountChildElements(&e, "uStroke"), 2);
    EXPECT_EQ(neet::CountChildElements(&e, "uUnified"), 1);
    // A unified brush keeps its pressure settings inside the sets, so the attribute of the classic
    // kinds must not appear.
    EXPECT_EQ(e.Attribute("pressWidth"), nullptr);
    CBrushInfo r;
    ASSERT_TRUE(neet::ReadBrushProperties(&e, r, true, 1));
    EXPECT_EQ(r.kind, neet::kBrushUnified);
    // The first set was given clipping but comes back as normal, while the mask mode of the later
    // set survives.
    EXPECT_EQ(r.property.params[0].uMerge, neet::kMergeNormal);
    EXPECT_DOUBLE_EQ(r.property.params[0].uInterval, 0.5);
    EXPECT_EQ(r.property.params[1].uEnabled, 1);
    EXPECT_DOUBLE_EQ(r.property.params[1].uInterval, 2.5);
    EXPECT_EQ(r.property.params[1].uMerge, neet::kMergeMask);
    EXPECT_EQ(r.property.uEraser, 1);
    EXPECT_EQ(r.property.uEraseThroughType, 2);
    EXPECT_DOUBLE_EQ(r.property.uUpdateDeltaMinPx, 0.5);
}

// A brush has three places for sets. Five strokes are offered with intervals 1 to 5: the first
// three fill the places in order, and the surplus is ignored without making the reading fail.
TEST(BrushXmlUnified, AtMostThreeStrokesAreRead) {
    std::string strokes;
    for (int i = 0; i < 5; ++i)
        strokes += "<uStroke uEnabled='true' uInterval='" + std::to_string(i + 1) + "'/>";
    const TRead r = Read("type='unified'", strokes);
    ASSERT_TRUE(r.ok);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(r.brush.property.params[i].uInterval, double(i + 1)) << i;
}

// Returns a copy because the document owns its elements and is destroyed here; a pointer to the
// root would dangle. TinyXML copies the children along with the element. The empty element for a
// text without a root spares the callers a null check.
TiXmlElement Stroke(const std::string& text) {
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    EXPECT_FALSE(doc.Error()) << text;
    return doc.RootElement() ? *doc.RootElement() : TiXmlElement("uStroke");
}

// Points are a flat list of numbers taken in pairs, x then y. The table covers lists that are too
// short, out of range, or have an odd count.
TEST(BrushXmlUnified, CurvePoints) {
    struct Case {
        const char* points;
        size_t count;  // control points after reading; 2 with identity for the straight line
        bool identity;
    };
    // In the first row the seventh number has no partner and is dropped, leaving 3 points. A
    // single number gives no pair, so the straight line stays. In the third row -1 becomes 0 and 2
    // becomes 1, which again is the line from (0, 0) to (1, 1).
    const Case cases[] = {
        {"0 0 0.5 0.8 1 1 7", 3, false},
        {"0.5", 2, true},
        {"0 -1 2 1", 2, true},
        {"0 1 1 0", 2, false},
        {"0  1 1", 2, true},   // the empty piece reads 0: (0, 0), (1, 1)
        {"0 0  1", 2, false},  // (0, 0), (0, 1)
    };
    for (const Case& c : cases) {
        const TiXmlElement e = Stroke(std::string("<uStroke><uSizeControl><uInput uType='speed' "
                                                  "uPoints='") +
                                      c.points + "'/></uSizeControl></uStroke>");
        CBrushParam set;
        ASSERT_TRUE(neet::ReadBrushParamXml(set, &e)) << c.points;
        EXPECT_EQ(set.uSizeControl.inputs[neet::kControlSpeed], 1) << c.points;
        // The control element clears the inputs first and then switches on those it lists, so
        // pressure is off here although only speed was mentioned.
        EXPECT_EQ(set.uSizeControl.inputs[neet::kControlPressure], 0) << c.points;
        const neet::CEditCurve& curve = set.uSizeControl.curves[neet::kControlSpeed];
        EXPECT_EQ(curve.ControlPoints().size(), c.count) << c.points;
        EXPECT_EQ(curve.IsIdentity(), c.identity) << c.points;
    }
    // A point that is not a finite number ends the reading with false, in contrast to the odd or
    // missing numbers above, which are tolerated.
    const TiXmlElement bad =
        Stroke("<uStroke><uSizeControl><uInput uPoints='0 0 nan 1'/></uSizeControl></uStroke>");
    CBrushParam set;
    EXPECT_FALSE(neet::ReadBrushParamXml(set, &bad));
}

// Uses three controls in different states: one without inputs, one with a straight curve and one
// with a falling curve.
TEST(BrushXmlUnified, ControlsWriteOnlyEnabledInputs) {
    CBrushParam set;
    set.uEnabled = 1;
    CBrushParam::ResetControlFlags(set.uSizeControl);
    CBrushParam::ResetControlFlags(set.uOpacityControl);
    set.uOpacityControl.inputs[neet::kControlPressure] = 1;  // straight line: no points
    CBrushParam::ResetControls(set.uEffectControl);
    set.uEffectControl.inputs[neet::kControlPressure] = 1;  // falling line
    TiXmlElement e("uStroke");
    neet::WriteBrushParamXml(set, &e);
    // A control without an enabled input is left out entirely, and reading back must then give an
    // input that is off, as checked at the end.
    EXPECT_EQ(e.FirstChildElement("uSizeControl"), nullptr);
    const TiXmlElement* opacity = e.FirstChildElement("uOpacityControl");
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(neet::CountChildElements(opacity, "uInput"), 1);
    // The straight line is what the reader assumes without points, so it is not written. The
    // falling line of the effect control has to be, as "0 1 1 0".
    EXPECT_EQ(opacity->FirstChildElement("uInput")->Attribute("uPoints"), nullptr);
    const TiXmlElement* texture = e.FirstChildElement("uTexture");
    ASSERT_NE(texture, nullptr);
    // The effect control sits inside the texture element, not directly under the stroke like the
    // size and opacity controls.
    const TiXmlElement* effect = texture->FirstChildElement("uEffectControl");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(neet::GetAttributeString(effect->FirstChildElement("uInput"), "uPoints"), "0 1 1 0");
    CBrushParam back;
    ASSERT_TRUE(neet::ReadBrushParamXml(back, &e));
    EXPECT_EQ(back.uSizeControl.inputs[neet::kControlPressure], 0);
    EXPECT_EQ(back.uOpacityControl.inputs[neet::kControlPressure], 1);
    EXPECT_EQ(back.uEffectControl.inputs[neet::kControlPressure], 1);
    EXPECT_FALSE(back.uEffectControl.curves[neet::kControlPressure].IsIdentity());
}

// The gradient control is the exception to the rule that reading a control first clears it: inputs
// that are on in the set stay on and those in the file are added. To get the exact state of the
// file, the caller has to clear the flags before.
TEST(BrushXmlUnified, GradientControlIsNotCleared) {
    CBrushParam set;
    set.uEnabled = 1;
    set.uStrokeColor = neet::kStrokeColorGrad;
    CBrushParam::ResetControlFlags(set.uGradControl);
    set.uGradControl.inputs[neet::kControlSpeed] = 1;
    TiXmlElement e("uStroke");
    neet::WriteBrushParamXml(set, &e);
    EXPECT_EQ(neet::CountChildElements(e.FirstChildElement("uGradControl"), "uInput"), 1);
    CBrushParam back;
    // The test depends on a new set having the pressure input on. Without that, the later check
    // could not tell a kept input from one that was off all along.
    ASSERT_EQ(back.uGradControl.inputs[neet::kControlPressure], 1);
    ASSERT_TRUE(neet::ReadBrushParamXml(back, &e));
    EXPECT_EQ(back.uStrokeColor, neet::kStrokeColorGrad);
    EXPECT_EQ(back.uGradControl.inputs[neet::kControlPressure], 1);
    EXPECT_EQ(back.uGradControl.inputs[neet::kControlSpeed], 1);
}

TEST(BrushXmlUnified, NamesAndColoursTable) {
    struct Case {
        const char* stroke;
        int strokeColor;
        uint32_t spec;
        int jitterCs;
        int input;  // the input switched on by the size control's only "uInput"
    };
    // The names differ from those of the classic attributes: 'trans' is unknown here and gives 0,
    // while drawColor='trans' gives 5. A colour is six hex digits in either case, with or without
    // one character before them; a wrong digit as in '#12345G' or a missing text gives opaque
    // black. The colour space counts only in capitals.
    const Case cases[] = {
        {"uStrokeColor='trans'", 0, 0xFF80C4F7u, 0, 0},
        {"uStrokeColor='spec' uStrokeColorSpec='#12345G'", 2, 0xFF000000u, 0, 0},
        {"uStrokeColor='spec' uStrokeColorSpec='12AB9f'", 2, 0xFF12AB9Fu, 0, 0},
        {"uStrokeColor='spec' uStrokeColorSpec='x12AB9f'", 2, 0xFF12AB9Fu, 0, 0},
        {"uStrokeColor='spec'", 2, 0xFF000000u, 0, 0},
        {"uColorJitterCS='hsl'", 0, 0xFF80C4F7u, 0, 0},
        {"uColorJitterCS='HSL'", 0, 0xFF80C4F7u, 1, 0},
    };
    for (const Case& c : cases) {
        // 'tilt' is not a known input name, so the element switches on input 0 instead of being
        // skipped. The column input is therefore 0 in every row.
        const TiXmlElement e = Stroke(std::string("<uStroke ") + c.stroke +
                                      "><uSizeControl><uInput uType='tilt'/></uSizeControl>"
                                      "</uStroke>");
        CBrushParam set;
        ASSERT_TRUE(neet::ReadBrushParamXml(set, &e)) << c.stroke;
        EXPECT_EQ(set.uStrokeColor, c.strokeColor) << c.stroke;
        EXPECT_EQ(set.uStrokeColorSpec, c.spec) << c.stroke;
        EXPECT_EQ(set.uColorJitter.cs, c.jitterCs) << c.stroke;
        EXPECT_EQ(set.uSizeControl.inputs[c.input], 1) << c.stroke;
    }
}

// Covers three parts of a stroke: scatter that does not apply to the way of drawing, the texture
// switch, and a list with two kinds of tip.
TEST(BrushXmlUnified, ScatterTextureAndTips) {
    CBrushParam roller;
    roller.uEnabled = 1;
    roller.uDraw = neet::kDrawRoller;
    roller.scatterEnabled = 1;
    TiXmlElement e("uStroke");
    neet::WriteBrushParamXml(roller, &e);
    // Scatter was enabled in the set, but a set that draws as a roller does not write it, so the
    // switch is off after reading.
    EXPECT_EQ(e.FirstChildElement("uScatter"), nullptr);
    CBrushParam back;
    ASSERT_TRUE(neet::ReadBrushParamXml(back, &e));
    EXPECT_EQ(back.scatterEnabled, 0);

    const TiXmlElement t = Stroke(
        "<uStroke><uTexture uEnabled='false' uFile='paper.png' uBrightness='12.9'/>"
        "<uTips uIndex='shuffle' uOrder='descend' uDrawCount='3'>"
        "<uTip uType='bmp' uFile='a.png' uRotAlong='true'/><uTip uType='circle' uMul='50'/>"
        "</uTips></uStroke>");
    CBrushParam set;
    ASSERT_TRUE(neet::ReadBrushParamXml(set, &t));
    // uEnabled='false' does not keep the texture off: after reading it is enabled, with the file
    // name from the element.
    EXPECT_TRUE(set.GetTextureEnabled());
    EXPECT_EQ(set.textureFile, L"paper.png");
    // Whole-number fields accept a fraction and cut it, so 12.9 becomes 12.
    EXPECT_EQ(set.uBrightness, 12);
    ASSERT_EQ(set.tips.size(), 2u);
    EXPECT_EQ(set.tips[0].uType, neet::kTipBmp);
    EXPECT_EQ(set.tips[0].uFile, L"a.png");
    EXPECT_EQ(set.tips[0].uRotType, neet::kRotAlong);
    EXPECT_EQ(set.tips[1].uType, neet::kTipCircle);
    EXPECT_EQ(set.tips[1].uMul, 50);
    EXPECT_EQ(set.tips[1].uRotType, neet::kRotAlong);  // a circle keeps what it had
    EXPECT_EQ(set.tipOrder, 4);
    EXPECT_EQ(set.tipIndexOrder, 1);
    EXPECT_EQ(set.uDrawCount, 3);
}

// Fills one set with values from many of its parts, including those that are written only under a
// condition, such as the three wc amounts, the scatter fields and the soft edge hardness, and
// expects them back unchanged.
TEST(BrushXmlUnified, RichSetRoundTrips) {
    CBrushInfo b;
    b.SetType(neet::kBrushUnified);
    CBrushParam& s = b.property.params[0];
    s.uEnabled = 1;
    s.uBlend = 5;
    s.uSizeMul = 1.5;
    s.uOpacity = 0.5;
    s.uAA = 1;
    s.uAASoftness = 3;
    s.uStrokeMix = neet::kStrokeMixWc;
    s.uWcMix = 20;
    s.uWcWater = 30;
    s.uWcExt = 40;
    s.scatterEnabled = 1;
    s.uTimes = 4;
    s.uColorOfs.cs = 1;
    s.uColorOfs.hue = 30;
    s.uColorJitter.alpha = 25;
    s.uOfsXPer = 12;
    s.SetTextureEnabled(true);
    s.textureFile = L"t.png";
    s.uBrightness = -20;
    s.uInvertErasing = 1;
    s.tipOrder = 3;
    // Removes the tip a set starts with, so that the single path tip is the whole list and the
    // count of 1 after reading is exact.
    s.tips.clear();
    s.AddTip().uType = neet::kTipPath;
    // The path is compared by its text below, so the set has to keep the original text along with
    // whatever it makes of it.
    s.tips[0].ParsePath("M 0 0 L 1 0 L 1 1 Z");
    s.tips[0].path.uPathRule = 1;
    s.tips[0].uRotDeg = 45;
    s.tips[0].uColor = 2;
    // The alpha byte is 0xFF, as a colour written in the file has only six digits and is opaque
    // when it is read.
    s.tips[0].uColorSpec = 0xFF010203u;
    s.tips[0].colorJitter.hue = 7;
    s.tips[0].uSoftEdge = 1;
    s.tips[0].uSoftEdgeHardness = 0.25;
    bool ok = false;
    const CBrushInfo r = RoundTrip(b, &ok);
    ASSERT_TRUE(ok);
    const CBrushParam& q = r.property.params[0];
    EXPECT_EQ(q.uBlend, 5);
    EXPECT_DOUBLE_EQ(q.uSizeMul, 1.5);
    EXPECT_DOUBLE_EQ(q.uOpacity, 0.5);
    EXPECT_EQ(q.uAA, 1);
    EXPECT_EQ(q.uAASoftness, 3);
    EXPECT_EQ(q.uStrokeMix, neet::kStrokeMixWc);
    EXPECT_EQ(q.uWcMix, 20);
    EXPECT_EQ(q.uWcWater, 30);
    EXPECT_EQ(q.uWcExt, 40);
    EXPECT_EQ(q.scatterEnabled, 1);
    EXPECT_DOUBLE_EQ(q.uTimes, 4);
    EXPECT_EQ(q.uColorOfs.cs, 1);
    EXPECT_EQ(q.uColorOfs.hue, 30);
    EXPECT_EQ(q.uColorJitter.alpha, 25);
    EXPECT_DOUBLE_EQ(q.uOfsXPer, 12);
    EXPECT_EQ(q.textureFile, L"t.png");
    EXPECT_EQ(q.uBrightness, -20);
    EXPECT_EQ(q.uInvertErasing, 1);
    EXPECT_EQ(q.tipOrder, 3);
    ASSERT_EQ(q.tips.size(), 1u);
    EXPECT_EQ(q.tips[0].uType, neet::kTipPath);
    EXPECT_EQ(q.tips[0].path.uPath, "M 0 0 L 1 0 L 1 1 Z");
    EXPECT_EQ(q.tips[0].path.uPathRule, 1);
    EXPECT_DOUBLE_EQ(q.tips[0].uRotDeg, 45);
    EXPECT_EQ(q.tips[0].uColorSpec, 0xFF010203u);
    EXPECT_EQ(q.tips[0].colorJitter.hue, 7);
    EXPECT_DOUBLE_EQ(q.tips[0].uSoftEdgeHardness, 0.25);
}

// Tips and curve points beyond their limits are dropped and the reading still succeeds, unlike a
// brush list with too many entries, which is refused as a whole.
TEST(BrushXmlLimits, TipsAndCurvePointsStopAtTheirLimits) {
    std::string tips = "<uTips>";
    for (int i = 0; i < 500; ++i) tips += "<uTip uType='circle'/>";
    tips += "</uTips>";
    std::string points;
    // Five thousand equal points. The expected count also shows that points at the same place are
    // not merged.
    for (int i = 0; i < 5000; ++i) points += "0.5 0.5 ";
    const TiXmlElement e = Stroke("<uStroke><uSizeControl><uInput uPoints='" + points +
                                  "'/></uSizeControl>" + tips + "</uStroke>");
    CBrushParam set;
    ASSERT_TRUE(neet::ReadBrushParamXml(set, &e));
    EXPECT_EQ(set.tips.size(), size_t(neet::kMaxBrushXmlTips));
    // The input in this text has no uType, so its curve is the one of input 0.
    EXPECT_EQ(set.uSizeControl.curves[0].ControlPoints().size(),
              size_t(neet::kMaxBrushCurvePoints));
}

// Inside a read, the keys of elements with many attributes come from an index of their names:
// every key, present or not, reads as TinyXML finds it, on large and small elements, nested
// scopes included; once the scopes end, an element freed and another built in its place is read
// afresh.
TEST(BrushXml, IndexedAttributeLookupsMatchTinyXml) {
    const char* const names[] = {"name",  "type", "blend", "group", "r",  "curR", "minR",
                                 "alpha", "pp",   "aa",    "x1",    "x2", "x3",   "x4"};
    // The counts give small and large elements, the last one using all 14 names. Keys beyond the
    // count are looked up as well and must read as missing.
    for (size_t count : {size_t(3), size_t(7), size_t(8), std::size(names)}) {
        SCOPED_TRACE(count);
        TiXmlElement big("Brush");
        // Values at even places contain a blank, so the index must return the whole text: the
        // first is "v0 text" and the second "v1".
        for (size_t i = 0; i < count; ++i)
            big.SetAttribute(names[i], "v" + std::to_string(i) + (i % 2 ? "" : " text"));
        TiXmlElement empty("Empty");
        const neet::CBrushAttrScope outer;
        {
            // Scopes may be nested, as when a function that opens one is called from another. The
            // lookup after the inner scope has ended must still be right for the outer one.
            const neet::CBrushAttrScope inner;
            for (const char* key : names) {
                EXPECT_EQ(neet::BrushAttr(&big, key), neet::GetAttributeString(&big, key)) << key;
                EXPECT_EQ(neet::BrushAttr(&empty, key), "") << key;
            }
            // The start of a name and the empty name must not match the attribute "name"; the
            // comparison has to cover the whole key.
            EXPECT_EQ(neet::BrushAttr(&big, "nam"), "");
            EXPECT_EQ(neet::BrushAttr(&big, ""), "");
        }
        EXPECT_EQ(neet::BrushAttr(&big, "name"), "v0 text");
    }
    // A new element in a new scope is never answered from the old one's index.
    for (int round = 0; round < 2; ++round) {
        // The second element may well get the address of the one just freed, so an index kept by
        // address would answer with the old value 0 in place of 1. The scope is declared after the
        // element and thus ends before the element is destroyed.
        auto element = std::make_unique<TiXmlElement>("Brush");
        for (const char* key : names) element->SetAttribute(key, std::to_string(round));
        const neet::CBrushAttrScope scope;
        EXPECT_EQ(neet::BrushAttr(element.get(), "alpha"), std::to_string(round));
    }
}

}  // namespace brush_xml_test
