// Colour management: profile loading and the description and kind of real profiles, the display
// conversion and the soft proof through a CMYK profile, the settings that shape the transforms,
// conversions from two threads at once, and the profiles embedded in JPEG and PNG files, sound,
// split, damaged and cut short.
#include "engine/color/icc_profiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/io/compress.h"
#include "base/io/file.h"
#include "engine/document/document.h"
#include "image/plain/image.h"

namespace icc_profiles_test {

using neet::CImage32;
using neet::CMangaICCProfiles;
using Bytes = std::vector<uint8_t>;

const std::string kIccDir = std::string(BRELVANE_TESTDATA_DIR) + "/icc/";
const std::string kPngDir = std::string(BRELVANE_TESTDATA_DIR) + "/png/pillow/";
// Debian's libgs-common, installed with the build dependencies.
const std::string kCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Widens byte by byte without decoding, so it is right only for ASCII names like the ones used
// here.
std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// A file that cannot be read comes back as an empty array, not as a failure. Tests that depend on
// the file either assert that it is not empty or assert the load that follows, since a size of 0
// is refused.
Bytes ReadBytes(const std::string& path) {
    neet::CFileBuffer file;
    if (!file.Load(Wide(path))) return Bytes();
    return Bytes(file.GetData(), file.GetData() + file.GetSize());
}

// The process id keeps test processes running at the same time from writing to each other's files.
// Within one process the names must differ from test to test.
std::wstring TempPath(const std::string& name) {
    return neet::GetTempFolder() + L"brelvane_icc_" + std::to_wstring(::getpid()) + L"_" +
           Wide(name);
}

// Writes the first count bytes, which lets the cut tests store any prefix of a picture. count must
// not exceed bytes.size(); 0 skips the write and leaves an empty file.
void WriteBytes(const std::wstring& path, const Bytes& bytes, size_t count) {
    neet::CBinaryFile file;
    ASSERT_TRUE(file.OpenWrite(path));
    if (count > 0) {
        ASSERT_TRUE(file.Write(bytes.data(), static_cast<int64_t>(count)));
    }
    ASSERT_TRUE(file.Close());
}

void WriteBytes(const std::wstring& path, const Bytes& bytes) {
    WriteBytes(path, bytes, bytes.size());
}

// High byte first, the order both JPEG and PNG use: 0xFFD8 is stored as FF, then D8.
void Append16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Append32(Bytes& out, uint32_t v) {
    Append16(out, v >> 16);
    Append16(out, v & 0xffff);
}

void AppendText(Bytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

// Small profiles of the test data.
Bytes SrgbProfile() {
    return ReadBytes(kIccDir + "compact-icc-profiles/sRGB-v4.icc");
}
Bytes AdobeProfile() {
    return ReadBytes(kIccDir + "debian-icc-profiles-free/compatibleWithAdobeRGB1998.icc");
}

// Packs alpha, red, green, blue from the top byte down. The values are not masked, so each must
// lie in 0 to 255 or it spills into its neighbour.
uint32_t Pixel(int a, int r, int g, int b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xff);
}

// A picture with every grey level, the primaries and a spread of colours and alphas.
void FillSample(CImage32& image) {
    // 64 by 8 gives 512 pixels: the 256 greys take rows 0 to 3, the three primaries start row 4,
    // and generated colours fill the rest.
    ASSERT_TRUE(image.Resize(64, 8));
    uint32_t seed = 12345;
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.RowPtr(y);
        for (int x = 0; x < image.Width(); ++x) {
            // A fixed seed and unsigned wrap-around give the same picture on each call. Tests
            // compare results of separate ConvertSample calls, which works only because their
            // inputs are identical.
            seed = seed * 1103515245u + 12345u;
            row[x] = seed;
        }
    }
    // Grey 200 lands in row 3, column 8 with alpha 55. Alpha runs against the grey level, so the
    // greys between them carry all 256 alpha values.
    for (int i = 0; i < 256; ++i) image.RowPtr(i / 64)[i % 64] = Pixel(255 - i, i, i, i);
    image.RowPtr(4)[0] = Pixel(255, 255, 0, 0);
    image.RowPtr(4)[1] = Pixel(255, 0, 255, 0);
    image.RowPtr(4)[2] = Pixel(255, 0, 0, 255);
}

// Compares size and then whole pixels, alpha included, going through RowPtr so that nothing is
// assumed about how rows follow each other in memory.
bool SameImage(const CImage32& a, const CImage32& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (!std::equal(a.RowPtr(y), a.RowPtr(y) + a.Width(), b.RowPtr(y))) return false;
    return true;
}

void CopyImage(const CImage32& from, CImage32& to) {
    ASSERT_TRUE(to.Resize(from.Width(), from.Height()));
    for (int y = 0; y < from.Height(); ++y)
        std::copy(from.RowPtr(y), from.RowPtr(y) + from.Width(), to.RowPtr(y));
}

// The sample picture before and after one conversion.
struct TConversion {
    CImage32 before;
    CImage32 after;
    bool Changed() const { return !SameImage(before, after); }
};

// Uses the set as it stands: it neither enables it nor resets its transforms. Callers choose the
// settings first, and a set that is off gives before and after alike.
TConversion ConvertSample(CMangaICCProfiles& icc) {
    TConversion c;
    FillSample(c.before);
    CopyImage(c.before, c.after);
    icc.TransformImage(c.after);
    return c;
}

// A set holding sRGB and the CMYK profile, its transforms made anew.
void LoadSrgbAndCmyk(CMangaICCProfiles& icc) {
    // The assertions in this helper end only the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well when a profile does not load.
    const Bytes srgb = SrgbProfile();
    const Bytes cmyk = ReadBytes(kCmykProfile);
    ASSERT_TRUE(icc.LoadRgbProfile(srgb.data(), int64_t(srgb.size())));
    ASSERT_TRUE(icc.LoadCmykProfile(cmyk.data(), int64_t(cmyk.size())));
    icc.ResetTransforms();
}

// A set whose RGB profile is Adobe RGB, so that the display conversion to sRGB moves colours.
void LoadAdobeAsRgb(CMangaICCProfiles& icc) {
    const Bytes adobe = AdobeProfile();
    ASSERT_TRUE(icc.LoadRgbProfile(adobe.data(), static_cast<int64_t>(adobe.size())));
    // Drops any transforms made before the load, so that the next conversion builds them from
    // Adobe RGB.
    icc.ResetTransforms();
}

// --- Settings and profiles --------------------------------------------------------------------

TEST(IccProfiles, IntentsMapToLittleCmsNumbering) {
    // Interface order perceptual, saturation, relative, absolute; Little CMS swaps the middle two.
    const struct {
        int ui;
        int lcms;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {-1, 0}, {4, 0}, {INT_MAX, 0}, {INT_MIN, 0}};
    // Interface value 1, saturation, becomes 2, and 2, relative, becomes 1. Anything outside 0 to
    // 3 falls back to 0, perceptual, even at the ends of the int range.
    for (const auto& c : cases) EXPECT_EQ(neet::IccIntentToLcms(c.ui), c.lcms) << c.ui;
}

// The display transform follows the intent and black-point settings: the same pixels as a
// transform made directly with Little CMS's intent numbers 0, 2, 1, 3. The profile's perceptual
// tables differ from its colorimetric ones, so a wrong mapping shows.
TEST(IccProfiles, IntentAndBlackPointReachTheDisplayTransform) {
    const Bytes pref = ReadBytes(kIccDir + "color.org/sRGB_v4_ICC_preference.icc");
    ASSERT_FALSE(pref.empty());
    // Written out as a table rather than taken from IccIntentToLcms, so a mistake in that function
    // cannot hide itself in the expected pixels.
    const int lcmsIntent[4] = {0, 2, 1, 3};
    CImage32 source;
    FillSample(source);
    std::vector<std::vector<uint32_t>> seen;
    for (bool blackPoint : {true, false}) {
        for (int intent = 0; intent < 4; ++intent) {
            // A new set for each combination keeps a transform made for the previous intent from
            // being used again.
            CMangaICCProfiles icc;
            ASSERT_TRUE(icc.LoadRgbProfile(pref.data(), int64_t(pref.size())));
            icc.SetIntent(intent);
            icc.SetBlackPoint(blackPoint);
            icc.ResetTransforms();
            icc.SetEnabled(true);
            CImage32 image;
            CopyImage(source, image);
            icc.TransformImage(image);

            // The reference converts straight from the file's profile to Little CMS's own sRGB,
            // which matches the built-in display profile a new set starts with.
            cmsHPROFILE in = cmsOpenProfileFromMem(pref.data(), cmsUInt32Number(pref.size()));
            cmsHPROFILE out = cmsCreate_sRGBProfile();
            cmsHTRANSFORM t =
                cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, lcmsIntent[intent],
                                   blackPoint ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
            ASSERT_NE(t, nullptr);
            std::vector<uint32_t> pixels;
            for (int y = 0; y < source.Height(); ++y) {
                for (int x = 0; x < source.Width(); ++x) {
                    const uint32_t p = source.RowPtr(y)[x];
                    // TYPE_RGB_8 wants red, green, blue as consecutive bytes, while the pixel
                    // holds them from bit 16 down, so they are unpacked here and packed again
                    // below. Alpha does not pass through the transform and is taken from the
                    // source.
                    uint8_t rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                    uint8_t res[3];
                    cmsDoTransform(t, rgb, res, 1);
                    const uint32_t want = (p & 0xff000000u) | (uint32_t(res[0]) << 16) |
                                          (uint32_t(res[1]) << 8) | res[2];
                    ASSERT_EQ(image.RowPtr(y)[x], want) << intent << " " << blackPoint;
                    pixels.push_back(want);
                }
            }
            cmsDeleteTransform(t);
            cmsCloseProfile(in);
            cmsCloseProfile(out);
            // One entry for each combination, black point on first: entries 0 to 3 are the four
            // intents with compensation, 4 to 7 the same without. The comparisons below use the
            // first group.
            seen.push_back(pixels);
        }
    }
    // Perceptual and saturation share tables here; relative and absolute differ from them.
    EXPECT_EQ(seen[0], seen[1]);
    // Without these differences, the pixel checks above could pass for a set that ignored the
    // intent.
    EXPECT_NE(seen[0], seen[2]);
    EXPECT_NE(seen[2], seen[3]);
}

TEST(IccProfiles, OutOfRangeIntentsConvertAsPerceptual) {
    const Bytes pref = ReadBytes(kIccDir + "color.org/sRGB_v4_ICC_preference.icc");
    CImage32 source;
    FillSample(source);
    // Returns the shared sample converted by a new set that differs from the others in its intent
    // alone; the black point stays at its default.
    auto convert = [&](int intent, CImage32& image) {
        CMangaICCProfiles icc;
        ASSERT_TRUE(icc.LoadRgbProfile(pref.data(), int64_t(pref.size())));
        icc.SetIntent(intent);
        icc.ResetTransforms();
        icc.SetEnabled(true);
        CopyImage(source, image);
        icc.TransformImage(image);
    };
    CImage32 perceptual, relative;
    convert(0, perceptual);
    convert(2, relative);
    // Perceptual and relative must differ for this profile, otherwise a match with perceptual
    // below would say nothing about which intent was used.
    ASSERT_FALSE(SameImage(perceptual, relative));
    for (int intent : {-1, 4, 99, INT_MIN, INT_MAX}) {
        CImage32 image;
        convert(intent, image);
        EXPECT_TRUE(SameImage(image, perceptual)) << intent;
    }
}

TEST(IccProfiles, NewSetHasBuiltInSrgbAndDefaults) {
    CMangaICCProfiles icc;
    EXPECT_FALSE(icc.GetEnabled());
    EXPECT_FALSE(icc.GetCmykView());
    EXPECT_EQ(icc.GetIntent(), 0);
    EXPECT_TRUE(icc.GetBlackPoint());
    EXPECT_TRUE(icc.GetUseMonitorProfile());
    // True although no monitor profile was loaded, because the built-in sRGB profile stands in as
    // the display.
    EXPECT_TRUE(icc.HasDisplayProfile());
    EXPECT_FALSE(icc.HasRgbProfile());
    EXPECT_FALSE(icc.HasCmykProfile());
    EXPECT_EQ(icc.GetDisplayName(), L"sRGB built-in");
    // A transform needs a source and a display. The display end is there from the start, the RGB
    // source is not, so a new set cannot convert until one is loaded.
    EXPECT_FALSE(icc.HasDisplayTransform());  // no RGB profile yet
}

// Every set holds the one built-in profile; no set closes it, so sets made after others are gone
// still convert, and a profile loaded over it is the set's own to close.
TEST(IccProfiles, BuiltInSrgbIsSharedAndOutlivesEverySet) {
    // The handle is compared by address throughout: equal pointers show that the set holds the
    // shared profile itself and not a copy of it.
    void* const shared = neet::GetBuiltinSrgbProfile();
    ASSERT_NE(shared, nullptr);
    CImage32 expected;
    {
        // This set lives in an inner block so that it is destroyed before the next one is made. If
        // its destructor closed the shared profile, the later set would be working with a closed
        // handle.
        CMangaICCProfiles first;
        EXPECT_EQ(first.profiles[neet::kIccSlotSrgb], shared);
        LoadAdobeAsRgb(first);
        first.SetEnabled(true);
        CopyImage(ConvertSample(first).after, expected);
        // Clearing the slot drops the set's pointer but must leave the profile open, as the same
        // handle is put back two steps later.
        first.ClearProfile(neet::kIccSlotSrgb);
        EXPECT_EQ(first.profiles[neet::kIccSlotSrgb], nullptr);
        first.ResetDefaultProfile();
        EXPECT_EQ(first.profiles[neet::kIccSlotSrgb], shared);
    }
    CMangaICCProfiles later;
    EXPECT_EQ(later.profiles[neet::kIccSlotSrgb], shared);
    const Bytes adobe = AdobeProfile();
    // Loading over the built-in gives the slot a handle of its own. ResetDefaultProfile then has
    // to let go of that one and return to the shared one.
    ASSERT_TRUE(later.LoadProfile(neet::kIccSlotSrgb, adobe.data(), int64_t(adobe.size())));
    EXPECT_NE(later.profiles[neet::kIccSlotSrgb], shared);
    EXPECT_EQ(later.GetDisplayName(), L"Compatible with Adobe RGB (1998)");
    later.ResetDefaultProfile();
    EXPECT_EQ(later.profiles[neet::kIccSlotSrgb], shared);
    EXPECT_EQ(later.GetDisplayName(), L"sRGB built-in");
    LoadAdobeAsRgb(later);
    later.SetEnabled(true);
    // Same source, display and settings as the first set, so the pixels must match exactly even
    // though that set is long gone.
    EXPECT_TRUE(SameImage(ConvertSample(later).after, expected));
}

// Sets on several threads make their transforms from the shared profile at the same moment;
// each converts exactly as a set alone does.
TEST(IccProfiles, SetsOnSeveralThreadsMakeTransformsFromTheSharedProfileAtOnce) {
    const Bytes adobe = AdobeProfile();
    const Bytes cmyk = ReadBytes(kCmykProfile);
    for (bool proof : {false, true}) {
        // No ResetTransforms and no CreateTransforms here: the transforms are left unmade so that
        // the workers build them inside TransformImage, at about the same time.
        auto load = [&](CMangaICCProfiles& icc) {
            ASSERT_TRUE(icc.LoadRgbProfile(adobe.data(), int64_t(adobe.size())));
            ASSERT_TRUE(icc.LoadCmykProfile(cmyk.data(), int64_t(cmyk.size())));
            icc.SetEnabled(true);
            icc.SetCmykView(proof);
        };
        CMangaICCProfiles alone;
        load(alone);
        // Converted on this thread before the workers exist, which gives the answer to compare
        // with and the input they all start from.
        const TConversion c = ConvertSample(alone);
        constexpr int kThreads = 4;
        CMangaICCProfiles sets[kThreads];
        CImage32 images[kThreads];
        for (int i = 0; i < kThreads; ++i) {
            load(sets[i]);
            CopyImage(c.before, images[i]);
        }
        std::vector<std::thread> workers;
        // Each worker has a set and an image to itself, so the built-in profile is what they have
        // in common. The results are read only after all have been joined.
        for (int i = 0; i < kThreads; ++i)
            workers.emplace_back([&, i] { sets[i].TransformImage(images[i]); });
        for (std::thread& w : workers) w.join();
        for (int i = 0; i < kThreads; ++i)
            EXPECT_TRUE(SameImage(images[i], c.after)) << proof << " " << i;
    }
}

TEST(IccProfiles, DocumentHandsOutItsSet) {
    neet::CMangaEngine doc;
    ASSERT_NE(doc.GetICCProfiles(), nullptr);
    // The getter returns the document's own set, not a copy, so settings changed through the
    // pointer apply to the document.
    EXPECT_EQ(doc.GetICCProfiles(), doc.iccProfiles.get());
}

TEST(IccProfiles, ProfileInfoOfRealProfiles) {
    // ok says whether the profile is usable as RGB or CMYK. The grey ones are refused yet still
    // report their name, while bad_mpe.icc is refused so early that the name is not written.
    const struct {
        const char* file;
        bool ok;
        bool cmyk;
        const wchar_t* name;
    } cases[] = {
        {"debian-icc-profiles-free/sRGB.icc", true, false, L"sRGB"},
        {"debian-icc-profiles-free/compatibleWithAdobeRGB1998.icc", true, false,
         L"Compatible with Adobe RGB (1998)"},
        {"debian-icc-profiles-free/LStar-RGB.icc", true, false, L"Lstar-RGB.icc"},
        {"debian-icc-profiles-free/Gray.icc", false, false, L"Gray"},
        {"debian-icc-profiles-free/Gray-CIE_L.icc", false, false, L"Gray CIE*L"},
        {"color.org/sRGB_v4_ICC_preference.icc", true, false,
         L"sRGB v4 ICC preference perceptual intent beta"},
        {"color.org/sRGB_IEC61966-2-1_black_scaled.icc", true, false,
         L"sRGB IEC61966-2-1 black scaled"},
        {"compact-icc-profiles/DisplayP3-v4.icc", true, false, L"sP3"},
        {"compact-icc-profiles/sRGB-v2-nano.icc", true, false, L"nRGB"},
        {"compact-icc-profiles/CGATS001Compat-v2-micro.icc", true, true, L"uCMY"},
        {"compact-icc-profiles/sGrey-v4.icc", false, false, L"sGry"},
        {"lcms2-testbed/test1.icc", true, true, L"Test profile, not suitable for real use"},
        {"lcms2-testbed/test3.icc", true, false, L"Test profile, not suitable for real use"},
        {"lcms2-testbed/crayons.icc", true, false, L"Crayon Colours"},
        {"lcms2-testbed/ibm-t61.icc", true, false, L"Huey, LENOVO - 6464Y1H - 15\" (2009-12-23)"},
        {"lcms2-testbed/bad_mpe.icc", false, false, L"unset"},  // refused before it is read
    };
    for (const auto& c : cases) {
        const Bytes bytes = ReadBytes(kIccDir + c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        // Starts as the opposite of the expected value, so a call that forgets to write the flag
        // is caught. The name starts as a marker for the same reason.
        bool isCmyk = !c.cmyk;
        std::wstring name = L"unset";
        EXPECT_EQ(neet::GetProfileInfo(bytes.data(), int64_t(bytes.size()), isCmyk, name), c.ok)
            << c.file;
        EXPECT_EQ(isCmyk, c.cmyk) << c.file;
        EXPECT_EQ(name, c.name) << c.file;
    }
    const Bytes cmyk = ReadBytes(kCmykProfile);
    bool isCmyk = false;
    std::wstring name;
    EXPECT_TRUE(neet::GetProfileInfo(cmyk.data(), int64_t(cmyk.size()), isCmyk, name));
    EXPECT_TRUE(isCmyk);
    EXPECT_EQ(name, L"Artifex CMYK SWOP Profile");
}

TEST(IccProfiles, BadProfilesDoNotOpen) {
    for (const char* file : {"lcms2-testbed/bad.icc", "lcms2-testbed/toosmall.icc"}) {
        const Bytes bytes = ReadBytes(kIccDir + file);
        ASSERT_FALSE(bytes.empty()) << file;
        // The flag starts true and must come back false, while the name must keep its marker: on a
        // profile that does not open, the flag is reset but the name is not touched.
        bool isCmyk = true;
        std::wstring name = L"unset";
        EXPECT_FALSE(neet::GetProfileInfo(bytes.data(), int64_t(bytes.size()), isCmyk, name));
        EXPECT_FALSE(isCmyk);
        EXPECT_EQ(name, L"unset");
        CMangaICCProfiles icc;
        EXPECT_FALSE(icc.LoadRgbProfile(bytes.data(), int64_t(bytes.size()))) << file;
        EXPECT_FALSE(icc.HasRgbProfile());
        // A refused load must not leave bytes or a name behind in a slot that reports itself
        // empty.
        EXPECT_TRUE(icc.GetRgbData().empty());
        EXPECT_TRUE(icc.GetRgbName().empty());
    }
}

TEST(IccProfiles, LoadRefusesBadArguments) {
    const Bytes srgb = SrgbProfile();
    CMangaICCProfiles icc;
    // Valid slots are 0 to 3, so -1 and 4 are the nearest values outside. The extremes would show
    // an index used before it is checked.
    for (int slot : {-1, 4, INT_MAX, INT_MIN})
        EXPECT_FALSE(icc.LoadProfile(slot, srgb.data(), int64_t(srgb.size()))) << slot;
    // A null pointer is refused even with a plausible size, and a good pointer is refused with a
    // size of 0 or below.
    EXPECT_FALSE(icc.LoadRgbProfile(nullptr, 480));
    EXPECT_FALSE(icc.LoadRgbProfile(srgb.data(), 0));
    EXPECT_FALSE(icc.LoadRgbProfile(srgb.data(), -1));
    EXPECT_FALSE(icc.LoadRgbProfile(srgb.data(), INT64_MIN));
    // More than the limit is refused before anything reads it.
    EXPECT_FALSE(icc.LoadRgbProfile(srgb.data(), neet::kIccMaxProfileBytes + 1));
    EXPECT_FALSE(icc.HasRgbProfile());
    // Clearing slots that do not exist does nothing.
    icc.ClearProfile(-1);
    icc.ClearProfile(4);
    // The calls with bad slots must not have reached the built-in profile, which still serves as
    // the display.
    EXPECT_TRUE(icc.HasDisplayProfile());
}

TEST(IccProfiles, ProfileCutAnywhereDoesNotOpen) {
    const Bytes srgb = ReadBytes(kIccDir + "debian-icc-profiles-free/sRGB.icc");
    // An ICC header is 128 bytes long, so a longer file makes the cuts fall both inside the header
    // and in the tags behind it.
    ASSERT_GT(srgb.size(), 128u);
    CMangaICCProfiles icc;
    // Runs through each proper prefix, from 1 byte to one short of the whole. The same set takes
    // all the failed loads, so the successful load at the end also shows that failures leave
    // nothing behind that blocks it.
    for (size_t n = 1; n < srgb.size(); ++n) {
        Bytes cut(srgb.begin(), srgb.begin() + n);  // a block of its own, so ASan sees the end
        ASSERT_FALSE(icc.LoadRgbProfile(cut.data(), int64_t(n))) << n;
    }
    EXPECT_TRUE(icc.LoadRgbProfile(srgb.data(), int64_t(srgb.size())));
    EXPECT_EQ(icc.GetRgbName(), L"sRGB");
    EXPECT_EQ(icc.GetRgbData(), srgb);
}

TEST(IccProfiles, ProfileOfExactlyTheLimitLoads) {
    // A sound profile followed by padding up to the limit: the bytes are taken whole.
    Bytes padded = SrgbProfile();
    ASSERT_FALSE(padded.empty());
    // The limit is inclusive: this size loads, and the byte added further down makes it fail.
    padded.resize(static_cast<size_t>(neet::kIccMaxProfileBytes), 0);
    CMangaICCProfiles icc;
    EXPECT_TRUE(icc.LoadRgbProfile(padded.data(), int64_t(padded.size())));
    EXPECT_EQ(icc.GetRgbData().size(), size_t(neet::kIccMaxProfileBytes));
    padded.push_back(0);
    EXPECT_FALSE(icc.LoadRgbProfile(padded.data(), int64_t(padded.size())));
    // The slot held the padded profile from the load before. A refusal for size empties it just as
    // a profile that does not open would.
    EXPECT_FALSE(icc.HasRgbProfile());
}

TEST(IccProfiles, LoadAndClearSlots) {
    const Bytes srgb = SrgbProfile();
    const Bytes cmyk = ReadBytes(kCmykProfile);
    CMangaICCProfiles icc;
    // The two slots are filled side by side, and each getter must answer for its own: clearing
    // CMYK removes that slot's profile, bytes and name together.
    ASSERT_TRUE(icc.LoadCmykProfile(cmyk.data(), int64_t(cmyk.size())));
    ASSERT_TRUE(icc.LoadRgbProfile(srgb.data(), int64_t(srgb.size())));
    EXPECT_TRUE(icc.HasCmykProfile());
    EXPECT_EQ(icc.GetCmykName(), L"Artifex CMYK SWOP Profile");
    EXPECT_EQ(icc.GetCmykData(), cmyk);
    EXPECT_EQ(icc.GetRgbName(), L"sRGB");
    icc.ClearCmykProfile();
    EXPECT_FALSE(icc.HasCmykProfile());
    EXPECT_TRUE(icc.GetCmykData().empty());
    EXPECT_TRUE(icc.GetCmykName().empty());
    // A failed load empties the slot it was aimed at.
    EXPECT_FALSE(icc.LoadRgbProfile(srgb.data(), 100));
    // The slot held a sound sRGB profile until the load of the first 100 bytes failed. Code that
    // wants to keep the old profile when a load fails has to keep its own copy of the bytes.
    EXPECT_FALSE(icc.HasRgbProfile());
    EXPECT_TRUE(icc.GetRgbData().empty());
}

TEST(IccProfiles, SlotReloadsFromItsOwnBytes) {
    // The slot's bytes are the source: they must be read before the slot is emptied.
    const Bytes adobe = AdobeProfile();
    CMangaICCProfiles icc;
    ASSERT_TRUE(icc.LoadRgbProfile(adobe.data(), int64_t(adobe.size())));
    // A reference, not a copy: the pointer passed to the load points into the storage which that
    // load replaces.
    const std::vector<uint8_t>& own = icc.GetRgbData();
    EXPECT_TRUE(icc.LoadRgbProfile(own.data(), int64_t(own.size())));
    EXPECT_EQ(icc.GetRgbData(), adobe);
    EXPECT_EQ(icc.GetRgbName(), L"Compatible with Adobe RGB (1998)");
}

TEST(IccProfiles, DisplayUsesTheMonitorProfileOnlyWhenAskedAndLoaded) {
    const Bytes adobe = AdobeProfile();
    CMangaICCProfiles icc;
    EXPECT_EQ(icc.GetDisplayName(), L"sRGB built-in");
    // Using the monitor profile is on by default, so loading one is enough to make it the display.
    ASSERT_TRUE(icc.LoadMonitorProfile(adobe.data(), int64_t(adobe.size())));
    EXPECT_EQ(icc.GetDisplayName(), L"Compatible with Adobe RGB (1998)");
    EXPECT_EQ(icc.GetMonitorData(), adobe);
    // The name follows the switch at once, with no reset; no transform is involved in choosing it.
    icc.SetUseMonitorProfile(false);
    EXPECT_EQ(icc.GetDisplayName(), L"sRGB built-in");
}

// --- Conversions ------------------------------------------------------------------------------

TEST(IccProfiles, OffLeavesTheImageUnchanged) {
    CMangaICCProfiles icc;
    LoadAdobeAsRgb(icc);
    // The set has profiles and could convert, so the unchanged picture is due to the switch alone.
    // The copy is then converted with the same set to prove it.
    TConversion off = ConvertSample(icc);
    EXPECT_FALSE(off.Changed());
    // The same set, switched on, does change it.
    icc.SetEnabled(true);
    icc.TransformImage(off.after);
    EXPECT_TRUE(off.Changed());
}

TEST(IccProfiles, WithoutRgbProfileNothingIsConverted) {
    // Being switched on is not enough. With no source profile the pixels pass through untouched
    // and nothing is reported as an error.
    CMangaICCProfiles icc;
    icc.SetEnabled(true);
    icc.ResetTransforms();
    EXPECT_FALSE(icc.HasDisplayTransform());
    EXPECT_FALSE(ConvertSample(icc).Changed());
}

TEST(IccProfiles, EmptyImageIsLeftAlone) {
    CMangaICCProfiles icc;
    LoadAdobeAsRgb(icc);
    icc.SetEnabled(true);
    // A picture of no pixels must return without a row being touched. The single pixel that
    // follows is the smallest real case, and its alpha of 7 must survive.
    CImage32 image(0, 0);
    icc.TransformImage(image);
    CImage32 one(1, 1);
    one.RowPtr(0)[0] = Pixel(7, 255, 0, 0);
    icc.TransformImage(one);
    EXPECT_EQ(Channel(one.RowPtr(0)[0], 24), 7);
}

TEST(IccProfiles, SrgbToSrgbStaysWithinOneLevel) {
    for (const char* file :
         {"debian-icc-profiles-free/sRGB.icc", "compact-icc-profiles/sRGB-v4.icc",
          "compact-icc-profiles/sRGB-v2-magic.icc"}) {
        const Bytes srgb = ReadBytes(kIccDir + file);
        CMangaICCProfiles icc;
        ASSERT_TRUE(icc.LoadRgbProfile(srgb.data(), int64_t(srgb.size())));
        icc.ResetTransforms();
        icc.SetEnabled(true);
        const TConversion c = ConvertSample(icc);
        // The largest difference over the three colour channels. Both ends describe sRGB in
        // different profile versions, so a level of rounding is allowed but no more. Alpha has a
        // test of its own.
        int worst = 0;
        for (int y = 0; y < c.after.Height(); ++y)
            for (int x = 0; x < c.after.Width(); ++x)
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(Channel(c.after.RowPtr(y)[x], shift) -
                                                     Channel(c.before.RowPtr(y)[x], shift)));
        EXPECT_LE(worst, 1) << file;
    }
}

TEST(IccProfiles, ConversionsKeepAlpha) {
    const Bytes cmyk = ReadBytes(kCmykProfile);
    // Covers both paths through TransformImage: the display conversion with the CMYK view off and
    // the soft proof with it on.
    for (bool proof : {false, true}) {
        CMangaICCProfiles icc;
        LoadAdobeAsRgb(icc);
        ASSERT_TRUE(icc.LoadCmykProfile(cmyk.data(), int64_t(cmyk.size())));
        icc.ResetTransforms();
        icc.SetEnabled(true);
        icc.SetCmykView(proof);
        const TConversion c = ConvertSample(icc);
        // Alpha would trivially be kept if nothing had been converted, so the colours must be seen
        // to change first.
        EXPECT_TRUE(c.Changed()) << proof;
        for (int y = 0; y < c.after.Height(); ++y)
            for (int x = 0; x < c.after.Width(); ++x)
                ASSERT_EQ(c.after.RowPtr(y)[x] >> 24, c.before.RowPtr(y)[x] >> 24) << x << "," << y;
    }
}

TEST(IccProfiles, AdobeGreenBecomesLessSaturatedSrgbGreenOnlyThroughTheDisplayTransform) {
    // Adobe RGB's green lies outside sRGB: clipped to sRGB's green, the red channel stays 0
    // while a mid grey keeps equal channels.
    CMangaICCProfiles icc;
    LoadAdobeAsRgb(icc);
    icc.SetEnabled(true);
    // Half-strength green leaves room for the result to rise above 128; at 255 it could not go
    // higher. The grey beside it shows that the shift belongs to the colour and not to the
    // brightness of the whole picture.
    CImage32 image(2, 1);
    image.RowPtr(0)[0] = Pixel(255, 0, 128, 0);
    image.RowPtr(0)[1] = Pixel(255, 128, 128, 128);
    icc.TransformImage(image);
    const uint32_t green = image.RowPtr(0)[0];
    EXPECT_GT(Channel(green, 8), 128);  // a wider gamut's green is brighter in sRGB numbers
    const uint32_t grey = image.RowPtr(0)[1];
    EXPECT_LE(std::abs(Channel(grey, 16) - Channel(grey, 8)), 1);
    EXPECT_LE(std::abs(Channel(grey, 0) - Channel(grey, 8)), 1);
}

// Qt's own colour conversion, an independent engine, agrees with the display conversion of
// an Adobe RGB picture to sRGB within two levels (both colorimetric, neither needs to clip
// much for these colours).
TEST(IccProfiles, DisplayConversionAgreesWithQt) {
    const QColorSpace adobe(QColorSpace::AdobeRgb);
    // The source profile comes from Qt itself, so both engines start from the same definition of
    // Adobe RGB and only their arithmetic can differ.
    const QByteArray iccBytes = adobe.iccProfile();
    ASSERT_FALSE(iccBytes.isEmpty());
    CMangaICCProfiles icc;
    ASSERT_TRUE(icc.LoadRgbProfile(iccBytes.constData(), iccBytes.size()));
    // The default is perceptual, so the colorimetric intent has to be chosen before the transform
    // is made.
    icc.SetIntent(neet::kIccIntentRelative);
    icc.ResetTransforms();
    icc.SetEnabled(true);
    CImage32 image;
    FillSample(image);
    QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            picture.setPixel(x, y, image.RowPtr(y)[x] | 0xff000000u);
    // setColorSpace only labels the pixels, and convertToColorSpace then changes them. Alpha was
    // forced to 255 in this copy, so the comparison below leaves it out.
    picture.setColorSpace(adobe);
    picture.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    icc.TransformImage(image);
    int worst = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(Channel(image.RowPtr(y)[x], shift) -
                                                 Channel(picture.pixel(x, y), shift)));
    EXPECT_LE(worst, 2);
}

TEST(IccProfiles, SoftProofPullsSaturatedColoursIntoTheCmykGamut) {
    CMangaICCProfiles icc;
    ASSERT_NO_FATAL_FAILURE(LoadSrgbAndCmyk(icc));
    // True here, but false in the fallback test below, where the display conversion still works.
    // The result therefore also answers for the proof side.
    EXPECT_TRUE(icc.CreateTransforms());
    icc.SetEnabled(true);
    icc.SetCmykView(true);
    const uint32_t colours[] = {Pixel(255, 0, 0, 255),     Pixel(255, 0, 255, 0),
                                Pixel(255, 255, 0, 0),     Pixel(255, 128, 128, 128),
                                Pixel(255, 200, 200, 200), Pixel(255, 60, 60, 60)};
    CImage32 image(6, 1);
    std::copy(std::begin(colours), std::end(colours), image.RowPtr(0));
    icc.TransformImage(image);
    // Highest minus lowest channel, a simple measure of saturation: pure blue gives 255, a neutral
    // grey 0.
    auto spread = [](uint32_t p) {
        const int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
        return std::max({r, g, b}) - std::min({r, g, b});
    };
    for (int i = 0; i < 3; ++i) {
        // Screen primaries have no print equivalent: each loses saturation noticeably.
        const uint32_t p = image.RowPtr(0)[i];
        // A primary starts at 255 and must fall below 235, a loss well beyond rounding. The lower
        // bound of 60 catches a proof that turns colours to grey.
        EXPECT_LT(spread(p), 255 - 20) << i;
        EXPECT_GT(spread(p), 60) << i;  // yet it stays a colour
    }
    // Greys can be printed, so they must stay nearly neutral, with a spread of at most 6, and keep
    // their lightness to within 24 levels.
    for (int i = 3; i < 6; ++i) {
        const uint32_t p = image.RowPtr(0)[i];
        EXPECT_LE(spread(p), 6) << i;
        EXPECT_LE(std::abs(Channel(p, 8) - Channel(colours[i], 8)), 24) << i;
    }
    // Without the CMYK view the same set shows the colours as they are.
    icc.SetCmykView(false);
    // Starts again from the original colours, since image already holds the proofed ones. The view
    // was switched without a reset, and the primaries must now come through almost untouched.
    CImage32 plain(6, 1);
    std::copy(std::begin(colours), std::end(colours), plain.RowPtr(0));
    icc.TransformImage(plain);
    for (int i = 0; i < 3; ++i) EXPECT_GE(spread(plain.RowPtr(0)[i]), 254) << i;
}

TEST(IccProfiles, SoftProofFallsBackToTheDisplayWhenTheCmykSideCannotBeMade) {
    // A scanner profile works only as a CMYK source: RGB to CMYK cannot be linked.
    const Bytes scanner = ReadBytes(kIccDir + "compact-icc-profiles/CGATS001Compat-v2-micro.icc");
    CMangaICCProfiles icc;
    LoadAdobeAsRgb(icc);
    ASSERT_TRUE(icc.LoadCmykProfile(scanner.data(), int64_t(scanner.size())));
    icc.ResetTransforms();
    // Reports failure because the proof side could not be made, yet the display side stays usable,
    // as the matching pictures below show.
    EXPECT_FALSE(icc.CreateTransforms());
    icc.SetEnabled(true);
    icc.SetCmykView(true);
    const CImage32 proofed = ConvertSample(icc).after;
    icc.SetCmykView(false);
    // With the proof missing, the CMYK view must give the display conversion exactly, not an
    // unconverted picture.
    EXPECT_TRUE(SameImage(proofed, ConvertSample(icc).after));
    // No proof transform: TransformToCmyk leaves its output alone.
    icc.SetCmykView(true);
    const uint8_t rgb[3] = {255, 0, 0};
    // Four distinct markers stand for one pixel of ink values, so a partial write at either end
    // would show.
    uint16_t out[4] = {1, 2, 3, 4};
    icc.TransformToCmyk(rgb, out, 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
}

TEST(IccProfiles, RgbSlotHoldingACmykProfileConvertsNothing) {
    const Bytes cmyk = ReadBytes(kCmykProfile);
    CMangaICCProfiles icc;
    // Loading checks that the profile opens, not that its kind fits the slot. The mismatch shows
    // when a transform is made: none can be, and the set then behaves as if it had no RGB profile.
    ASSERT_TRUE(icc.LoadRgbProfile(cmyk.data(), int64_t(cmyk.size())));
    icc.ResetTransforms();
    EXPECT_FALSE(icc.HasDisplayTransform());
    icc.SetEnabled(true);
    EXPECT_FALSE(ConvertSample(icc).Changed());
}

TEST(IccProfiles, TransformToCmykOnlyWithTheCmykView) {
    CMangaICCProfiles icc;
    ASSERT_NO_FATAL_FAILURE(LoadSrgbAndCmyk(icc));
    // Two pixels of three bytes, red and then white. Each becomes four 16-bit ink values, so
    // out[0] to out[3] are cyan, magenta, yellow and black for red, and out[4] to out[7] the same
    // for white.
    const uint8_t rgb[6] = {255, 0, 0, 255, 255, 255};
    uint16_t out[8];
    // 7 marks values not yet written, which shows that the first call, made with the CMYK view
    // off, leaves the output alone.
    std::fill(std::begin(out), std::end(out), 7);
    icc.TransformToCmyk(rgb, out, 2);
    EXPECT_EQ(out[0], 7);  // CMYK view off
    icc.SetCmykView(true);
    icc.TransformToCmyk(rgb, out, 2);
    // Red prints as magenta and yellow without cyan; white takes no ink.
    EXPECT_LT(out[0], 0x1000);
    // Larger means more ink on a scale up to 0xffff: 0xc000 is three quarters of full ink, while
    // the bound of 0x1000 for cyan is one sixteenth.
    EXPECT_GT(out[1], 0xc000);
    EXPECT_GT(out[2], 0xc000);
    for (int i = 4; i < 8; ++i) EXPECT_LT(out[i], 0x100) << i;
    // Bad arguments write nothing.
    uint16_t untouched[4] = {9, 9, 9, 9};
    icc.TransformToCmyk(nullptr, untouched, 1);
    icc.TransformToCmyk(rgb, nullptr, 1);
    icc.TransformToCmyk(rgb, untouched, 0);
    icc.TransformToCmyk(rgb, untouched, -5);
    // Null input, null output, a count of 0 and a negative count must each return before a
    // transform is run. A negative count passed on as unsigned would run far past both arrays.
    EXPECT_EQ(untouched[0], 9);
}

TEST(IccProfiles, MissingTransformLatchesUntilTheNextLoad) {
    const Bytes adobe = AdobeProfile();
    CMangaICCProfiles icc;
    icc.SetEnabled(true);
    // This conversion finds no source profile and leaves the transform missing. That result is
    // remembered, and the load on the next line has to clear it, or the set would go on converting
    // nothing.
    TConversion c = ConvertSample(icc);  // no RGB profile: nothing
    ASSERT_TRUE(icc.LoadRgbProfile(adobe.data(), int64_t(adobe.size())));
    // Made lazily by the conversion itself, without a reset.
    icc.TransformImage(c.after);
    EXPECT_TRUE(c.Changed());
}

TEST(IccProfiles, SettingsShapeTheTransformsAfterAReset) {
    const Bytes adobe = AdobeProfile();
    const Bytes srgb = SrgbProfile();
    CMangaICCProfiles icc;
    ASSERT_TRUE(icc.LoadRgbProfile(srgb.data(), int64_t(srgb.size())));
    // sRGB pictures on a display described by Adobe RGB. The monitor profile is used by default,
    // so it becomes the far end of the transform.
    ASSERT_TRUE(icc.LoadMonitorProfile(adobe.data(), int64_t(adobe.size())));
    icc.ResetTransforms();
    icc.SetEnabled(true);
    const TConversion toMonitor = ConvertSample(icc);
    EXPECT_TRUE(toMonitor.Changed());  // sRGB shown on an Adobe RGB monitor
    icc.SetUseMonitorProfile(false);
    // A transform keeps the display profile it was made with, so the changed setting is followed
    // by a reset that makes the next conversion build a new one.
    icc.ResetTransforms();
    EXPECT_FALSE(SameImage(ConvertSample(icc).after, toMonitor.after));
}

TEST(IccProfiles, CopyFromTakesProfilesAndSettings) {
    const Bytes adobe = AdobeProfile();
    const Bytes cmyk = ReadBytes(kCmykProfile);
    CMangaICCProfiles from;
    ASSERT_TRUE(from.LoadRgbProfile(adobe.data(), int64_t(adobe.size())));
    ASSERT_TRUE(from.LoadCmykProfile(cmyk.data(), int64_t(cmyk.size())));
    // Each of the five settings is moved away from the value a new set starts with, for example
    // intent from 0 to 2 and black point from true to false, so one that was not copied would show
    // its default.
    from.SetEnabled(true);
    from.SetCmykView(true);
    from.SetIntent(2);
    from.SetBlackPoint(false);
    from.SetUseMonitorProfile(false);
    from.ResetTransforms();
    CMangaICCProfiles to;
    to.CopyFrom(from);
    EXPECT_EQ(to.GetRgbData(), adobe);
    EXPECT_EQ(to.GetCmykData(), cmyk);
    // A slot that is empty in the source must be empty in the copy too.
    EXPECT_TRUE(to.GetMonitorData().empty());
    EXPECT_TRUE(to.GetEnabled());
    EXPECT_TRUE(to.GetCmykView());
    EXPECT_EQ(to.GetIntent(), 2);
    EXPECT_FALSE(to.GetBlackPoint());
    EXPECT_FALSE(to.GetUseMonitorProfile());
    // The copy was given no reset, so it has to make its transforms from the copied profiles by
    // itself and arrive at the same pixels.
    EXPECT_TRUE(SameImage(ConvertSample(from).after, ConvertSample(to).after));
    // A copy that cleared the target before reading the source would empty the set here.
    to.CopyFrom(to);  // onto itself: nothing lost
    EXPECT_EQ(to.GetRgbData(), adobe);
}

TEST(IccProfiles, TwoThreadsConvertingAtOnceMakeTheTransformsOnce) {
    // The transforms are not made beforehand: both workers find them missing at the same time.
    const Bytes adobe = AdobeProfile();
    const Bytes cmyk = ReadBytes(kCmykProfile);
    for (bool proof : {false, true}) {
        // serial supplies the expected pixels from one thread, while shared is used by both
        // workers. They are set up alike, and shared does no conversion before the threads start.
        CMangaICCProfiles serial, shared;
        for (CMangaICCProfiles* icc : {&serial, &shared}) {
            ASSERT_TRUE(icc->LoadRgbProfile(adobe.data(), int64_t(adobe.size())));
            ASSERT_TRUE(icc->LoadCmykProfile(cmyk.data(), int64_t(cmyk.size())));
            icc->SetEnabled(true);
            icc->SetCmykView(proof);
        }
        const TConversion c = ConvertSample(serial);
        const CImage32& expected = c.after;
        CImage32 first, second;
        CopyImage(c.before, first);
        CopyImage(c.before, second);
        // Here one set serves two threads, unlike the earlier test with a set for each. The
        // settings are fixed before the threads start, and each thread writes only its own
        // picture.
        std::thread a([&] { shared.TransformImage(first); });
        std::thread b([&] { shared.TransformImage(second); });
        a.join();
        b.join();
        // Both pictures are checked: a thread that ran ahead while the other was still making the
        // transforms would return its picture unconverted.
        EXPECT_TRUE(SameImage(first, expected)) << proof;
        EXPECT_TRUE(SameImage(second, expected)) << proof;
    }
}

TEST(IccProfiles, ColorDirectoryIsAnExistingFolderOrEmpty) {
    const std::wstring folder = neet::GetColorDirectory();
    // The result depends on the machine, so the test accepts three outcomes: the system folder
    // when it exists, otherwise another folder that exists, or an empty string.
    const bool systemFolder = neet::DirExists(L"/usr/share/color/icc");
    if (systemFolder) {
        EXPECT_EQ(folder, L"/usr/share/color/icc");
    } else if (!folder.empty()) {
        EXPECT_TRUE(neet::DirExists(folder));
    }
}

// --- Profiles embedded in JPEG files ----------------------------------------------------------

void AppendSegment(Bytes& out, uint32_t marker, const Bytes& payload) {
    // A JPEG segment's length counts its own two bytes but not the marker, so a payload of 65
    // bytes is stored with length 67. The field has 16 bits, which limits a payload to 65533
    // bytes.
    Append16(out, marker);
    Append16(out, static_cast<uint32_t>(payload.size() + 2));
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes IccPiece(const Bytes& profile, size_t from, size_t to, int seq, int count) {
    // The piece header is 14 bytes: eleven letters, a zero, the piece's number counted from 1 and
    // the number of pieces. The profile bytes from up to but not including to follow it.
    Bytes p;
    AppendText(p, "ICC_PROFILE");
    p.push_back(0);
    p.push_back(static_cast<uint8_t>(seq));
    p.push_back(static_cast<uint8_t>(count));
    p.insert(p.end(), profile.begin() + from, profile.begin() + to);
    return p;
}

// SOI, APP0, the profile in two APP2 pieces with a multi-picture APP2 between them, a
// quantisation table, the start of scan and a few bytes of scan data.
Bytes JpegWithProfile(const Bytes& profile, size_t* profileEnd = nullptr) {
    Bytes jpeg;
    Append16(jpeg, 0xFFD8);
    Bytes jfif;
    AppendText(jfif, "JFIF");
    jfif.insert(jfif.end(), {0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    AppendSegment(jpeg, 0xFFE0, jfif);
    // Rounds down, so with an odd size the second piece is one byte longer. Together the two
    // always cover the profile without gap or overlap.
    const size_t half = profile.size() / 2;
    AppendSegment(jpeg, 0xFFE2, IccPiece(profile, 0, half, 1, 2));
    Bytes mpf;
    AppendText(mpf, "MPF");
    // This segment uses the same APP2 marker as the ICC pieces, so a reader has to go by the text
    // at the start of the payload and not by the marker.
    mpf.insert(mpf.end(), {0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0});
    AppendSegment(jpeg, 0xFFE2, mpf);
    AppendSegment(jpeg, 0xFFE2, IccPiece(profile, half, profile.size(), 2, 2));
    // The offset just behind the second piece. A file cut here or later holds the whole profile, a
    // shorter one does not.
    if (profileEnd != nullptr) *profileEnd = jpeg.size();
    AppendSegment(jpeg, 0xFFDB, Bytes(65, 1));
    AppendSegment(jpeg, 0xFFDA, Bytes(10, 0));
    // The last two bytes, FF D9, are the end-of-image marker.
    jpeg.insert(jpeg.end(), {0x12, 0x34, 0x56, 0xFF, 0xD9});
    return jpeg;
}

// The picture file's profile loads as the RGB profile and switches the set on; the file goes.
void ExpectLoadsAsRgb(CMangaICCProfiles& icc, bool (CMangaICCProfiles::*load)(const std::wstring&),
                      const std::wstring& path, const Bytes& profile) {
    // The loader is passed as a member pointer so that JPEG and PNG share these checks. The set
    // should arrive switched off, or its being enabled afterwards would prove nothing. The file is
    // deleted at the end, so this must be the caller's last use of the path.
    EXPECT_TRUE((icc.*load)(path));
    EXPECT_EQ(icc.GetRgbData(), profile);
    EXPECT_TRUE(icc.GetEnabled());
    neet::RemoveFile(path);
}

// A damaged picture file: the reader finds nothing and leaves its output empty, and the set
// loads no profile from it.
void ExpectNoProfileIn(const std::wstring& path,
                       bool (*read)(const std::wstring&, std::vector<uint8_t>&),
                       bool (CMangaICCProfiles::*load)(const std::wstring&)) {
    // Filled beforehand so that a reader which fails without clearing its output is caught.
    Bytes got = {1, 2, 3};
    EXPECT_FALSE(read(path, got));
    EXPECT_TRUE(got.empty());
    CMangaICCProfiles icc;
    // Expects the loader itself to return false. PNG files whose scan reaches a complete iCCP
    // chunk return true even when nothing loads, so those are checked in their own tests instead.
    EXPECT_FALSE((icc.*load)(path));
    EXPECT_FALSE(icc.HasRgbProfile());
}

TEST(IccJpeg, ProfileSplitOverTwoSegmentsIsJoined) {
    const Bytes profile = SrgbProfile();
    const std::wstring path = TempPath("split.jpg");
    // The reader has to skip the segment lying between the two pieces and put them together by
    // number into the exact original bytes.
    WriteBytes(path, JpegWithProfile(profile));
    Bytes read;
    EXPECT_TRUE(neet::ReadJpegIccProfile(path, read));
    EXPECT_EQ(read, profile);  // the multi-picture segment between the pieces is not part of it
    CMangaICCProfiles icc;
    ExpectLoadsAsRgb(icc, &CMangaICCProfiles::LoadFromJpeg, path, profile);
    EXPECT_EQ(icc.GetRgbName(), L"sRGB");
}

// A JPEG written by Qt's libjpeg writer, with the profile Qt makes for a colour space.
TEST(IccJpeg, FileWrittenByQtLoadsItsProfile) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 60));
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const std::wstring path = TempPath("qt.jpg");
    ASSERT_TRUE(picture.save(QString::fromStdWString(path), "JPEG"));
    Bytes read;
    ASSERT_TRUE(neet::ReadJpegIccProfile(path, read));
    bool isCmyk = true;
    std::wstring name;
    EXPECT_TRUE(neet::GetProfileInfo(read.data(), int64_t(read.size()), isCmyk, name));
    EXPECT_FALSE(isCmyk);
    // There is no byte array to compare with, because Qt makes the profile itself. Instead the
    // extracted bytes are handed back to Qt, which must recognise the same colour space in them.
    EXPECT_EQ(QColorSpace::fromIccProfile(
                  QByteArray(reinterpret_cast<const char*>(read.data()), int(read.size()))),
              QColorSpace(QColorSpace::AdobeRgb));
    CMangaICCProfiles icc;
    ExpectLoadsAsRgb(icc, &CMangaICCProfiles::LoadFromJpeg, path, read);
}

TEST(IccJpeg, FilesWithoutAProfileLoadNothing) {
    // One set goes through all five attempts, so the checks at the end show that none of them left
    // a profile behind or switched it on.
    CMangaICCProfiles icc;
    const std::wstring path = TempPath("none.jpg");
    Bytes jpeg;
    Append16(jpeg, 0xFFD8);
    AppendSegment(jpeg, 0xFFDB, Bytes(65, 1));
    AppendSegment(jpeg, 0xFFDA, Bytes(10, 0));
    WriteBytes(path, jpeg);
    EXPECT_FALSE(icc.LoadFromJpeg(path));
    EXPECT_FALSE(icc.LoadFromJpeg(TempPath("missing.jpg")));
    WriteBytes(path, Bytes());
    EXPECT_FALSE(icc.LoadFromJpeg(path));
    // A PNG is not a JPEG.
    EXPECT_FALSE(icc.LoadFromJpeg(Wide(kPngDir + "icc_profile.png")));
    EXPECT_FALSE(icc.HasRgbProfile());
    EXPECT_FALSE(icc.GetEnabled());
    neet::RemoveFile(path);
}

TEST(IccJpeg, ShortApp2SegmentsLoadNothing) {
    // Segment lengths 2 to 15 leave no room for the 14-byte piece header; 16 is a header and
    // an empty piece. None of them holds a profile, and none may be read as a negative size.
    const std::wstring path = TempPath("short.jpg");
    // Lengths 0 and 1 are smaller than the field itself, so subtracting its two bytes would go
    // below zero. 2 is an empty payload.
    for (int length = 0; length <= 16; ++length) {
        Bytes jpeg;
        Append16(jpeg, 0xFFD8);
        Append16(jpeg, 0xFFE2);
        Append16(jpeg, static_cast<uint32_t>(length));
        Bytes payload = IccPiece(Bytes(), 0, 0, 1, 1);
        // Cuts the 14-byte header to what the declared length leaves: length 15 keeps 13 bytes,
        // length 16 all 14 with no profile behind them. Lengths below 2 keep nothing.
        payload.resize(static_cast<size_t>(std::max(length - 2, 0)));
        jpeg.insert(jpeg.end(), payload.begin(), payload.end());
        AppendSegment(jpeg, 0xFFDA, Bytes(10, 0));
        WriteBytes(path, jpeg);
        SCOPED_TRACE(testing::Message() << "length " << length);
        ExpectNoProfileIn(path, neet::ReadJpegIccProfile, &CMangaICCProfiles::LoadFromJpeg);
    }
    neet::RemoveFile(path);
}

TEST(IccJpeg, SegmentPastTheEndOfTheFileLoadsNothing) {
    const Bytes profile = SrgbProfile();
    Bytes jpeg;
    Append16(jpeg, 0xFFD8);
    // A complete and correct single piece, so the declared length is the one thing that can make
    // the reader refuse it.
    Bytes piece = IccPiece(profile, 0, profile.size(), 1, 1);
    Append16(jpeg, 0xFFE2);
    Append16(jpeg, 0xFFFF);  // declares far more than follows
    jpeg.insert(jpeg.end(), piece.begin(), piece.end());
    const std::wstring path = TempPath("long.jpg");
    WriteBytes(path, jpeg);
    ExpectNoProfileIn(path, neet::ReadJpegIccProfile, &CMangaICCProfiles::LoadFromJpeg);
    neet::RemoveFile(path);
}

TEST(IccJpeg, CutAnywhereLoadsNothingOrTheWholeProfile) {
    const Bytes profile = SrgbProfile();
    size_t profileEnd = 0;
    const Bytes jpeg = JpegWithProfile(profile, &profileEnd);
    const std::wstring path = TempPath("cut.jpg");
    // Tries each prefix, from the empty file to the whole one. profileEnd splits them into those
    // that must give the profile and those that must not.
    for (size_t n = 0; n <= jpeg.size(); ++n) {
        WriteBytes(path, jpeg, n);
        Bytes read;
        const bool found = neet::ReadJpegIccProfile(path, read);
        if (n < profileEnd) {
            // A cut inside the second piece leaves the first alone, which is no profile.
            if (found) {
                // The reader may return the pieces it has without checking that all arrived, so
                // before profileEnd the test demands only that the result is not the full profile.
                EXPECT_NE(read, profile) << n;
            }
        } else {
            // Cuts in the table, the scan or the end marker do not matter: once both pieces are
            // complete, the rest of the picture is not needed.
            EXPECT_TRUE(found) << n;
            EXPECT_EQ(read, profile) << n;
        }
        // Whatever was found, only a whole profile is taken.
        if (n + 1 >= profileEnd && n <= profileEnd + 1) {
            // Runs for the three lengths around profileEnd: one byte short must load nothing,
            // while the exact length and one more must load and switch the set on.
            CMangaICCProfiles icc;
            EXPECT_EQ(icc.LoadFromJpeg(path), n >= profileEnd) << n;
            EXPECT_EQ(icc.HasRgbProfile(), n >= profileEnd) << n;
            EXPECT_EQ(icc.GetEnabled(), n >= profileEnd) << n;
        } else if (found && n < profileEnd) {
            // At the other cuts the loader is tried only when the reader returned something. An
            // incomplete profile fails to open there, which is what keeps it out of the set.
            CMangaICCProfiles icc;
            EXPECT_FALSE(icc.LoadFromJpeg(path)) << n;
            EXPECT_FALSE(icc.HasRgbProfile()) << n;
        }
    }
    neet::RemoveFile(path);
}

// --- Profiles embedded in PNG files -----------------------------------------------------------

void AppendChunk(Bytes& out, const char* type, const Bytes& data, bool badCrc = false) {
    // The stored length counts the data alone, leaving out type and checksum. The checksum covers
    // type and data but not the length, so the two are first joined in one buffer.
    Append32(out, static_cast<uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    neet::CCrc32 crc;
    // Flipping the lowest bit gives a checksum that is certain to be wrong, whatever the data.
    const uint32_t sum = crc.Compute(typed.data(), int64_t(typed.size())) ^ (badCrc ? 1u : 0u);
    out.insert(out.end(), typed.begin(), typed.end());
    Append32(out, sum);
}

Bytes Deflate(const Bytes& data) {
    // Data that does not compress comes out slightly larger than it went in, so the buffer has
    // some room to spare: 600 bytes get 600 + 6 + 64 = 670. It is cut to the real length
    // afterwards.
    Bytes out(data.size() + data.size() / 100 + 64);
    int length = 0;
    EXPECT_TRUE(neet::Compress(data.data(), int(data.size()), out.data(), length, int(out.size())));
    out.resize(static_cast<size_t>(length));
    return out;
}

Bytes IccpData(const std::string& name, int method, const Bytes& stream) {
    // The order inside an iCCP chunk: name, a zero as terminator, one byte for the compression
    // method, then the compressed profile. Method 0, deflate, is the one PNG defines.
    Bytes d;
    AppendText(d, name);
    d.push_back(0);
    d.push_back(static_cast<uint8_t>(method));
    d.insert(d.end(), stream.begin(), stream.end());
    return d;
}

Bytes PngWithChunk(const Bytes& iccp, size_t* chunkEnd = nullptr, bool badCrc = false) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // One pixel by one pixel, 8 bits a channel, colour type 6, which is RGB with alpha.
    Bytes ihdr;
    Append32(ihdr, 1);
    Append32(ihdr, 1);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    AppendChunk(png, "IHDR", ihdr);
    AppendChunk(png, "iCCP", iccp, badCrc);
    // The offset just behind the checksum of the iCCP chunk, the first length at which a cut file
    // can still give its profile.
    if (chunkEnd != nullptr) *chunkEnd = png.size();
    // Five bytes are the whole picture: one filter byte for the single row and four for its one
    // pixel.
    AppendChunk(png, "IDAT", Deflate(Bytes(5, 0)));
    AppendChunk(png, "IEND", Bytes());
    return png;
}

TEST(IccPng, RealFileLoadsItsProfile) {
    CMangaICCProfiles icc;
    EXPECT_TRUE(icc.LoadFromPng(Wide(kPngDir + "icc_profile.png")));
    EXPECT_TRUE(icc.HasRgbProfile());
    EXPECT_FALSE(icc.GetRgbName().empty());
    bool isCmyk = true;
    std::wstring name;
    // Reads the stored bytes a second time, independently of the set, to show that they are the
    // profile the set took its name from.
    EXPECT_TRUE(neet::GetProfileInfo(icc.GetRgbData().data(), int64_t(icc.GetRgbData().size()),
                                     isCmyk, name));
    EXPECT_FALSE(isCmyk);
    EXPECT_EQ(name, icc.GetRgbName());
    EXPECT_TRUE(icc.GetEnabled());
}

TEST(IccPng, RealFilesWithoutASoundProfileLoadNothing) {
    // Its iCCP chunk holds a stream without the zlib header (Pillow reads no profile either);
    // compression method 1 in the other. The scan ends at the chunk, nothing loaded.
    for (const char* file : {"icc_profile_none.png", "unknown_compression_method.png"}) {
        // True means that the scan found an iCCP chunk, not that a profile was loaded. Callers
        // have to ask HasRgbProfile to learn that.
        CMangaICCProfiles icc;
        EXPECT_TRUE(icc.LoadFromPng(Wide(kPngDir + file))) << file;
        EXPECT_FALSE(icc.HasRgbProfile()) << file;
        EXPECT_FALSE(icc.GetEnabled()) << file;
    }
    {
        // No iCCP chunk at all.
        CMangaICCProfiles icc;
        // False, in contrast to the files above: the scan went through the file without meeting an
        // iCCP chunk.
        EXPECT_FALSE(icc.LoadFromPng(Wide(kPngDir + "hopper.png")));
        EXPECT_FALSE(icc.HasRgbProfile());
    }
    for (const char* file : {"broken.png", "broken_data_stream.png", "truncated_end_chunk.png",
                             "png_decompression_dos.png"}) {
        CMangaICCProfiles icc;
        // The return value is left unchecked because it says only how far the scan came. What
        // matters for these files is that no profile is loaded.
        icc.LoadFromPng(Wide(kPngDir + file));
        EXPECT_FALSE(icc.HasRgbProfile()) << file;
    }
}

TEST(IccPng, SyntheticProfileLoads) {
    const Bytes profile = SrgbProfile();
    const std::wstring path = TempPath("good.png");
    // Checks the chunk builder as well: the damaged files below differ from this one by single
    // faults, so their failures mean something only if this file loads.
    WriteBytes(path, PngWithChunk(IccpData("sRGB", 0, Deflate(profile))));
    CMangaICCProfiles icc;
    ExpectLoadsAsRgb(icc, &CMangaICCProfiles::LoadFromPng, path, profile);
}

TEST(IccPng, NameLengthLimit) {
    // 79 bytes and the terminator fill the 80 a name may take; one more byte and the
    // terminator is missing where it must be.
    const Bytes stream = Deflate(SrgbProfile());
    const std::wstring path = TempPath("name.png");
    // The shortest name, the two lengths on either side of the limit, and one far beyond it. The
    // read returns true for all four, and only the output tells accepted from refused.
    for (size_t length : {size_t(1), size_t(79), size_t(80), size_t(300)}) {
        WriteBytes(path, PngWithChunk(IccpData(std::string(length, 'n'), 0, stream)));
        Bytes read;
        EXPECT_TRUE(neet::ReadPngIccProfile(path, read)) << length;
        EXPECT_EQ(!read.empty(), length <= 79) << length;
    }
    neet::RemoveFile(path);
}

TEST(IccPng, DamagedChunksLoadNothing) {
    const Bytes profile = SrgbProfile();
    const Bytes stream = Deflate(profile);
    // Half a stream inflates without reaching its end, so it must be refused even though its first
    // bytes are good.
    Bytes cutStream(stream.begin(), stream.begin() + stream.size() / 2);
    Bytes badStream = stream;
    // XOR with a value other than zero is certain to change the byte, here in the middle of the
    // stream, behind its header.
    badStream[badStream.size() / 2] ^= 0x5a;
    Bytes noTerminator(100, 'x');
    Bytes terminatorLast(10, 'x');
    terminatorLast.push_back(0);  // no compression method after it
    Bytes emptyName = IccpData("", 0, stream);
    const struct {
        const char* what;
        Bytes chunk;
        bool badCrc;
    } cases[] = {
        {"name without terminator", noTerminator, false},
        {"terminator is the last byte", terminatorLast, false},
        {"empty name", emptyName, false},
        {"empty chunk", Bytes(), false},
        {"method 1", IccpData("sRGB", 1, stream), false},
        {"stream cut short", IccpData("sRGB", 0, cutStream), false},
        {"stream that does not inflate", IccpData("sRGB", 0, badStream), false},
        {"not zlib at all", IccpData("sRGB", 0, Bytes(64, 0xee)), false},
        {"no stream", IccpData("sRGB", 0, Bytes()), false},
        {"profile that does not open", IccpData("sRGB", 0, Deflate(Bytes(600, 7))), false},
        {"wrong CRC", IccpData("sRGB", 0, stream), true},
    };
    const std::wstring path = TempPath("damaged.png");
    // In all but the last case the checksum is right, so the contents alone must lead to the
    // refusal. The last case has good contents and a wrong checksum. The 600 sevens inflate
    // properly and are turned away only when opened as a profile.
    for (const auto& c : cases) {
        WriteBytes(path, PngWithChunk(c.chunk, nullptr, c.badCrc));
        CMangaICCProfiles icc;
        EXPECT_TRUE(icc.LoadFromPng(path)) << c.what;  // the scan ends at the chunk
        EXPECT_FALSE(icc.HasRgbProfile()) << c.what;
        EXPECT_FALSE(icc.GetEnabled()) << c.what;
    }
    neet::RemoveFile(path);
}

TEST(IccPng, HugeDeclaredLengthsLoadNothing) {
    const Bytes stream = Deflate(SrgbProfile());
    const std::wstring path = TempPath("huge.png");
    // Read as a signed 32-bit number, the first is -1 and the second the smallest int; the third
    // is the largest int, to which nothing can be added. The last, 16777216, is an ordinary number
    // that still reaches far past the end of the file.
    for (uint32_t declared : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x01000000u}) {
        // An iCCP chunk would be read and a tEXt chunk skipped, so both uses of the declared
        // length are tried.
        for (const char* type : {"iCCP", "tEXt"}) {
            Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
            Append32(png, declared);
            AppendText(png, type);
            Bytes data = IccpData("sRGB", 0, stream);
            png.insert(png.end(), data.begin(), data.end());
            WriteBytes(path, png);
            SCOPED_TRACE(testing::Message() << declared << type);
            // Here the loader must return false, unlike for the damaged chunks above: the chunk
            // does not fit in the file, so the scan cannot complete it.
            ExpectNoProfileIn(path, neet::ReadPngIccProfile, &CMangaICCProfiles::LoadFromPng);
        }
    }
    neet::RemoveFile(path);
}

TEST(IccPng, InflatedSizeLimit) {
    // A sound profile padded to exactly the limit inflates and loads; one byte more is refused
    // before it is held whole.
    Bytes padded = SrgbProfile();
    // Zeros compress very well, so a small file grows to the full limit. The limit therefore has
    // to be applied to the inflated size and not to the size of the chunk.
    padded.resize(static_cast<size_t>(neet::kIccMaxProfileBytes), 0);
    const std::wstring path = TempPath("limit.png");
    WriteBytes(path, PngWithChunk(IccpData("sRGB", 0, Deflate(padded))));
    Bytes read;
    EXPECT_TRUE(neet::ReadPngIccProfile(path, read));
    EXPECT_EQ(read.size(), padded.size());
    padded.push_back(0);
    WriteBytes(path, PngWithChunk(IccpData("sRGB", 0, Deflate(padded))));
    // read still holds the profile from the first file, so finding it empty shows that the refusal
    // also clears old output. The return stays true because the chunk was found.
    EXPECT_TRUE(neet::ReadPngIccProfile(path, read));
    EXPECT_TRUE(read.empty());
    neet::RemoveFile(path);
}

TEST(IccPng, CutAnywhereLoadsNothingOrTheWholeProfile) {
    const Bytes profile = SrgbProfile();
    size_t chunkEnd = 0;
    const Bytes png = PngWithChunk(IccpData("sRGB", 0, Deflate(profile)), &chunkEnd);
    const std::wstring path = TempPath("cut.png");
    // Covers each prefix from the empty file to the whole one. read is made anew for each, so
    // nothing can carry over from a longer result.
    for (size_t n = 0; n <= png.size(); ++n) {
        WriteBytes(path, png, n);
        Bytes read;
        // The return value is not used: the test is about whether bytes come out, and which ones.
        neet::ReadPngIccProfile(path, read);
        // The chunk's CRC is its last word: cut anywhere before its end, nothing.
        EXPECT_EQ(read.empty(), n < chunkEnd) << n;
        if (!read.empty()) {
            // What comes out must be complete. A profile inflated from part of a chunk must not be
            // handed over.
            EXPECT_EQ(read, profile) << n;
        }
        if (n + 1 >= chunkEnd && n <= chunkEnd) {
            // Loads at just two lengths, one byte before the end of the chunk and exactly at it,
            // where the result has to change from nothing to a loaded and enabled set. The chunks
            // after it are not needed.
            CMangaICCProfiles icc;
            icc.LoadFromPng(path);
            EXPECT_EQ(icc.HasRgbProfile(), n >= chunkEnd) << n;
            EXPECT_EQ(icc.GetEnabled(), n >= chunkEnd) << n;
        }
    }
    neet::RemoveFile(path);
}

}  // namespace icc_profiles_test
