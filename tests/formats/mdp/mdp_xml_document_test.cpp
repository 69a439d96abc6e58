// The document element of the XML part: rulers, guides, comic guide, animation, times,
// revision and colour profiles come back as saved; sizes a document cannot have, unparsable
// parts and hand-written oddities end in a clear failure or a defined default.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <tinyxml.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "engine/anime/anime.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_write_fault.h"
#include "formats/mdp/mdp_xml.h"
#include "image/plain/image.h"
#include "image/plain/resample.h"
#include "tests/formats/mdp/mdp_test_util.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace mdp_xml_document_test {

using mdptest::CTempDir;

// Takes over the profile handle and closes it, so a caller must not use it afterwards. The first
// cmsSaveProfileToMem, given no buffer, just reports the size; the second fills the bytes. A null
// profile or a failed save gives an empty vector.
std::vector<uint8_t> SaveProfile(cmsHPROFILE profile) {
    std::vector<uint8_t> bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    if (profile) cmsCloseProfile(profile);
    return bytes;
}

std::vector<uint8_t> SrgbProfileBytes() {
    return SaveProfile(cmsCreate_sRGBProfile());
}

// LittleCMS builds this link from a colour space and an ink limit alone, so CMYK profile bytes are
// at hand without a profile file.
std::vector<uint8_t> CmykProfileBytes() {
    return SaveProfile(cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 280.0));
}

// Sets just the fields that belong to the type and leaves the rest at their defaults. The round
// trip compares rad, x, y, the flags and the points for every kind, so a value that lands in
// another kind's field shows. The default branch serves type 4.
CMangaSnap MakeSnap(int type, const std::wstring& name) {
    CMangaSnap s;
    s.type = type;
    s.name = name;
    switch (type) {
        case 0:
            s.rad = 0.785398;
            break;
        case 1:
        case 2:
            s.x = -40 + type;
            s.y = 1234567;
            break;
        case 3:
            s.ellipse = true;
            s.close = false;
            // The points are compared exactly after loading, and 1e-3 has no exact binary form, so
            // the saved text must carry enough digits to bring back the same double.
            s.points = {{1.5, 2.25}, {-3.0, 400.125}, {1e-3, 77.0}};
            break;
        default:
            // The points are (0, 0), (10.5, -2), (21, -4) and (31.5, -6): four distinct ones, so a
            // lost or swapped point is noticed.
            for (int i = 0; i < 4; ++i) s.vanish[i] = CMangaSnap::TPoint(10.5 * i, -2.0 * i);
            s.vanishCount = 4;
            break;
    }
    return s;
}

class MdpXmlDocument : public ::testing::Test {
protected:
    CTempDir dir;
};

TEST_F(MdpXmlDocument, DocumentAttributesRoundTrip) {
    auto doc = mdptest::NewDocument(640, 480);
    doc->SetDpi(350);
    doc->checkerBG = false;
    doc->checkerDark = true;
    doc->bgColor = 0xFF102030u;
    doc->SetCreateTime(int64_t(5000000000));  // past 2038: needs more than 32 bits
    for (int type = 0; type <= 4; ++type)
        doc->snaps.push_back(MakeSnap(type, L"ruler \u5b9a\u898f " + std::to_wstring(type)));
    CMangaGuide g1;
    g1.direction = 1;
    g1.position = 123.5;
    g1.color = 0xFF102A3Bu;
    CMangaGuide g2;
    g2.position = -0.25;
    doc->guides = {g1, g2};
    doc->comicGuide.defined = true;
    doc->comicGuide.visible = true;
    doc->comicGuide.dpi = 350;
    doc->comicGuide.spread = true;
    doc->comicGuide.bleed = 0.5;
    doc->comicGuide.spineWidth = 1.25;
    doc->comicGuide.outerWidth = 18.2;
    doc->comicGuide.outerHeight = 25.7;
    doc->comicGuide.innerWidth = 600;
    doc->comicGuide.innerHeight = 7.5;
    // Width and height of the same frame get different units, so reading one attribute for the
    // other fails the test.
    doc->comicGuide.outerWidthUnit = 1;
    doc->comicGuide.outerHeightUnit = 2;
    doc->comicGuide.innerWidthUnit = 0;
    doc->comicGuide.innerHeightUnit = 2;
    CMangaAnime* anime = doc->GetAnime();
    anime->enabled = true;
    anime->showNextPrev = false;
    anime->loop = true;
    anime->baseLayer = true;
    anime->SetFps(12);
    const std::vector<uint8_t> rgb = SrgbProfileBytes();
    const std::vector<uint8_t> cmyk = CmykProfileBytes();
    ASSERT_FALSE(rgb.empty());
    ASSERT_FALSE(cmyk.empty());
    CMangaICCProfiles* icc = doc->GetICCProfiles();
    ASSERT_TRUE(icc->LoadRgbProfile(rgb.data(), int64_t(rgb.size())));
    ASSERT_TRUE(icc->LoadCmykProfile(cmyk.data(), int64_t(cmyk.size())));
    icc->enabled = true;
    icc->cmykView = true;
    icc->blackPoint = false;
    icc->intent = kIccIntentAbsolute;

    const std::wstring path = dir.File(L"doc.mdp");
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*doc, path, loaded, options));
    EXPECT_TRUE(options.failedLayers.empty());
    EXPECT_EQ(loaded.GetWidth(), 640);
    EXPECT_EQ(loaded.GetHeight(), 480);
    EXPECT_EQ(loaded.GetDpi(), 350);
    EXPECT_FALSE(loaded.checkerBG);
    EXPECT_TRUE(loaded.checkerDark);
    EXPECT_EQ(loaded.bgColor & 0xFFFFFFu, 0x102030u);
    EXPECT_EQ(loaded.GetCreateTime(), int64_t(5000000000));
    EXPECT_EQ(options.createTime, int64_t(5000000000));
    EXPECT_EQ(options.noCreateTime, 0);
    // Read from doc after the trip, so a raise made by the save is counted on both sides.
    EXPECT_EQ(loaded.GetRevision(), doc->GetRevision());

    ASSERT_EQ(loaded.snaps.size(), doc->snaps.size());
    for (size_t i = 0; i < doc->snaps.size(); ++i) {
        const CMangaSnap& a = doc->snaps[i];
        const CMangaSnap& b = loaded.snaps[i];
        EXPECT_EQ(a.type, b.type) << i;
        EXPECT_EQ(a.name, b.name) << i;
        // The angle alone is allowed a small error; the other fields have to match exactly.
        EXPECT_NEAR(a.rad, b.rad, 1e-6) << i;
        EXPECT_EQ(a.x, b.x) << i;
        EXPECT_EQ(a.y, b.y) << i;
        EXPECT_EQ(a.ellipse, b.ellipse) << i;
        EXPECT_EQ(a.close, b.close) << i;
        EXPECT_EQ(a.points, b.points) << i;
        if (a.type == 4) {
            EXPECT_EQ(b.vanishCount, 4);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(a.vanish[k], b.vanish[k]) << k;
        }
    }
    ASSERT_EQ(loaded.guides.size(), 2u);
    EXPECT_EQ(loaded.guides[0].direction, 1);
    EXPECT_EQ(loaded.guides[0].position, 123.5);
    EXPECT_EQ(loaded.guides[0].color, 0xFF102A3Bu);
    EXPECT_EQ(loaded.guides[1].position, -0.25);
    EXPECT_EQ(loaded.guides[1].color, CMangaGuide().color);

    const CMangaComicGuide& c = loaded.comicGuide;
    EXPECT_TRUE(c.defined);
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.dpi, 350);
    EXPECT_TRUE(c.spread);
    EXPECT_EQ(c.bleed, 0.5);
    EXPECT_EQ(c.spineWidth, 1.25);
    EXPECT_EQ(c.outerWidth, 18.2);
    EXPECT_EQ(c.outerHeight, 25.7);
    EXPECT_EQ(c.innerWidth, 600);
    EXPECT_EQ(c.innerHeight, 7.5);
    EXPECT_EQ(c.outerWidthUnit, 1);
    EXPECT_EQ(c.outerHeightUnit, 2);
    EXPECT_EQ(c.innerWidthUnit, 0);
    EXPECT_EQ(c.innerHeightUnit, 2);

    const CMangaAnime* a = loaded.GetAnime();
    EXPECT_TRUE(a->enabled);
    EXPECT_FALSE(a->showNextPrev);
    EXPECT_TRUE(a->loop);
    EXPECT_TRUE(a->baseLayer);
    EXPECT_EQ(a->fps, 12);

    const CMangaICCProfiles* back = loaded.GetICCProfiles();
    EXPECT_EQ(back->GetRgbData(), rgb);
    EXPECT_EQ(back->GetCmykData(), cmyk);
    EXPECT_TRUE(back->enabled);
    EXPECT_TRUE(back->cmykView);
    EXPECT_FALSE(back->blackPoint);
    EXPECT_EQ(back->intent, kIccIntentAbsolute);
}

TEST_F(MdpXmlDocument, RulersOfEachKindAlone) {
    // Each kind alone, so that a mix-up between kinds cannot hide behind list order.
    for (int type = 0; type <= 4; ++type) {
        auto doc = mdptest::NewDocument(100, 100);
        doc->snaps = {MakeSnap(type, L"r")};
        CMangaEngine loaded;
        MDPLoadOptions options;
        ASSERT_TRUE(mdptest::RoundTrip(*doc, dir.File(L"snap.mdp"), loaded, options));
        ASSERT_EQ(loaded.snaps.size(), 1u) << type;
        EXPECT_EQ(loaded.snaps[0].type, type);
    }
}

// The first save of a document with creation time 0 stamps it with the present time; the second
// keeps that stamp and raises the revision by one. The stamps are checked both in the document and
// in the written XML.
TEST_F(MdpXmlDocument, WritingStampsTimesAndRevision) {
    auto doc = mdptest::NewDocument(1000, 500);
    ASSERT_EQ(doc->GetCreateTime(), 0);
    // Taken before the save: together with the time read afterwards it brackets the stamp, so a
    // slow run cannot fail the test.
    const int64_t before = int64_t(std::time(nullptr));
    const std::wstring path = dir.File(L"times.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, path, save));
    const int64_t created = doc->GetCreateTime();
    EXPECT_GE(created, before);
    EXPECT_LE(created, int64_t(std::time(nullptr)));
    const uint64_t rev1 = doc->GetRevision();
    TiXmlDocument first;
    // The first XML has to be parsed now, because the second save goes to the same path and
    // replaces it.
    first.Parse(mdptest::XmlPartOf(path).c_str());
    ASSERT_TRUE(SaveMDP(*doc, path, save));
    EXPECT_EQ(doc->GetCreateTime(), created);
    EXPECT_EQ(doc->GetRevision(), rev1 + 1);
    TiXmlDocument second;
    second.Parse(mdptest::XmlPartOf(path).c_str());
    const TiXmlElement* r1 = first.FirstChildElement("Zaduda");
    const TiXmlElement* r2 = second.FirstChildElement("Zaduda");
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(std::stoll(r2->FirstChildElement("UpdateTime")->Attribute("rev")),
              std::stoll(r1->FirstChildElement("UpdateTime")->Attribute("rev")) + 1);
    EXPECT_EQ(std::stoll(r1->FirstChildElement("CreateTime")->Attribute("time")), created);
    const TiXmlElement* thumb = r1->FirstChildElement("Thumb");
    EXPECT_STREQ(thumb->Attribute("width"), "256");
    EXPECT_STREQ(thumb->Attribute("height"), "128");
    EXPECT_STREQ(thumb->Attribute("bin"), "thumb");
}

// The longer side is brought to 256 and the shorter follows the ratio: 500 * 256 / 1000 = 128. For
// 1 x 32760 the short side comes to less than one pixel and the expected size is 0, not 1.
TEST(MdpXmlThumb, FitsTheBoxWithTheAspectRatio) {
    struct TCase {
        int w, h, tw, th;
    };
    const TCase cases[] = {{1000, 500, 256, 128}, {500, 1000, 128, 256}, {300, 300, 256, 256},
                           {1, 32760, 0, 256},    {32760, 1, 256, 0},    {255, 256, 255, 256}};
    for (const TCase& c : cases) {
        // No case expects -1, so an output left unwritten is caught.
        int tw = -1, th = -1;
        MdpThumbSize(c.w, c.h, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

// The stored thumbnail as 0xAARRGGBB pixels, read back from the saved file.
bool StoredThumb(const std::wstring& path, CImage32& thumb) {
    // The size comes from the Thumb element, the pixels from the chunk in the binary part, so the
    // two halves of the file have to agree. False on a missing element, an unreadable size or a
    // failed read.
    TiXmlDocument xml;
    xml.Parse(mdptest::XmlPartOf(path).c_str());
    const TiXmlElement* root = xml.FirstChildElement("Zaduda");
    const TiXmlElement* e = root ? root->FirstChildElement("Thumb") : nullptr;
    int w = 0, h = 0;
    if (!e || e->QueryIntAttribute("width", &w) != TIXML_SUCCESS ||
        e->QueryIntAttribute("height", &h) != TIXML_SUCCESS || !thumb.Resize(w, h))
        return false;
    TMDPHeader header;
    CPackReader reader;
    if (!ReadMDPHeader(path, header) || !reader.Open(path)) return false;
    reader.SetDataStart(kMDPHeaderSize + int64_t(header.xmlSize));
    TPackHeader chunk;
    CPackBody body;
    // The size must be exactly four bytes per pixel: the loop below reads body.data by index and
    // relies on this check for its end.
    if (!reader.ReadChunk(kMdpThumbChunk, chunk, body) || body.size != uint32_t(w * h * 4))
        return false;
    // Rows follow one another without padding, four little-endian bytes to a pixel: with w = 256,
    // pixel (3, 2) starts at 4 * (2 * 256 + 3) = 2060.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) thumb.RowPtr(y)[x] = LoadLE32(body.data + 4 * (y * w + x));
    return true;
}

// The compositor's picture of the document at full size, area-averaged to w x h.
bool EngineThumb(CMangaEngine& doc, int w, int h, CImage32& out) {
    // This is the reference for the stored thumbnail, so its options and the area filter have to
    // match those of the save: the test allows no differing pixel.
    CMangaDrawOption option;
    option.SetBackground(doc, 0xFFFFFFFFu);
    option.drawDraft = true;
    CImage32 full;
    // The order counts: the render needs full at the document's size, and the resampling needs a
    // finished render and a sized out.
    return full.Resize(doc.GetWidth(), doc.GetHeight()) &&
           doc.RenderToImage(nullptr, full, option, nullptr) && out.Resize(w, h) &&
           ResampleImage32(out, full, 0, 0, w, h, kResampleArea);
}

// Saves a document with opaque, translucent, draft and hidden layers and compares the stored
// thumbnail with EngineThumb's picture. The expected size comes from MdpThumbSize, which has its
// own test above.
TEST_F(MdpXmlDocument, ThumbnailIsTheEngineRenderOfADocumentNoViewShows) {
    struct TCase {
        const char* name;
        int w, h;
        bool checker;
        uint32_t background;
    };
    const TCase cases[] = {{"wide on paper", 700, 300, false, 0xFFFFEEDDu},
                           {"tall on checker", 130, 515, true, 0xFF000000u},
                           {"smaller than the box", 90, 60, false, 0xFF204060u}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = mdptest::NewDocument(c.w, c.h);
        ASSERT_TRUE(doc);
        doc->checkerBG = c.checker;
        doc->bgColor = c.background;
        doc->GetLayer(0)->GetImage32().FillRect(3, 5, c.w / 2, c.h / 3, 0xFF336699u);
        CMangaLayer* top = doc->AddLayer(nullptr, false, false);
        ASSERT_TRUE(top);
        top->GetImage32().FillRect(c.w / 3, c.h / 4, c.w / 2, c.h / 2, 0x80FF2000u);
        CMangaLayer* draft = doc->AddLayer(nullptr, false, false);
        ASSERT_TRUE(draft);
        draft->GetImage32().FillRect(0, c.h - 9, c.w, 7, 0xFF00C000u);
        draft->SetDraft(1);
        CMangaLayer* hidden = doc->AddLayer(nullptr, false, false);
        ASSERT_TRUE(hidden);
        // Fills the whole document, so a save that drew hidden layers would differ widely from the
        // reference.
        hidden->GetImage32().FillRect(0, 0, c.w, c.h, 0xFF000000u);
        hidden->SetVisible(false);

        const std::wstring path = dir.File(L"thumb.mdp");
        MDPSaveOptions save;
        ASSERT_TRUE(SaveMDP(*doc, path, save));
        CImage32 stored, expected;
        ASSERT_TRUE(StoredThumb(path, stored));
        int tw = 0, th = 0;
        MdpThumbSize(c.w, c.h, tw, th);
        ASSERT_EQ(stored.width, tw);
        ASSERT_EQ(stored.height, th);
        ASSERT_TRUE(EngineThumb(*doc, tw, th, expected));
        // Differences are counted first, so a wrong picture gives one failure with a number
        // instead of one for each pixel.
        int differing = 0;
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                if (stored.RowPtr(y)[x] != expected.RowPtr(y)[x]) ++differing;
        EXPECT_EQ(differing, 0);
        // The picture is not one colour: the layers reached it.
        EXPECT_NE(stored.RowPtr(th / 2)[tw / 2], stored.RowPtr(0)[tw - 1]);
    }
}

TEST_F(MdpXmlDocument, ThinDocumentSavesAndLoads) {
    // The thumbnail of a 1 x 32760 document is 0 pixels wide: the chunk is empty, the save holds.
    auto doc = mdptest::NewDocument(1, kMdpMaxSide);
    ASSERT_TRUE(doc);
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*doc, dir.File(L"thin.mdp"), loaded, options));
    EXPECT_EQ(loaded.GetHeight(), kMdpMaxSide);
}

// --- Hand-written XML parts ----------------------------------------------------------------------

class MdpXmlDocumentRead : public ::testing::Test {
protected:
    CTempDir dir;
    // No XML in these tests asks for 77 x 55, so this size tells an untouched document from a
    // loaded one.
    std::unique_ptr<CMangaEngine> doc = mdptest::NewDocument(77, 55);
    MDPLoadOptions options;

    // Packs the XML with an empty binary part and loads the file into doc. Since doc and options
    // are kept between calls, a second Load in a test starts from what the first left behind.
    // False means a refused load or a file that could not be written.
    bool Load(const std::string& xml) {
        const std::wstring path = dir.File(L"hand.mdp");
        if (!mdptest::WriteMdp(path, xml, std::string())) return false;
        return mdptest::LoadForOpening(*doc, path, options);
    }
    // Holds as long as no earlier Load in the same test has succeeded, for it compares with the
    // size and single layer doc was made with.
    void ExpectUnchanged() {
        EXPECT_EQ(doc->GetWidth(), 77);
        EXPECT_EQ(doc->GetHeight(), 55);
        EXPECT_EQ(doc->GetLayers()->GetCount(), 1);
    }
};

TEST_F(MdpXmlDocumentRead, SizesOutsideTheRangeAreRefusedUnchanged) {
    // Both sides are tried with 0 and with 32761, one past the limit. The others are a negative
    // number, texts that are no plain integer (1e3 too), an empty value, and 2147483648, one more
    // than a 32-bit int can hold.
    const std::string sizes[][2] = {{"0", "10"},     {"10", "0"},  {"32761", "10"},
                                    {"10", "32761"}, {"-1", "10"}, {"NaN", "10"},
                                    {"10", "1e3"},   {"", "10"},   {"2147483648", "1"}};
    for (const auto& s : sizes) {
        ASSERT_FALSE(
            Load("<Zaduda width=\"" + s[0] + "\" height=\"" + s[1] + "\"><Layers/></Zaduda>"))
            << s[0] << "x" << s[1];
        ExpectUnchanged();
    }
    ASSERT_FALSE(Load("<Zaduda height=\"10\"/>"));
    ExpectUnchanged();
}

TEST_F(MdpXmlDocumentRead, SizesOnTheLimitsLoad) {
    ASSERT_TRUE(Load("<Zaduda width=\"32760\" height=\"1\"/>"));
    EXPECT_EQ(doc->GetWidth(), 32760);
    EXPECT_EQ(doc->GetHeight(), 1);
    EXPECT_EQ(doc->GetLayers()->GetCount(), 1);
}

TEST_F(MdpXmlDocumentRead, UnparsableXmlFailsUnchanged) {
    // No text, a root never closed, plain words, a Layers element closed by the wrong tag, and a
    // NUL inside the tag. The length 10 is given for the last one because a string made from the
    // bare literal would stop at the NUL, after 7 characters.
    const std::string texts[] = {"", "<Zaduda width=\"10\" height=\"10\">", "not xml at all",
                                 "<Zaduda width=\"10\" height=\"10\"><Layers></Zaduda>",
                                 std::string("<Zaduda\0/>", 10)};
    for (const std::string& t : texts) {
        EXPECT_FALSE(Load(t)) << t;
        ExpectUnchanged();
    }
}

// An unknown root is no error: the load succeeds but ignores its attributes, so the width stays 77
// instead of becoming 10. ReadMDPInfo differs and refuses such a root, as InfoSummary shows.
TEST_F(MdpXmlDocumentRead, OtherRootLoadsWithOneLayer) {
    ASSERT_TRUE(Load("<Other width=\"10\" height=\"10\"/>"));
    EXPECT_EQ(doc->GetWidth(), 77);
    ASSERT_EQ(doc->GetLayers()->GetCount(), 1);
}

TEST_F(MdpXmlDocumentRead, NoLayersGivesOneEmptyLayer) {
    ASSERT_TRUE(Load("<Zaduda width=\"30\" height=\"20\" dpi=\"-4\"/>"));
    EXPECT_EQ(doc->GetWidth(), 30);
    EXPECT_EQ(doc->GetDpi(), 600);
    ASSERT_EQ(doc->GetLayers()->GetCount(), 1);
    EXPECT_EQ(doc->GetLayer(0)->GetKind(), kLayer32bpp);
    // Set to 1 because the XML has no CreateTime element.
    EXPECT_EQ(options.noCreateTime, 1);
}

TEST_F(MdpXmlDocumentRead, RulerAndGuideLimitsAndDefaults) {
    std::string snaps;
    for (int i = 0; i < 12; ++i)
        snaps += "<Snap name=\"s" + std::to_string(i) + "\" type=\"radial\" x=\"7.9\" y=\"-3.2\"/>";
    const std::string vanish =
        "<Snap type=\"vanish\">" + std::string(6, ' ') +
        "<point x=\"1\" y=\"1\"/><point x=\"2\" y=\"2\"/><point x=\"3\" y=\"3\"/>"
        "<point x=\"4\" y=\"4\"/><point x=\"5\" y=\"5\"/><point x=\"6\" y=\"6\"/></Snap>";
    ASSERT_TRUE(Load("<Zaduda width=\"30\" height=\"20\"><Snaps>" + vanish + snaps +
                     "</Snaps><Guides><Guide dir=\"1\" pos=\"4.5\"/>"
                     "<Guide pos=\"nan\" colorR=\"300.7\" colorG=\"-5\" colorB=\"12.9\"/></Guides>"
                     "</Zaduda>"));
    // The file holds 13 rulers; the list stops at 10 and keeps their order: the vanish ruler at 0,
    // s0 at 1, and so s8 at 9.
    ASSERT_EQ(doc->snaps.size(), 10u);
    EXPECT_EQ(doc->snaps[0].type, 4);
    // Six points are given and the first four kept, so the last one is (4, 4).
    EXPECT_EQ(doc->snaps[0].vanishCount, 4);
    EXPECT_EQ(doc->snaps[0].vanish[3], CMangaSnap::TPoint(4, 4));
    EXPECT_EQ(doc->snaps[1].type, 1);
    // Fractions are cut toward zero: 7.9 becomes 7 and -3.2 becomes -3, where rounding would give
    // 8 and flooring -4.
    EXPECT_EQ(doc->snaps[1].x, 7);
    EXPECT_EQ(doc->snaps[1].y, -3);
    EXPECT_EQ(doc->snaps[9].name, L"s8");
    ASSERT_EQ(doc->guides.size(), 2u);
    EXPECT_EQ(doc->guides[0].direction, 1);
    EXPECT_EQ(doc->guides[0].position, 4.5);
    EXPECT_EQ(doc->guides[0].color, 0xFF00E0E0u);
    EXPECT_EQ(doc->guides[1].position, 0.0);
    // 300.7 is held at 255, -5 at 0, and 12.9 loses its fraction to become 12, or 0x0C; the
    // position "nan" above became 0.
    EXPECT_EQ(doc->guides[1].color, 0xFFFF000Cu);
}

// An unknown type falls back to type 0, and the rad of 2 given with it is dropped. In the second
// ruler 1e999 is beyond the range of a double and ends as 0 rather than infinity.
TEST_F(MdpXmlDocumentRead, UnknownRulerTypeIsParallel) {
    ASSERT_TRUE(
        Load("<Zaduda width=\"30\" height=\"20\"><Snaps><Snap name=\"q\" type=\"spiral\" "
             "rad=\"2\"/><Snap rad=\"1e999\"/></Snaps></Zaduda>"));
    ASSERT_EQ(doc->snaps.size(), 2u);
    EXPECT_EQ(doc->snaps[0].type, 0);
    EXPECT_EQ(doc->snaps[0].rad, 0.0);
    EXPECT_EQ(doc->snaps[1].rad, 0.0);
}

TEST_F(MdpXmlDocumentRead, IntentsAndColourFlags) {
    struct TCase {
        std::string intent;
        int expected;
    };
    const TCase cases[] = {{"perceptual", 0}, {"saturation", 1}, {"relative", 2},
                           {"absolute", 3},   {"Relative", 3},   {"", 3}};
    for (const TCase& c : cases) {
        // The document is reused, so the intent goes back to 3 before each load and cannot carry
        // over from the case before. "Relative" leaves 3 while "relative" gives 2: the names are
        // matched with their case.
        doc->GetICCProfiles()->intent = 3;
        ASSERT_TRUE(Load("<Zaduda width=\"30\" height=\"20\"><ICCProfiles renderingIntent=\"" +
                         c.intent + "\"/></Zaduda>"));
        EXPECT_EQ(doc->GetICCProfiles()->intent, c.expected) << c.intent;
        EXPECT_FALSE(doc->GetICCProfiles()->enabled);
        EXPECT_TRUE(doc->GetICCProfiles()->blackPoint);
    }
}

TEST_F(MdpXmlDocumentRead, AnimationDefaultsAndClamps) {
    struct TCase {
        std::string attrs;
        bool enabled;
        int fps;
    };
    // onionSkin switches the animation on when enabled is absent, but an explicit enabled wins.
    // The rate is held within 1 to 120, so 500 gives 120 and 0 gives 1; a value that is no number
    // gives 24, the same as none.
    const TCase cases[] = {
        {"onionSkin=\"true\"", true, 24}, {"onionSkin=\"true\" enabled=\"false\"", false, 24},
        {"fps=\"500\"", false, 120},      {"fps=\"120\"", false, 120},
        {"fps=\"0\"", false, 1},          {"fps=\"1\"", false, 1},
        {"fps=\"fast\"", false, 24}};
    for (const TCase& c : cases) {
        ASSERT_TRUE(
            Load("<Zaduda width=\"30\" height=\"20\"><Animation " + c.attrs + "/></Zaduda>"));
        EXPECT_EQ(doc->GetAnime()->enabled, c.enabled) << c.attrs;
        EXPECT_EQ(doc->GetAnime()->fps, c.fps) << c.attrs;
        EXPECT_TRUE(doc->GetAnime()->showNextPrev) << c.attrs;
    }
}

TEST_F(MdpXmlDocumentRead, ActiveIndexIsClamped) {
    const std::string layers =
        "<Layer name=\"a\" width=\"30\" height=\"20\" type=\"32bpp\" id=\"1\"/>"
        "<Layer name=\"b\" width=\"30\" height=\"20\" type=\"32bpp\" id=\"2\"/>";
    // Two layers allow the indices 0 and 1: -1 is raised to 0, 9 lowered to 1, and a text that is
    // no number counts as 0.
    const std::string actives[][2] = {{"-1", "0"}, {"1", "1"}, {"9", "1"}, {"x", "0"}};
    for (const auto& a : actives) {
        ASSERT_TRUE(Load("<Zaduda width=\"30\" height=\"20\"><Layers active=\"" + a[0] + "\">" +
                         layers + "</Layers></Zaduda>"));
        EXPECT_EQ(doc->GetLayers()->GetCurrent(), std::stoi(a[1])) << a[0];
    }
}

TEST_F(MdpXmlDocumentRead, TimesAreSixtyFourBit) {
    // -5000000000 lies below the 32-bit range and 8589934592 is 2 to the 33rd, whose low 32 bits
    // are all zero, so a narrowed value would not pass. A negative creation time is taken as it
    // is.
    ASSERT_TRUE(
        Load("<Zaduda width=\"30\" height=\"20\"><CreateTime time=\"-5000000000\"/>"
             "<UpdateTime rev=\"8589934592\"/></Zaduda>"));
    EXPECT_EQ(doc->GetCreateTime(), int64_t(-5000000000));
    EXPECT_EQ(doc->GetRevision(), uint64_t(8589934592));
    EXPECT_EQ(options.noCreateTime, 0);
    // Loaded into the same document: an unreadable time and a negative revision give 0 instead of
    // keeping the values of the first load.
    ASSERT_TRUE(
        Load("<Zaduda width=\"30\" height=\"20\"><CreateTime time=\"soon\"/>"
             "<UpdateTime rev=\"-3\"/></Zaduda>"));
    EXPECT_EQ(doc->GetCreateTime(), 0);
    EXPECT_EQ(doc->GetRevision(), 0u);
}

// The element's presence alone sets defined, while visible stays false. Units read as mm 0, cm 1
// and inch 2, with 0 for a missing one. A missing length takes its default, such as 0.3 for bleed,
// but an infinite one becomes 0.
TEST_F(MdpXmlDocumentRead, ComicGuideDefaults) {
    ASSERT_TRUE(
        Load("<Zaduda width=\"30\" height=\"20\"><ComicGuide outerWidthUnit=\"cm\" "
             "innerWidthUnit=\"inch\" innerHeightUnit=\"mm\" spineWidth=\"inf\"/>"
             "</Zaduda>"));
    const CMangaComicGuide& c = doc->comicGuide;
    EXPECT_TRUE(c.defined);
    EXPECT_FALSE(c.visible);
    EXPECT_EQ(c.dpi, 0);
    EXPECT_EQ(c.bleed, 0.3);
    EXPECT_EQ(c.spineWidth, 0.0);
    EXPECT_EQ(c.outerWidth, 2.0);
    EXPECT_EQ(c.innerHeight, 1.0);
    EXPECT_EQ(c.outerWidthUnit, 1);
    EXPECT_EQ(c.outerHeightUnit, 0);
    EXPECT_EQ(c.innerWidthUnit, 2);
    EXPECT_EQ(c.innerHeightUnit, 0);
}

// The parts of a good file are packed again so that the binary part cannot be used. The load must
// still succeed, without a profile, and name the layer it could not read in failedLayers.
TEST_F(MdpXmlDocument, UnusableBinaryPartLoadsNoProfile) {
    auto doc = mdptest::NewDocument(64, 64);
    const std::vector<uint8_t> rgb = SrgbProfileBytes();
    ASSERT_TRUE(doc->GetICCProfiles()->LoadRgbProfile(rgb.data(), int64_t(rgb.size())));
    const std::wstring path = dir.File(L"icc.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, path, save));
    const std::wstring longer = dir.File(L"longer.mdp");
    ASSERT_TRUE(
        mdptest::WriteMdp(longer, mdptest::XmlPartOf(path), mdptest::BinaryPartOf(path), 1));
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(loaded, longer, options));
    EXPECT_FALSE(loaded.GetICCProfiles()->HasRgbProfile());
    EXPECT_EQ(options.failedLayers, std::vector<std::wstring>{L"Layer1"});
}

TEST_F(MdpXmlDocument, InfoSummary) {
    const std::wstring xml = dir.File(L"info.mdi");
    ASSERT_TRUE(mdptest::WriteWholeFile(
        xml,
        "<Zaduda width=\"300\" height=\"200\" dpi=\"72\"><ComicGuide visible=\"true\" "
        "dpi=\"350\"/><Layers><Layer type=\"vector\"><S type=\"comic\"/><S type=\"line\"/>"
        "<S type=\"comic\"/></Layer><Layer type=\"32bpp\"/></Layers></Zaduda>"));
    MDPInfo info;
    ASSERT_TRUE(ReadMDPInfo(info, xml));
    EXPECT_EQ(info.width, 300);
    EXPECT_EQ(info.height, 200);
    EXPECT_EQ(info.dpi, 72);
    EXPECT_EQ(info.layerCount, 2);
    EXPECT_EQ(info.comicFrameCount, 2);
    EXPECT_TRUE(info.hasComicGuide);
    EXPECT_TRUE(info.comicGuide.visible);
    EXPECT_EQ(info.comicGuide.dpi, 350);

    // Sizes outside 1 to 32760, another root and XML that does not parse are refused. info is
    // reused here, so just the return value is checked.
    for (const char* bad : {"<Zaduda width=\"0\" height=\"200\"/>",
                            "<Zaduda width=\"300\" height=\"32761\"/>", "<Other/>", "<Zaduda"}) {
        ASSERT_TRUE(mdptest::WriteWholeFile(xml, bad));
        EXPECT_FALSE(ReadMDPInfo(info, xml)) << bad;
    }
    EXPECT_FALSE(ReadMDPInfo(info, dir.File(L"missing.mdi")));
}

}  // namespace mdp_xml_document_test
}  // namespace neet

namespace neet {
namespace mdp_xml_document_test {

// The text is tried through ParseMdpXml, a document load and ReadMDPInfo, which have to agree on
// the limit. At 200000 levels a parser that calls itself for each level could run out of stack, so
// the depth must be judged beforehand.
TEST(MdpXmlParse, NestingBeyondTheLimitIsRefusedBeforeParsing) {
    CTempDir dir;
    struct TCase {
        int depth;
        bool parses;
    };
    // The root and its children count; quoted "<" and comments do not.
    const TCase cases[] = {{kMdpMaxXmlDepth - 1, true},
                           {kMdpMaxXmlDepth, true},
                           {kMdpMaxXmlDepth + 1, false},
                           {200000, false}};
    for (const TCase& c : cases) {
        std::string inner;
        // Counting from 1 leaves room for the root: a depth of 3 gives two nested elements inside
        // Zaduda.
        for (int i = 1; i < c.depth; ++i) inner += "<a q=\"<b>\"><!-- <c> -->";
        for (int i = 1; i < c.depth; ++i) inner += "</a>";
        const std::string xml = "<Zaduda width=\"10\" height=\"10\">" + inner + "</Zaduda>";
        TiXmlDocument parsed;
        EXPECT_EQ(ParseMdpXml(parsed, xml), c.parses) << c.depth;
        const std::wstring path = dir.File(L"deep.mdp");
        ASSERT_TRUE(mdptest::WriteMdp(path, xml, std::string()));
        CMangaEngine doc;
        MDPLoadOptions options;
        EXPECT_EQ(mdptest::LoadForOpening(doc, path, options), c.parses) << c.depth;
        const std::wstring info = dir.File(L"deep.mdi");
        ASSERT_TRUE(mdptest::WriteWholeFile(info, xml));
        MDPInfo summary;
        EXPECT_EQ(ReadMDPInfo(summary, info), c.parses) << c.depth;
    }
}

// Every write of the document's parts made to fail in turn: a failed write is never reported
// as a success. With its own writer any failure shows when the binary part is closed; with a
// shared writer, which the caller closes, every failed layer block, the mask's included, must
// fail the write itself (only the thumbnail chunk, written first, is the owner's to find).
TEST(MdpXmlWrite, EveryFailedWriteFailsTheWrite) {
    CTempDir dir;
    auto doc = mdptest::NewDocument(300, 200);
    doc->GetLayer(0)->GetImage32().FillRect(0, 0, 200, 150, 0xFF223344u);
    CMangaLayer* masked = doc->Add8bppLayer(0, nullptr, false, false);
    masked->GetImage8().FillRect(30, 30, 40, 40, 99);
    CMangaLayerMask* mask = masked->AddMask(300, 200, 0);
    ASSERT_TRUE(mask);
    mask->image.FillRect(0, 0, 260, 190, 1234);
    const std::wstring xml = dir.File(L"parts.mdi");
    const std::wstring bin = dir.File(L"parts.mdibin");
    for (const bool sharedWriter : {false, true}) {
        int fired = 0;
        int64_t lastSuccess = 0;
        // Each pass lets write number n fail and saves everything again. The loop ends at the
        // first n that no write reaches; 10000 is a backstop.
        for (int64_t n = 1; n < 10000; ++n) {
            CPackWriter shared;
            ASSERT_TRUE(shared.Open(dir.File(L"shared.mdibin")));
            MDPSaveOptions options;
            if (sharedWriter) options.writer = &shared;
            ArmMDPWriteFailure(n);
            const bool ok = WriteMDPXml(*doc, xml, bin, options);
            const bool hit = MDPWriteFailureFired();
            // The fault is off before shared.Close, so closing the caller's writer cannot be what
            // fails.
            DisarmMDPWriteFailure();
            shared.Close();
            if (!hit) {
                EXPECT_TRUE(ok) << n;
                break;
            }
            ++fired;
            if (ok) {
                // A fault fired and the save still reported success. Remembered here, judged after
                // the loop.
                lastSuccess = n;
                continue;
            }
            // A shared writer must give the layer block code. With its own writer either code
            // tested below will do, so expected simply repeats the actual one.
            const int expected = sharedWriter ? kMDPResultLayerBlock : options.resultCode;
            EXPECT_EQ(options.resultCode, expected) << n;
            EXPECT_TRUE(options.resultCode == kMDPResultBinaryClose ||
                        options.resultCode == kMDPResultLayerBlock)
                << n << " code " << options.resultCode;
        }
        // Makes sure that the fault reached several writes; a fault that never fired would
        // otherwise pass.
        EXPECT_GT(fired, 6) << sharedWriter;
        if (sharedWriter)
            EXPECT_LE(lastSuccess, 2) << "a layer block failure passed as success";
        else
            EXPECT_EQ(lastSuccess, 0);
    }
}

// The folder "missing" does not exist, so creating a file in it fails, once for the binary part
// and once for the XML part, each with its own result code.
TEST(MdpXmlWrite, FilesThatCannotBeCreatedLeaveTheirCodes) {
    CTempDir dir;
    auto doc = mdptest::NewDocument(50, 50);
    MDPSaveOptions options;
    EXPECT_FALSE(WriteMDPXml(*doc, dir.File(L"a.mdi"), dir.File(L"missing/a.mdibin"), options));
    EXPECT_EQ(options.resultCode, kMDPResultBinaryOpen);
    options = MDPSaveOptions();
    EXPECT_FALSE(WriteMDPXml(*doc, dir.File(L"missing/a.mdi"), dir.File(L"a.mdibin"), options));
    EXPECT_EQ(options.resultCode, kMdpResultXmlPart);
    // With a shared writer the parts go into it and it stays open.
    CPackWriter shared;
    ASSERT_TRUE(shared.Open(dir.File(L"shared.mdibin")));
    options = MDPSaveOptions();
    options.writer = &shared;
    EXPECT_TRUE(WriteMDPXml(*doc, dir.File(L"shared.mdi"), dir.File(L"unused.mdibin"), options));
    EXPECT_TRUE(shared.IsOpen());
    EXPECT_FALSE(FileExists(dir.File(L"unused.mdibin")));
    EXPECT_TRUE(shared.Close());
}

}  // namespace mdp_xml_document_test
}  // namespace neet
