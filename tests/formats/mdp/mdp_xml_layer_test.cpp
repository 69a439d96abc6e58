// Layer elements of the XML part: every stored property and the mask come back as saved, the
// kinds without a stored form are named instead of lost, and damaged or absurd elements load
// what they can and report the rest.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml.h"
#include "image/pixel/blend.h"
#include "image/tiles/tile_image.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace mdp_xml_layer_test {

using mdptest::CTempDir;

// Everything the file stores of a layer besides its pixels.
void ExpectSameLayer(const CMangaLayer& a, const CMangaLayer& b, const std::string& what) {
    const CMangaLayerProp& p = a.GetProp();
    const CMangaLayerProp& q = b.GetProp();
    EXPECT_EQ(p.kind, q.kind) << what;
    EXPECT_EQ(p.name, q.name) << what;
    EXPECT_EQ(p.mode, q.mode) << what;
    EXPECT_EQ(p.alpha, q.alpha) << what;
    EXPECT_EQ(p.id, q.id) << what;
    EXPECT_EQ(p.parentId, q.parentId) << what;
    EXPECT_EQ(p.visible, q.visible) << what;
    EXPECT_EQ(p.ofsx, q.ofsx) << what;
    EXPECT_EQ(p.ofsy, q.ofsy) << what;
    EXPECT_EQ(p.protectAlpha, q.protectAlpha) << what;
    EXPECT_EQ(p.locked, q.locked) << what;
    EXPECT_EQ(p.clipping, q.clipping) << what;
    EXPECT_EQ(p.masking, q.masking) << what;
    EXPECT_EQ(p.maskingType, q.maskingType) << what;
    EXPECT_EQ(p.draft, q.draft) << what;
    EXPECT_EQ(p.frameNum, q.frameNum) << what;
    EXPECT_EQ(p.uiColor, q.uiColor) << what;
    // From here on, values that belong to one mode or kind are compared only where the first layer
    // has that mode or kind. A difference elsewhere goes unnoticed.
    if (p.mode == kBlendAdd) {
        EXPECT_EQ(p.lumi, q.lumi) << what;
    }
    if (p.kind == kLayerFolder) {
        EXPECT_EQ(p.folderOpen, q.folderOpen) << what;
    }
    if (p.kind == kLayer1bpp || p.kind == kLayer8bpp) {
        EXPECT_EQ(p.color, q.color) << what;
    }
    if (p.kind == kLayer8bpp) {
        EXPECT_EQ(p.halftoneType, q.halftoneType) << what;
        EXPECT_EQ(p.halftoneLine, q.halftoneLine) << what;
        EXPECT_EQ(p.halftoneDensityType, q.halftoneDensityType) << what;
        // The density value is compared only under density type 1, so a case that wants it checked
        // has to set that type as well.
        if (p.halftoneDensityType == 1) {
            EXPECT_EQ(p.halftoneDensityValue, q.halftoneDensityValue) << what;
        }
    }
    EXPECT_EQ(a.GetWidth(), b.GetWidth()) << what;
    EXPECT_EQ(a.GetHeight(), b.GetHeight()) << what;
    const CMangaLayerEffect& e = a.GetEffect();
    const CMangaLayerEffect& f = b.GetEffect();
    EXPECT_EQ(e.type, f.type) << what;
    if (e.IsWatercolor()) {
        EXPECT_EQ(e.edgeWidth, f.edgeWidth) << what;
        EXPECT_EQ(e.edgeAlpha, f.edgeAlpha) << what;
        EXPECT_EQ(e.ignoreBorder, f.ignoreBorder) << what;
    }
    // Only the presence of a mask is compared; its attributes and pixels have their own test.
    // ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_EQ(a.HasMask(), b.HasMask()) << what;
}

// Works for any image type with width, height and a GetPixel whose results can be compared.
// Differences are counted rather than reported one by one, so a wrong image gives one failure line
// and not thousands.
template <class Img>
void ExpectSamePixels(const Img& a, const Img& b, const std::string& what) {
    // The sizes have to agree before the loop, which runs over the first image's size and reads
    // the second at the same places.
    ASSERT_EQ(a.width, b.width) << what;
    ASSERT_EQ(a.height, b.height) << what;
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << what;
}

// One layer set up by a case, saved beside a plain layer and loaded back.
struct TLayerCase {
    std::string what;
    int32_t kind;
    // Runs on the new layer before the document is saved.
    std::function<void(CMangaLayer&)> setUp;
};

class MdpXmlLayerRoundTrip : public ::testing::Test {
protected:
    // Googletest builds a new fixture object for each test, so tests do not share a folder. Cases
    // inside one test do, and overwrite each other's file.
    CTempDir dir;

    // The loaded copy of the case's layer, which sits at index 1.
    void Check(const TLayerCase& c) {
        // A new document already has one 32-bit layer at index 0, so the layer added below lands
        // at index 1.
        auto source = mdptest::NewDocument(300, 200);
        ASSERT_TRUE(source);
        CMangaLayer* layer = nullptr;
        switch (c.kind) {
            case kLayer1bpp:
                layer = source->Add1bppLayer(nullptr, false, false);
                break;
            case kLayer8bpp:
                layer = source->Add8bppLayer(0, nullptr, false, false);
                break;
            case kLayer16bpp:
                layer = source->Add16bppLayer(0, nullptr, false, false);
                break;
            case kLayer64bpp:
                layer = source->Add64bppLayer(nullptr, false, false);
                break;
            case kLayerFolder:
                layer = source->AddFolder(nullptr, false, false);
                break;
            // A kind without a branch of its own gets a plain 32-bit layer. A new kind in the case
            // table needs a branch here, or it is tested as 32-bit.
            default:
                layer = source->AddLayer(nullptr, false, false);
                break;
        }
        // A failed ASSERT returns from Check only, so the loop in the test continues with the next
        // case.
        ASSERT_TRUE(layer) << c.what;
        c.setUp(*layer);
        const std::wstring path = dir.File(L"case.mdp");
        CMangaEngine loaded;
        MDPLoadOptions options;
        ASSERT_TRUE(mdptest::RoundTrip(*source, path, loaded, options)) << c.what;
        EXPECT_TRUE(options.failedLayers.empty()) << c.what;
        ASSERT_EQ(loaded.GetLayers()->GetCount(), 2) << c.what;
        ExpectSameLayer(*source->GetLayer(1), *loaded.GetLayer(1), c.what);
        // The untouched neighbour is compared too, which shows when a property of one element ends
        // up on the other layer.
        ExpectSameLayer(*source->GetLayer(0), *loaded.GetLayer(0), c.what + " (other layer)");
    }
};

// Sends each case through Check, which saves and reloads a fresh document, so no setting carries
// over from one case to the next.
TEST_F(MdpXmlLayerRoundTrip, EveryStoredPropertyComesBack) {
    // The first name mixes characters that XML must escape with one outside the 16-bit range,
    // which takes a surrogate pair where wchar_t has 16 bits. The tile grid is 128 pixels: 128 and
    // -256 are multiples of it, -37 and 129 are not.
    const std::vector<TLayerCase> cases = {
        {"non-ASCII name", kLayer32bpp,
         [](CMangaLayer& l) { l.SetName(L"\u7dda\u753b \u00e9t\u00e9 \U0001F58C <&\">"); }},
        {"empty name", kLayer32bpp, [](CMangaLayer& l) { l.SetName(L""); }},
        {"hidden, opacity 0", kLayer32bpp,
         [](CMangaLayer& l) {
             // Zero is a real value for both. If the reader took it for a missing attribute, the
             // layer would come back visible or with another opacity.
             l.SetVisible(0);
             l.SetAlpha(0);
         }},
        {"offset on the tile grid", kLayer32bpp, [](CMangaLayer& l) { l.SetOffset(128, -256); }},
        {"offset off the tile grid", kLayer32bpp, [](CMangaLayer& l) { l.SetOffset(-37, 129); }},
        {"flags", kLayer32bpp,
         [](CMangaLayer& l) {
             l.SetProtectAlpha(1);
             l.SetLocked(1);
             l.SetClipping(1);
             l.SetDraft(1);
             l.SetFrameNumber(7);
         }},
        {"stencil masking", kLayer8bpp,
         [](CMangaLayer& l) {
             l.SetMasking(1);
             l.SetMaskingType(1);
         }},
        {"add without luminous", kLayer32bpp,
         [](CMangaLayer& l) {
             // This case and the next store 0 and 1, so a flag that always came back as its
             // default would fail one of them.
             l.SetBlendMode(kBlendAdd);
             l.SetLumi(0);
         }},
        {"add luminous", kLayer32bpp,
         [](CMangaLayer& l) {
             l.SetBlendMode(kBlendAdd);
             l.SetLumi(1);
         }},
        {"label colour", kLayer32bpp, [](CMangaLayer& l) { l.SetUiColor(0xFF12AB34u); }},
        {"edge effect", kLayer32bpp,
         [](CMangaLayer& l) {
             // The effect is changed in place through the returned reference. Type 1 is the one
             // written as wcEdge, type 2 in the next case is wcEdge2.
             l.GetEffect().type = 1;
             l.GetEffect().SetEdgeWidth(7);
             l.GetEffect().SetEdgeAlpha(100);
             l.GetEffect().SetIgnore(true);
         }},
        {"stronger edge effect on 64 bits", kLayer64bpp,
         [](CMangaLayer& l) {
             l.GetEffect().type = 2;
             // 10 is the largest width the reader lets through; EdgeEffectAttributes shows 40
             // coming back as 10. Alpha 0 again has to survive as a value.
             l.GetEffect().SetEdgeWidth(10);
             l.GetEffect().SetEdgeAlpha(0);
         }},
        {"1-bit colour", kLayer1bpp, [](CMangaLayer& l) { l.SetColor(0xFF3366CCu); }},
        {"halftone circle, fixed density", kLayer8bpp,
         [](CMangaLayer& l) {
             // The top byte is 80 here, so a reader that forced the colour to opaque would be
             // noticed.
             l.SetColor(0x80102030u);
             l.SetHalftone(1, 85, true);
             // The density fields are changed in a copy of the whole property record, which
             // SetProp then writes back. Type 1 is also what makes ExpectSameLayer compare the 42.
             CMangaLayerProp p = l.GetProp();
             p.halftoneDensityType = 1;
             p.halftoneDensityValue = 42;
             l.SetProp(p);
         }},
        {"halftone x lines", kLayer8bpp, [](CMangaLayer& l) { l.SetHalftone(2, 5, true); }},
        {"halftone y lines", kLayer8bpp, [](CMangaLayer& l) { l.SetHalftone(3, 200, true); }},
        {"closed folder", kLayerFolder, [](CMangaLayer& l) { l.SetFolderOpen(0); }},
        {"normal folder", kLayerFolder, [](CMangaLayer& l) { l.SetBlendMode(kBlendNormal); }},
        {"16-bit layer", kLayer16bpp, [](CMangaLayer& l) { l.SetName(L"sixteen"); }},
    };
    for (const TLayerCase& c : cases) Check(c);
}

// Walks the whole range of modes, so a mode added inside the range is covered without a change
// here.
TEST_F(MdpXmlLayerRoundTrip, AllBlendModes) {
    for (int mode = kLayerModeFirst; mode <= kLayerModeLast; ++mode) {
        // Mode 0 is tried on a folder, all others on a 32-bit layer.
        const bool folder = mode == 0;
        // ASSERT inside the lambda leaves only the lambda. If the mode is refused, the failure is
        // recorded and Check still saves the layer.
        Check({"mode " + BlendModeName(mode), folder ? kLayerFolder : kLayer32bpp,
               [mode](CMangaLayer& l) { ASSERT_TRUE(l.SetBlendMode(mode)); }});
    }
}

TEST_F(MdpXmlLayerRoundTrip, MaskAttributesAndPixels) {
    struct TMaskCase {
        std::string what;
        // The offset belongs to the mask and is independent of the layer's own offset, which stays
        // untouched in this test.
        int ofsx, ofsy;
        bool link, enabled;
    };
    const TMaskCase cases[] = {
        {"defaults", 0, 0, true, true},
        {"unlinked and disabled", 0, 0, false, false},
        {"offset on the grid", -128, 256, true, true},
        {"offset off the grid", 13, -7, false, true},
    };
    for (const TMaskCase& c : cases) {
        auto source = mdptest::NewDocument(300, 200);
        CMangaLayer* layer = source->GetLayer(0);
        // The mask is larger than the 300 x 200 document, three by two tiles of 128, so its own
        // size has to be stored and not taken from the document.
        CMangaLayerMask* mask = layer->AddMask(384, 256, 0);
        ASSERT_TRUE(mask);
        // 40000 does not fit in 8 bits, so a mask stored with less depth would differ.
        mask->image.FillRect(10, 20, 150, 90, 40000);
        // The very last pixel of the mask, outside the document's area. It is lost if the mask is
        // cropped or its last tile is dropped.
        mask->image.SetPixel(383, 255, 65535);
        mask->SetOffset(c.ofsx, c.ofsy);
        mask->SetEnabled(c.enabled);
        layer->SetMaskLink(c.link ? 1 : 0);
        // The layer gets pixels of its own, so that a mix-up between the image and the mask would
        // show.
        layer->GetImage32().FillRect(0, 0, 70, 50, 0xFF112233u);

        CMangaEngine loaded;
        MDPLoadOptions options;
        ASSERT_TRUE(mdptest::RoundTrip(*source, dir.File(L"mask.mdp"), loaded, options));
        EXPECT_TRUE(options.failedLayers.empty()) << c.what;
        const CMangaLayer* back = loaded.GetLayer(0);
        // In the test body a failed ASSERT ends the whole test with its remaining cases, unlike
        // one inside Check. The accesses to the mask below depend on it.
        ASSERT_TRUE(back && back->HasMask()) << c.what;
        const CMangaLayerMask* m = back->GetMask();
        EXPECT_EQ(m->GetOffsetX(), c.ofsx) << c.what;
        EXPECT_EQ(m->GetOffsetY(), c.ofsy) << c.what;
        EXPECT_EQ(m->IsEnabled(), c.enabled) << c.what;
        // The link is kept as a number, so it is reduced to a bool before the comparison.
        EXPECT_EQ(back->GetMaskLink() != 0, c.link) << c.what;
        ExpectSamePixels(mask->image, m->image, c.what + " mask");
        ExpectSamePixels(layer->GetImage32(), back->GetImage32(), c.what + " pixels");
    }
}

// Saves a plain layer, a folder and a layer inside that folder, then compares the list position by
// position, which covers order, ids and parent ids together.
TEST_F(MdpXmlLayerRoundTrip, FolderTreeAndActiveLayer) {
    auto source = mdptest::NewDocument(200, 200);
    CMangaLayer* folder = source->AddFolder(nullptr, false, false);
    ASSERT_TRUE(folder);
    CMangaLayer* inner = source->Add8bppLayer(0, nullptr, true, false);
    ASSERT_TRUE(inner);
    inner->GetImage8().FillRect(5, 5, 30, 30, 200);
    // Checks the starting point: without a real parent the test would pass on a flat list and
    // prove nothing about trees.
    ASSERT_EQ(inner->GetParentId(), folder->GetId());
    // Looked up by id because a layer added inside a folder need not sit at the end of the list.
    const int innerIndex = source->GetLayerIndexById(inner->GetId());
    source->SetActiveLayer(innerIndex);
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*source, dir.File(L"tree.mdp"), loaded, options));
    ASSERT_EQ(loaded.GetLayers()->GetCount(), source->GetLayers()->GetCount());
    for (int i = 0; i < source->GetLayers()->GetCount(); ++i) {
        ExpectSameLayer(*source->GetLayer(i), *loaded.GetLayer(i), "layer " + std::to_string(i));
        // A fast save after opening copies every layer as stored.
        EXPECT_FALSE(loaded.GetLayer(i)->NeedsSave()) << i;
    }
    EXPECT_EQ(loaded.GetLayers()->GetCurrent(), innerIndex);
    ExpectSamePixels(inner->GetImage8(), loaded.GetLayer(innerIndex)->GetImage8(), "inner");
    // One timing per layer element: the first layer, the folder and the inner layer.
    EXPECT_EQ(options.timings.size(), 3u);
}

TEST_F(MdpXmlLayerRoundTrip, SixteenBitLayerKeepsItsPixelsUnderItsOwnType) {
    auto source = mdptest::NewDocument(300, 200);
    CMangaLayer* layer = source->Add16bppLayer(0, nullptr, false, false);
    ASSERT_TRUE(layer);
    // The rectangle covers x from 100 to 249 and y from 20 to 189, crossing tile borders at 128
    // both ways.
    layer->GetImage16().FillRect(100, 20, 150, 170, 54321);
    // The last pixel, with a value that vanishes if only the upper 8 bits are kept.
    layer->GetImage16().SetPixel(299, 199, 7);
    const std::wstring path = dir.File(L"sixteen.mdp");
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*source, path, loaded, options));
    EXPECT_TRUE(options.failedLayers.empty());
    ASSERT_EQ(loaded.GetLayers()->GetCount(), 2);
    ASSERT_EQ(loaded.GetLayer(1)->GetKind(), kLayer16bpp);
    ExpectSamePixels(layer->GetImage16(), loaded.GetLayer(1)->GetImage16(), "16-bit");
    // Looks at the file text as well, since the loaded kind alone does not show under which type
    // name the layer was written.
    EXPECT_NE(mdptest::XmlPartOf(path).find("type=\"16bpp\""), std::string::npos);
}

TEST_F(MdpXmlLayerRoundTrip, AdjustmentLayerIsStoredUnderItsOwnType) {
    auto source = mdptest::NewDocument(100, 100);
    // Check has no branch for this kind, so the round trip is spelled out here and only kind, name
    // and opacity are compared.
    CMangaLayer* adjust = source->AddAdjustLayer(nullptr, false, false);
    ASSERT_TRUE(adjust);
    adjust->SetName(L"levels");
    adjust->SetAlpha(99);
    const std::wstring path = dir.File(L"adjust.mdp");
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*source, path, loaded, options));
    ASSERT_EQ(loaded.GetLayers()->GetCount(), 2);
    EXPECT_EQ(loaded.GetLayer(1)->GetKind(), kLayerAdjust);
    EXPECT_EQ(loaded.GetLayer(1)->GetName(), L"levels");
    EXPECT_EQ(loaded.GetLayer(1)->GetAlpha(), 99);
    EXPECT_NE(mdptest::XmlPartOf(path).find("type=\"adjust\""), std::string::npos);
}

// The exact attribute list of a plain layer: nothing but what its state asks for.
TEST(MdpXmlLayer, PlainLayerWritesOnlyTheAttributesItNeeds) {
    CTempDir dir;
    for (const bool hidden : {true, false}) {
        auto doc = mdptest::NewDocument(64, 64);
        CMangaLayer* layer = doc->GetLayer(0);
        // Visibility is the only difference between the two rounds, so a change in the attribute
        // list comes from it.
        layer->SetVisible(hidden ? 0 : 1);
        const std::wstring path = dir.File(L"plain.mdp");
        MDPSaveOptions save;
        ASSERT_TRUE(SaveMDP(*doc, path, save));
        TiXmlDocument xml;
        xml.Parse(mdptest::XmlPartOf(path).c_str());
        // The element belongs to the parsed document and can be used only while xml lives, that
        // is, within this round.
        const TiXmlElement* e =
            xml.FirstChildElement("Zaduda")->FirstChildElement("Layers")->FirstChildElement(
                "Layer");
        ASSERT_TRUE(e);
        std::vector<std::string> names;
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
            names.push_back(a->Name());
        // Both vectors are compared in order, so moving an attribute in the writer fails this test
        // just as adding one does.
        std::vector<std::string> expected = {"name",  "width", "height",  "mode",
                                             "alpha", "id",    "parentId"};
        // The attribute is written for hidden layers only and stands between parentId and binType.
        if (hidden) expected.push_back("visible");
        for (const char* n : {"binType", "bin", "type"}) expected.push_back(n);
        EXPECT_EQ(names, expected) << (hidden ? "hidden" : "visible");
        // The chunk name is built from the layer's position in the list, here 0.
        EXPECT_STREQ(e->Attribute("bin"), "layer0img");
        EXPECT_STREQ(e->Attribute("type"), "32bpp");
    }
}

// --- Elements written by hand ------------------------------------------------------------------

class MdpXmlLayerRead : public ::testing::Test {
protected:
    CTempDir dir;
    // Shared by all loads in one test. Tests that load in a loop rely on each load replacing the
    // layers of the one before.
    CMangaEngine doc;
    MDPLoadOptions options;

    // Loads a 256 x 256 document of the given layer elements with no binary part.
    bool Load(const std::string& layers, MDPLoadOptions base = MDPLoadOptions::ForOpening()) {
        const std::wstring path = dir.File(L"hand.mdp");
        if (!mdptest::WriteMdp(path, mdptest::DocumentXml(256, 256, layers), std::string()))
            return false;
        // The options go into the member because LoadMDP writes its report there, and the tests
        // read it after the call.
        options = base;
        return LoadMDP(doc, path, options, nullptr);
    }
};

// Covers an empty width, a height of 0 and a width that is no number. All three count as having no
// size.
TEST_F(MdpXmlLayerRead, EmptyOrZeroSizeSkipsTheElementWithoutReport) {
    ASSERT_TRUE(
        Load("<Layer name=\"a\" width=\"\" height=\"10\" type=\"32bpp\"/>"
             "<Layer name=\"b\" width=\"10\" height=\"0\" type=\"32bpp\"/>"
             "<Layer name=\"c\" width=\"x1\" height=\"10\" type=\"32bpp\"/>",
             MDPLoadOptions()));
    // Not even a timing is left, so these elements are dropped earlier than one of unknown type,
    // which is timed.
    EXPECT_TRUE(options.failedLayers.empty());
    EXPECT_TRUE(options.timings.empty());
    // The document is never left without a layer.
    ASSERT_EQ(doc.GetLayers()->GetCount(), 1);
    // None of the three elements produced this layer; it is the 32-bit one put in to keep the list
    // from being empty.
    EXPECT_EQ(doc.GetLayer(0)->GetKind(), kLayer32bpp);
}

// Tries both sides of the size limit, plus a negative size and one too large for an int.
TEST_F(MdpXmlLayerRead, AbsurdSizesAreReportedNotAllocated) {
    const std::string big = std::to_string(kMdpMaxLayerSide + 1);
    // Exactly at the limit and therefore accepted. The element using it has 1 bit per pixel and a
    // height of 1, which keeps the image small.
    const std::string edge = std::to_string(kMdpMaxLayerSide);
    ASSERT_TRUE(
        Load("<Layer name=\"neg\" width=\"-5\" height=\"10\" type=\"32bpp\"/>"
             "<Layer name=\"huge\" width=\"" +
                 big +
                 "\" height=\"10\" type=\"64bpp\"/>"
                 "<Layer name=\"max\" width=\"" +
                 edge +
                 "\" height=\"1\" type=\"1bpp\"/>"
                 "<Layer name=\"overflow\" width=\"99999999999\" height=\"1\" "
                 "type=\"8bpp\"/>",
             MDPLoadOptions()));
    // An integer beyond the int range is no number: the element is skipped like an empty one.
    EXPECT_EQ(options.failedLayers, (std::vector<std::wstring>{L"neg", L"huge"}));
    // The loaded layer is the one at the limit. The negative width was reported because -5 is a
    // readable number, whereas 99999999999 exceeds 2147483647 and passes silently.
    ASSERT_EQ(doc.GetLayers()->GetCount(), 1);
    EXPECT_EQ(doc.GetLayer(0)->GetName(), L"max");
    EXPECT_EQ(doc.GetLayer(0)->GetWidth(), kMdpMaxLayerSide);
}

TEST_F(MdpXmlLayerRead, UnknownTypeCreatesNoLayerButIsTimed) {
    ASSERT_TRUE(
        Load("<Layer name=\"u\" width=\"10\" height=\"10\" type=\"128bpp\"/>"
             "<Layer name=\"v\" width=\"10\" height=\"10\"/>",
             MDPLoadOptions()));
    // A type that is missing is handled like one that is unknown: each element leaves a timing but
    // no layer.
    EXPECT_EQ(options.timings.size(), 2u);
    ASSERT_EQ(doc.GetLayers()->GetCount(), 1);
    // The single layer is the substitute every document gets, not one of the two elements.
    EXPECT_NE(doc.GetLayer(0)->GetName(), L"u");
}

TEST_F(MdpXmlLayerRead, LayersOfEveryStoredKindLoadWhole) {
    ASSERT_TRUE(
        Load("<Layer name=\"vec\" width=\"256\" height=\"256\" type=\"vector\" "
             "vectorCount=\"3\" aa=\"off\"/>"
             "<Layer name=\"txt\" width=\"40\" height=\"20\" type=\"text\"/>"
             "<Layer name=\"pen\" width=\"256\" height=\"256\" type=\"pen\"><Pen/></Layer>"
             "<Layer name=\"plain\" width=\"256\" height=\"256\" type=\"folder\"/>",
             MDPLoadOptions()));
    // Vector, text and pen layers are stored now: one without shapes loads whole, its counter
    // kept, a text layer without pixels is drawn from its text, a pen layer without strokes is
    // empty.
    EXPECT_TRUE(options.failedLayers.empty());
    ASSERT_EQ(doc.GetLayers()->GetCount(), 4);
    EXPECT_EQ(doc.GetLayer(0)->GetKind(), kLayerVector);
    // The aa value "off" becomes mode 2, the same number AntiAliasModeFromName gives.
    EXPECT_EQ(doc.GetLayer(0)->GetAntiAlias(), 2);
    EXPECT_EQ(doc.GetLayer(0)->GetVectorList().GetCount(), 0);
    // vectorCount restores the id counter and says nothing about how many shapes exist: here it is
    // 3 with an empty list.
    EXPECT_EQ(doc.GetLayer(0)->GetVectorList().GetIdCounter(), 3);
    EXPECT_EQ(doc.GetLayer(1)->GetKind(), kLayerText);
    EXPECT_EQ(doc.GetLayer(2)->GetKind(), kLayerPen);
    EXPECT_EQ(doc.GetLayer(3)->GetName(), L"plain");
}

// The first layer exists so that parentId 5 could be resolved. The missing parent of the second is
// then due to the bad alpha and not to an unknown id.
TEST_F(MdpXmlLayerRead, BadAlphaStopsThePropertiesAfterIt) {
    ASSERT_TRUE(
        Load("<Layer name=\"first\" width=\"10\" height=\"10\" type=\"32bpp\" id=\"5\"/>"
             "<Layer name=\"bad\" width=\"10\" height=\"10\" mode=\"mul\" "
             "alpha=\"NaN\" ofsx=\"3\" locked=\"true\" id=\"77\" parentId=\"5\" "
             "type=\"32bpp\"/>",
             MDPLoadOptions()));
    ASSERT_EQ(doc.GetLayers()->GetCount(), 2);
    const CMangaLayer* bad = doc.GetLayer(1);
    EXPECT_EQ(bad->GetName(), L"bad");
    // Offset and blend mode are kept although ofsx stands after alpha in the text. What counts is
    // the order in which the reader asks for attributes, not their order in the element.
    EXPECT_EQ(bad->GetOffsetX(), 3);
    EXPECT_EQ(bad->GetBlendMode(), kBlendMul);
    // The unreadable opacity leaves the layer fully opaque, and the values below stay at their
    // defaults as well.
    EXPECT_EQ(bad->GetAlpha(), 255);
    EXPECT_EQ(bad->GetLocked(), 0);
    // The id the layer gets instead is left open; only the value from the file must not appear.
    EXPECT_NE(bad->GetId(), 77);
    EXPECT_EQ(bad->GetParentId(), -1);
}

// Puts each text into the numeric and colour attributes of one element and its mask at once. Only
// the survival of the layer is checked, not the value each attribute ends up with.
TEST_F(MdpXmlLayerRead, NumbersThatAreNotNumbersNeverCrash) {
    // Among them are 1e400, beyond the range of a double, and -2147483649, one below the smallest
    // 32-bit int. The others are words, an empty text, a leading space, hexadecimal and a
    // non-ASCII letter.
    const char* texts[] = {
        "NaN",         "nan",     "inf", "-inf", "1e400", "", " 5", "0x10", "99999999999999999999",
        "-2147483649", "\xc3\xa9"};
    for (const char* t : texts) {
        const std::string v = t;
        // The layer's own width and height stay readable, because otherwise the element would be
        // skipped before the other attributes are reached.
        const std::string layer =
            "<Layer name=\"n\" width=\"20\" height=\"20\" type=\"8bpp\" alpha=\"" + v +
            "\" ofsx=\"" + v + "\" ofsy=\"" + v + "\" frameNum=\"" + v + "\" maskingType=\"" + v +
            "\" halftoneType=\"circle\" halftoneLine=\"" + v + "\" id=\"" + v + "\" parentId=\"" +
            v + "\" color=\"" + v + "\" uiColor=\"" + v + "\" effect=\"wcEdge\" wcEdgePx=\"" + v +
            "\"><LayerMask width=\"" + v + "\" height=\"" + v + "\" ofsx=\"" + v + "\" binType=\"" +
            v + "\"/></Layer>";
        ASSERT_TRUE(Load(layer)) << v;
        EXPECT_EQ(doc.GetLayers()->GetCount(), 1) << v;
    }
}

TEST_F(MdpXmlLayerRead, HalftoneLineFallbacks) {
    ASSERT_TRUE(
        Load("<Layer name=\"a\" width=\"10\" height=\"10\" type=\"8bpp\" "
             "halftoneType=\"circle\" halftoneLine=\"many\"/>"
             "<Layer name=\"b\" width=\"10\" height=\"10\" type=\"8bpp\" "
             "halftoneType=\"circle\"/>"
             "<Layer name=\"c\" width=\"10\" height=\"10\" type=\"8bpp\" "
             "halftoneType=\"circle\" halftoneDensityType=\"step\" "
             "halftoneDensityValue=\"x\"/>",
             MDPLoadOptions()));
    ASSERT_EQ(doc.GetLayers()->GetCount(), 3);
    // An unreadable line count gives 60, while a missing one gives 5 on the next line. The two
    // fallbacks differ, so they must not be merged.
    EXPECT_EQ(doc.GetLayer(0)->GetHalftoneLine(), 60);
    EXPECT_EQ(doc.GetLayer(1)->GetHalftoneLine(), 5);
    // The word "step" selects type 1 even though the value beside it is unreadable and falls back
    // to 10.
    EXPECT_EQ(doc.GetLayer(2)->GetProp().halftoneDensityType, 1);
    EXPECT_EQ(doc.GetLayer(2)->GetProp().halftoneDensityValue, 10);
}

TEST_F(MdpXmlLayerRead, LabelColourForms) {
    struct TCase {
        std::string text;
        uint32_t expected;
    };
    // Seven characters lose the first, whatever it is, so X12AB34 reads like #12AB34. Six are
    // taken as the digits themselves, which is why #12AB3 fails on its # sign. A bad digit or
    // another length gives opaque black.
    const TCase cases[] = {{"#12AB34", 0xFF12AB34u}, {"12ab34", 0xFF12AB34u},
                           {"#12AB3", 0xFF000000u},  {"#12AB3G", 0xFF000000u},
                           {"X12AB34", 0xFF12AB34u}, {"#12AB345", 0xFF000000u}};
    for (const TCase& c : cases) {
        ASSERT_TRUE(Load("<Layer name=\"a\" width=\"10\" height=\"10\" type=\"32bpp\" uiColor=\"" +
                             c.text + "\"/>",
                         MDPLoadOptions()));
        EXPECT_EQ(doc.GetLayer(0)->GetUiColor(), c.expected) << c.text;
    }
}

TEST_F(MdpXmlLayerRead, EdgeEffectAttributes) {
    ASSERT_TRUE(
        Load("<Layer name=\"a\" width=\"10\" height=\"10\" type=\"32bpp\" effect=\"wcEdge2\" "
             "wcEdgePx=\"40\" wcEdgeAlpha=\"12\" wcEdgeIgnore=\"yes\"/>"
             "<Layer name=\"b\" width=\"10\" height=\"10\" type=\"8bpp\" effect=\"wcEdge\"/>"
             "<Layer name=\"c\" width=\"10\" height=\"10\" type=\"64bpp\" effect=\"wcEdge\" "
             "wcEdgePx=\"-3\" wcEdgeAlpha=\"bad\" wcEdgeIgnore=\"true\"/>",
             MDPLoadOptions()));
    ASSERT_EQ(doc.GetLayers()->GetCount(), 3);
    const CMangaLayerEffect& a = doc.GetLayer(0)->GetEffect();
    EXPECT_EQ(a.type, 2);
    // 40 is cut to the upper limit of 10, and -3 in the third layer is raised to the lower limit
    // of 1.
    EXPECT_EQ(a.edgeWidth, 10);
    EXPECT_EQ(a.edgeAlpha, 12);
    // The text "yes" does not count as true.
    EXPECT_FALSE(a.ignoreBorder);
    // Read for the colour depths only.
    EXPECT_EQ(doc.GetLayer(1)->GetEffect().type, 0);
    // A bad number ends the effect's attributes where it stands.
    const CMangaLayerEffect& c = doc.GetLayer(2)->GetEffect();
    EXPECT_EQ(c.type, 1);
    EXPECT_EQ(c.edgeWidth, 1);
    // The alpha falls back to 255, and the "true" behind it is no longer read.
    EXPECT_EQ(c.edgeAlpha, 255);
    EXPECT_FALSE(c.ignoreBorder);
}

// --- Pixel selection and reports with a real binary part ----------------------------------------

class MdpXmlLayerFile : public ::testing::Test {
protected:
    CTempDir dir;
    // Set by SetUp; each test loads this file or builds a changed one from its two parts.
    std::wstring path;

    // Three 32-bit layers (the middle one hidden), each with pixels, the top one with a mask.
    void SetUp() override {
        // The layers keep the names the document gives them, Layer1 to Layer3, and the lists of
        // failed layers below rely on that.
        auto doc = mdptest::NewDocument(200, 150);
        doc->GetLayer(0)->GetImage32().FillRect(0, 0, 50, 50, 0xFF0000FFu);
        CMangaLayer* hidden = doc->AddLayer(nullptr, false, false);
        hidden->GetImage32().FillRect(10, 10, 50, 50, 0xFF00FF00u);
        hidden->SetVisible(0);
        CMangaLayer* top = doc->AddLayer(nullptr, false, false);
        top->GetImage32().FillRect(20, 20, 50, 50, 0xFFFF0000u);
        // The only mask in the file, on the layer at index 2, which is why its chunk is called
        // layer2mask.
        CMangaLayerMask* mask = top->AddMask(200, 150, 0);
        mask->image.FillRect(0, 0, 30, 30, 65535);
        path = dir.File(L"three.mdp");
        MDPSaveOptions save;
        // A fatal failure here makes googletest skip the test body, so no test runs on a missing
        // file.
        ASSERT_TRUE(SaveMDP(*doc, path, save));
    }

    // The point (30, 30) lies in all three rectangles, which start at 0, 10 and 20 and are 50 wide
    // and high. A layer counts as empty only if it has no tile bounds and that pixel is zero.
    static bool HasPixels(const CMangaLayer* l) {
        return l->GetImage32().GetTileBounds().w > 0 || l->GetImage32().GetPixel(30, 30) != 0;
    }
};

TEST_F(MdpXmlLayerFile, VisibleOnlyLeavesHiddenLayersEmptyWithoutReport) {
    CMangaEngine doc;
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    options.visibleOnly = 1;
    ASSERT_TRUE(LoadMDP(doc, path, options, nullptr));
    ASSERT_EQ(doc.GetLayers()->GetCount(), 3);
    // Pixels left out on request are no failure, so the hidden layer is not named.
    EXPECT_TRUE(options.failedLayers.empty());
    EXPECT_TRUE(HasPixels(doc.GetLayer(0)));
    EXPECT_FALSE(HasPixels(doc.GetLayer(1)));
    // The hidden layer is still created with its stored size; only its pixels are missing.
    EXPECT_EQ(doc.GetLayer(1)->GetWidth(), 200);
    EXPECT_TRUE(HasPixels(doc.GetLayer(2)));
}

TEST_F(MdpXmlLayerFile, OnlyLayerReadsOneElementsPixels) {
    CMangaEngine doc;
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    // The index of the element in the file, counted from 0. The other layers are created without
    // pixels and without a report.
    options.onlyLayer = 2;
    ASSERT_TRUE(LoadMDP(doc, path, options, nullptr));
    EXPECT_FALSE(HasPixels(doc.GetLayer(0)));
    EXPECT_FALSE(HasPixels(doc.GetLayer(1)));
    EXPECT_TRUE(HasPixels(doc.GetLayer(2)));
    EXPECT_TRUE(options.failedLayers.empty());
}

TEST_F(MdpXmlLayerFile, WithoutReadingPixelsNothingIsReportedAndLayersLookStored) {
    CMangaEngine doc;
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    options.readPixels = 0;
    ASSERT_TRUE(LoadMDP(doc, path, options, nullptr));
    EXPECT_TRUE(options.failedLayers.empty());
    // Leaving the pixels unread must not mark the layers as changed.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(doc.GetLayer(i)->NeedsSave()) << i;
}

// The chunks the elements name, taken away or damaged one at a time: the layer is named and the
// rest of the file loads.
TEST_F(MdpXmlLayerFile, MissingOrDamagedChunksAreNamed) {
    // The file is taken apart and only the XML is edited. The binary part stays as saved, so each
    // failure comes from the reference and not from the data.
    const std::string xml = mdptest::XmlPartOf(path);
    const std::string binary = mdptest::BinaryPartOf(path);
    struct TCase {
        std::string what;
        std::string from, to;
        std::vector<std::wstring> failed;
    };
    // The first two cases point to chunks that are not in the file. The third names the thumb
    // chunk, which cannot be read as a mask. A mask that fails names its layer even though the
    // layer's own pixels load.
    const TCase cases[] = {
        {"pixel chunk renamed", "bin=\"layer0img\"", "bin=\"layer9img\"", {L"Layer1"}},
        {"mask chunk renamed", "bin=\"layer2mask\"", "bin=\"layer9mask\"", {L"Layer3"}},
        {"mask chunk of the wrong depth", "bin=\"layer2mask\"", "bin=\"thumb\"", {L"Layer3"}},
    };
    for (const TCase& c : cases) {
        std::string edited = xml;
        const size_t at = edited.find(c.from);
        // Without this check a change in the writer's output would leave the text unedited.
        ASSERT_NE(at, std::string::npos) << c.what;
        // The new text may differ in length, since WriteMdp computes the header sizes anew.
        edited.replace(at, c.from.size(), c.to);
        const std::wstring file = dir.File(L"edited.mdp");
        ASSERT_TRUE(mdptest::WriteMdp(file, edited, binary));
        CMangaEngine doc;
        MDPLoadOptions options;
        ASSERT_TRUE(mdptest::LoadForOpening(doc, file, options)) << c.what;
        EXPECT_EQ(options.failedLayers, c.failed) << c.what;
        // A layer that is named as failed still keeps its place in the list.
        EXPECT_EQ(doc.GetLayers()->GetCount(), 3) << c.what;
    }
}

TEST_F(MdpXmlLayerFile, UnusableBinaryPartNamesEveryPixelLayer) {
    const std::wstring file = dir.File(L"long.mdp");
    // One byte more than the header declares is enough to make the whole binary part unusable,
    // although the chunks themselves are intact.
    ASSERT_TRUE(mdptest::WriteMdp(file, mdptest::XmlPartOf(path), mdptest::BinaryPartOf(path), 1));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, file, options));
    // The hidden layer is named as well, because opening reads the pixels of hidden layers too.
    EXPECT_EQ(options.failedLayers, (std::vector<std::wstring>{L"Layer1", L"Layer2", L"Layer3"}));
    EXPECT_EQ(doc.GetLayers()->GetCount(), 3);
    // The properties come from the XML part and are unaffected.
    EXPECT_EQ(doc.GetLayer(1)->GetVisible(), 0);
}

TEST_F(MdpXmlLayerFile, EmptyRowStreamIsNoFailure) {
    // A stored chunk of no bytes read as a row stream: an empty image, not damage.
    std::string xml = mdptest::XmlPartOf(path);
    std::string binary = mdptest::BinaryPartOf(path);
    TPackHeader header;
    std::memcpy(header.name, "empty", 5);
    // The chunk size includes the header itself, so this value means a chunk without data.
    header.chunkSize = kPackHeaderSize;
    // Appended at the end, which leaves the chunks already there at their positions.
    binary.append(reinterpret_cast<const char*>(&header), sizeof(header));
    // Both attributes are replaced together: the tile form, 2, becomes the row form, 1, and the
    // name points to the new chunk.
    const std::string from = "binType=\"2\" bin=\"layer0img\"";
    const size_t at = xml.find(from);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, from.size(), "binType=\"1\" bin=\"empty\"");
    const std::wstring file = dir.File(L"rows.mdp");
    ASSERT_TRUE(mdptest::WriteMdp(file, xml, binary));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, file, options));
    EXPECT_TRUE(options.failedLayers.empty());
    EXPECT_FALSE(HasPixels(doc.GetLayer(0)));
}

// Materials beside a mask: an unknown type is passed over, a frame is read; the layer keeps its
// pixels and mask and nothing is reported.
TEST_F(MdpXmlLayerFile, MaterialsBesideAMaskAreRead) {
    std::string xml = mdptest::XmlPartOf(path);
    const std::string from = "<LayerMask";
    const size_t at = xml.find(from);
    ASSERT_NE(at, std::string::npos);
    // The only mask belongs to the top layer, so the materials inserted before it become children
    // of that layer's element.
    xml.insert(at,
               "<Material type=\"tone\" bin=\"layer2overlay0\"/><Material type=\"frameRect\"/>");
    const std::wstring file = dir.File(L"material.mdp");
    ASSERT_TRUE(mdptest::WriteMdp(file, xml, mdptest::BinaryPartOf(path)));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, file, options));
    EXPECT_TRUE(options.failedLayers.empty());
    // One entry for the two elements: the frame, which loads even without further attributes. The
    // tone is left out.
    EXPECT_EQ(doc.GetLayer(2)->GetOverlay().GetCount(), 1);
    EXPECT_TRUE(HasPixels(doc.GetLayer(2)));
    EXPECT_TRUE(doc.GetLayer(2)->HasMask());
}

// Appends a file to a document that already has a layer, where the ids of the file could collide
// with those in use.
TEST_F(MdpXmlLayerFile, ImportMovesIdsPastTheDocument) {
    // Contents lie below their folder in the list.
    const std::string layers =
        "<Layer name=\"M\" width=\"64\" height=\"64\" type=\"32bpp\" id=\"4\" parentId=\"3\"/>"
        "<Layer name=\"F\" width=\"64\" height=\"64\" type=\"folder\" id=\"3\" parentId=\"-1\"/>";
    const std::wstring file = dir.File(L"import.mdp");
    ASSERT_TRUE(mdptest::WriteMdp(file, mdptest::DocumentXml(1000, 1000, layers), std::string()));
    auto doc = mdptest::NewDocument(300, 300);
    // The highest id in use. The imported ids are moved by 11, one more than this, so 4 becomes 15
    // and 3 becomes 14.
    doc->GetLayer(0)->SetId(10);
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    options.append = 1;
    // The file has no binary part, so no pixels are asked for.
    options.readPixels = 0;
    ASSERT_TRUE(LoadMDP(*doc, file, options, nullptr));
    // The document keeps its own size; the 1000 x 1000 of the file is ignored.
    EXPECT_EQ(doc->GetWidth(), 300);
    EXPECT_EQ(doc->GetHeight(), 300);
    EXPECT_EQ(options.noCreateTime, 1);
    ASSERT_EQ(doc->GetLayers()->GetCount(), 3);
    EXPECT_EQ(doc->GetLayer(0)->GetId(), 10);
    EXPECT_EQ(doc->GetLayer(1)->GetId(), 15);
    // The parent id moves by the same 11 as the ids, from 3 to 14, which keeps the layer in its
    // folder.
    EXPECT_EQ(doc->GetLayer(1)->GetParentId(), 14);
    EXPECT_EQ(doc->GetLayer(2)->GetId(), 14);
    // -1 means no parent and must not be moved, or it would turn into 10 and point to the existing
    // layer.
    EXPECT_EQ(doc->GetLayer(2)->GetParentId(), -1);
    EXPECT_EQ(doc->GetLayers()->GetCurrent(), 2);
    // Imported layers count as changed, unlike layers of an opened file.
    EXPECT_TRUE(doc->GetLayer(2)->NeedsSave());
}

TEST(MdpXmlNames, TypeNamesCoverEveryKind) {
    for (int32_t kind = kLayerKindFirst; kind <= kLayerKindLast; ++kind) {
        const std::string name = MdpLayerTypeName(kind);
        EXPECT_FALSE(name.empty()) << kind;
        // Converting there and back also proves that no two kinds share a name.
        EXPECT_EQ(MdpLayerKindFromTypeName(name), kind) << name;
    }
    // 0 is the answer for a name that fits no kind. Names are compared with upper and lower case
    // kept apart.
    EXPECT_EQ(MdpLayerKindFromTypeName(""), 0);
    EXPECT_EQ(MdpLayerKindFromTypeName("32BPP"), 0);
    EXPECT_STREQ(AntiAliasModeName(1), "on");
    EXPECT_STREQ(AntiAliasModeName(2), "off");
    // A number other than those of on and off gives "each", and an unknown name gives mode 0.
    EXPECT_STREQ(AntiAliasModeName(7), "each");
    EXPECT_EQ(AntiAliasModeFromName("on"), 1);
    EXPECT_EQ(AntiAliasModeFromName("off"), 2);
    EXPECT_EQ(AntiAliasModeFromName("On"), 0);
    // The position is written in plain decimal without padding.
    EXPECT_EQ(MdpLayerImageChunk(12), "layer12img");
    EXPECT_EQ(MdpLayerMaskChunk(0), "layer0mask");
}

}  // namespace mdp_xml_layer_test
}  // namespace neet

namespace neet {
namespace mdp_xml_layer_test {

// Seeded damage to the XML part of a small file with every stored kind: each load succeeds or
// fails, never crashes, and never leaves a document without a layer.
TEST(MdpXmlDamage, FlippedBytesInTheXmlPartNeverCrash) {
    CTempDir dir;
    // Slightly larger than one tile of 128 both ways, so each full-size image spans four tiles
    // with a small file.
    auto doc = mdptest::NewDocument(160, 130);
    doc->GetLayer(0)->GetImage32().FillRect(0, 0, 100, 100, 0xFF102030u);
    CMangaLayer* folder = doc->AddFolder(nullptr, false, false);
    CMangaLayer* eight = doc->Add8bppLayer(0, nullptr, true, false);
    eight->SetHalftone(1, 40, true);
    eight->GetImage8().FillRect(3, 3, 50, 50, 128);
    eight->AddMask(160, 130, 0)->image.FillRect(0, 0, 20, 20, 999);
    doc->Add1bppLayer(nullptr, false, false)->SetOffset(-130, 7);
    doc->Add64bppLayer(nullptr, false, false)->GetEffect().type = 1;
    // Entries outside the layer list, so that the damage can also hit their part of the XML.
    doc->snaps.push_back(CMangaSnap());
    doc->guides.push_back(CMangaGuide());
    doc->comicGuide.defined = true;
    ASSERT_TRUE(folder);
    const std::wstring path = dir.File(L"good.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, path, save));
    const std::string xml = mdptest::XmlPartOf(path);
    const std::string binary = mdptest::BinaryPartOf(path);
    ASSERT_FALSE(xml.empty());

    // A fixed seed gives the same damage in every run, so a failing round can be repeated by its
    // number.
    uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat quickly, the very lowest simply alternating,
        // so they are dropped before the remainders are taken.
        return seed >> 8;
    };
    // Characters that shift the limits of tags, quotes and numbers, plus a zero byte, which ends a
    // C string early, and FF, which never occurs in UTF-8.
    const char replacements[] = {'0', '9', '-', '"', '<', '>', '/', 'x', '\0', '\xff', ' ', 'e'};
    const std::wstring damaged = dir.File(L"damaged.mdp");
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        // Each round starts from the intact text, so damage does not pile up; a round has 1 to 4
        // edits.
        std::string edited = xml;
        const int edits = 1 + int(next() % 4);
        for (int k = 0; k < edits; ++k) {
            const size_t at = next() % edited.size();
            // Either one bit is flipped or the byte is replaced. Neither changes the length, so
            // the binary part stays where it was.
            if (next() % 2)
                edited[at] = char(edited[at] ^ (1 << (next() % 8)));
            else
                edited[at] = replacements[next() % sizeof(replacements)];
        }
        ASSERT_TRUE(mdptest::WriteMdp(damaged, edited, binary));
        CMangaEngine target;
        MDPLoadOptions options;
        // A refused file is a valid outcome. Only documents that did load are held to the limits.
        if (mdptest::LoadForOpening(target, damaged, options)) {
            ++loaded;
            EXPECT_GE(target.GetLayers()->GetCount(), 1) << round;
            EXPECT_GE(target.GetWidth(), kMdpMinSide) << round;
            EXPECT_LE(target.GetWidth(), kMdpMaxSide) << round;
        }
    }
    // If every round were refused, the checks above would never have run.
    EXPECT_GT(loaded, 0);
}

}  // namespace mdp_xml_layer_test
}  // namespace neet

namespace neet {
namespace mdp_xml_layer_test {

TEST(MdpXmlLayerLimits, LayersPastTheListCapacityAreNamed) {
    CTempDir dir;
    std::string layers;
    // Two more than the list holds, so the report has to continue after the first layer that finds
    // no room. Folders need no pixels, which keeps the file small.
    const int count = kDocumentMaxLayers + 2;
    for (int i = 0; i < count; ++i)
        layers += "<Layer name=\"f" + std::to_string(i) + "\" width=\"16\" height=\"16\" id=\"" +
                  std::to_string(i) + "\" type=\"folder\"/>";
    const std::wstring path = dir.File(L"many.mdp");
    ASSERT_TRUE(mdptest::WriteMdp(path, mdptest::DocumentXml(16, 16, layers), std::string()));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, path, options));
    EXPECT_EQ(doc.GetLayers()->GetCount(), kDocumentMaxLayers);
    // The names count from 0, so the first one without room carries the capacity itself as its
    // number.
    EXPECT_EQ(options.failedLayers,
              (std::vector<std::wstring>{L"f" + std::to_wstring(kDocumentMaxLayers),
                                         L"f" + std::to_wstring(kDocumentMaxLayers + 1)}));
    EXPECT_EQ(doc.GetLayer(kDocumentMaxLayers - 1)->GetName(),
              L"f" + std::to_wstring(kDocumentMaxLayers - 1));
}

TEST(MdpXmlLayerLimits, UpdateByIdRestoresPixelsOfTheSameKindOnly) {
    CTempDir dir;
    auto doc = mdptest::NewDocument(200, 100);
    CMangaLayer* base = doc->GetLayer(0);
    base->GetImage32().FillRect(0, 0, 60, 60, 0xFF445566u);
    const std::wstring path = dir.File(L"update.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, path, save));
    // A copy of the pixels as saved, needed because the file is loaded back into the same
    // document, whose layer is painted over next.
    CImageTile<CImage32, 128> saved;
    ASSERT_TRUE(saved.CopyFrom(base->GetImage32()));
    // Overpaints the whole layer, so that restored pixels can only have come from the file.
    base->GetImage32().FillRect(0, 0, 200, 100, 0xFF000000u);
    base->SetName(L"renamed");

    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    options.updateById = 1;
    ASSERT_TRUE(LoadMDP(*doc, path, options, nullptr));
    EXPECT_TRUE(options.failedLayers.empty());
    // The element fills the layer that has its id and adds none. Its name is restored along with
    // the pixels.
    EXPECT_EQ(doc->GetLayers()->GetCount(), 1);
    EXPECT_EQ(doc->GetLayer(0)->GetName(), L"Layer1");
    ExpectSamePixels(saved, doc->GetLayer(0)->GetImage32(), "updated");

    // The same id on a layer of another kind: the element has nothing to fill and is skipped.
    ASSERT_TRUE(doc->ConvertTo8bpp(doc->GetLayer(0), false, nullptr));
    // Fresh options, so the timings checked below belong to the second load alone.
    options = MDPLoadOptions::ForOpening();
    options.updateById = 1;
    ASSERT_TRUE(LoadMDP(*doc, path, options, nullptr));
    EXPECT_EQ(doc->GetLayer(0)->GetKind(), kLayer8bpp);
    // No timing is left either, so the element was passed over before any work on it.
    EXPECT_TRUE(options.timings.empty());
}

}  // namespace mdp_xml_layer_test
}  // namespace neet
