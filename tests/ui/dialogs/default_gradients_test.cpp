// The built-in gradients: all 109 in their fixed order with their names, the made ones from the
// presets and the resource ones as their files describe them, each stored at its revert point;
// a resource that is missing adds nothing.
#include "ui/dialogs/default_gradients.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <set>
#include <string>
#include <vector>

#include "formats/gradient/gradient_file.h"
#include "image/plain/gradient_edit.h"

namespace default_gradients_test {

using neet::CGradient;

// The names in list order: the four made ramps, the twelve first resources, the families, the
// twelve made patterns.
std::vector<std::wstring> ExpectedNames() {
    // The full list is 4 + 12 + 81 + 12 = 109 names. The order matters as much as the spelling,
    // because the tests below find gradients by index.
    std::vector<std::wstring> names = {L"Fore Color -> BG Color", L"Fore Color -> BG Color 2",
                                       L"BG Color -> Fore Color", L"BG Color -> Fore Color 2"};
    for (const wchar_t* n :
         {L"Blue Neon", L"Chamomile", L"Citron", L"Fireplace", L"Hibiscus", L"Lollipop", L"Red Hot",
          L"Relax", L"Retro", L"Twilight", L"Vivid", L"Warm"})
        names.push_back(n);
    const struct {
        const wchar_t* text;
        int members;
    } families[] = {
        {L"Hydrangea", 1},
        {L"Antique", 1},
        {L"Aurora", 3},
        {L"Cassis", 1},
        {L"Colorful", 1},
        {L"Chic", 2},
        {L"Sepia", 5},
        {L"Denim", 1},
        {L"Noir", 1},
        {L"Pastel", 2},
        {L"Peach", 1},
        {L"Macaroon", 1},
        {L"Agate", 1},
        {L"Rose", 1},
        {L"Dark Forest", 1},
        {L"Summer", 3},
        {L"Summer Forest", 1},
        {L"Dawn", 1},
        {L"Gold - Gloss", 3},
        {L"Gold", 5},
        {L"Silver - Gloss", 2},
        {L"Silver", 4},
        {L"Autumn Foliage", 1},
        {L"Autumn", 3},
        {L"Spring", 3},
        {L"Blue Sky", 2},
        {L"Light Color Gradient", 6},
        {L"Morning Glow", 2},
        {L"Winter", 3},
        {L"Copper - Gloss", 4},
        {L"Copper", 4},
        {L"Dark Color Gradient", 2},
        {L"Gemstone - Amethyst", 1},
        {L"Gemstone - Fluorite", 1},
        {L"Gemstone - Malachite", 1},
        {L"Night Sky", 1},
        {L"Cherry Blossoms at Night", 1},
        {L"Dawing Sky", 1},
        {L"Dusk", 3},
    };
    for (const auto& f : families) {
        // A family of one keeps its bare name; larger ones are numbered from 1, so Aurora gives
        // "Aurora 1" to "Aurora 3".
        if (f.members == 1) {
            names.push_back(f.text);
            continue;
        }
        // The inner brackets build a std::wstring first; without them two plain character pointers
        // would be added, which does not compile.
        for (int k = 1; k <= f.members; ++k) names.push_back(f.text + (L" " + std::to_wstring(k)));
    }
    // The four stripe names occur twice, so a name does not identify a gradient and the lists have
    // to be compared by position.
    for (const wchar_t* n :
         {L"Barber Pole", L"Barber Pole 2", L"Stripe (50:50)", L"Stripe (34:66)", L"Stripe (25:75)",
          L"Stripe (10:90)", L"Stripe (50:50)", L"Stripe (34:66)", L"Stripe (25:75)",
          L"Stripe (10:90)", L"Spectrum", L"Spectrum 2"})
        names.push_back(n);
    return names;
}

TEST(DefaultGradients, TheBuiltInsInOrderWithTheirNames) {
    // The list starts with one entry to show that the call appends and does not clear, which
    // shifts every built-in up by one below.
    std::vector<CGradient> list = {CGradient::MakeDefault(L"first")};
    defaultGradients(list);
    ASSERT_EQ(list.size(), size_t(kBuiltinGradientCount) + 1);
    EXPECT_EQ(list[0].name, L"first");  // appended after what was there
    const std::vector<std::wstring> names = ExpectedNames();
    ASSERT_EQ(names.size(), size_t(kBuiltinGradientCount));
    for (size_t i = 0; i < names.size(); ++i) {
        const CGradient& g = list[i + 1];
        EXPECT_EQ(g.name, names[i]) << i + 1;
        // Name and saved name must agree and the stored flag be set, or a gradient nobody touched
        // would already count as modified.
        EXPECT_EQ(g.savedName, names[i]) << i + 1;
        EXPECT_TRUE(g.GetStoredFlag()) << i + 1;
        EXPECT_FALSE(g.IsModified()) << i + 1;
        ASSERT_GE(g.stops.size(), 2u) << i + 1;
        EXPECT_EQ(g.stops.front().position, 0.0) << i + 1;
        EXPECT_EQ(g.stops.back().position, 1.0) << i + 1;
        // Neighbouring stops may share a position, as a hard colour edge needs, but may not run
        // backwards.
        for (size_t k = 1; k < g.stops.size(); ++k)
            EXPECT_LE(g.stops[k - 1].position, g.stops[k].position) << i + 1 << " " << k;
    }
}

TEST(DefaultGradients, MadeGradientsComeFromThePresets) {
    std::vector<CGradient> list;
    defaultGradients(list);
    const std::vector<CGradient> made = neet::MakeDefaultGradientList();
    ASSERT_EQ(made.size(), 16u);
    // The first four lead the list, the other twelve end it.
    for (size_t i = 0; i < 16; ++i) {
        // With 109 entries, made gradient 3 is at 3, but made gradient 4 is at 109 - 16 + 4 = 97
        // and the last at 108. The resource gradients fill the space between.
        const size_t at = i < 4 ? i : list.size() - 16 + i;
        EXPECT_EQ(list[at].stops, made[i].stops) << i;
        EXPECT_EQ(list[at].spread, made[i].spread) << i;
        // An empty import file name tells a made gradient from one loaded out of a resource.
        EXPECT_TRUE(list[at].importFileName.empty()) << i;
    }
}

TEST(DefaultGradients, ResourceGradientsAreLinearOwnColourStopsAsDesigned) {
    std::vector<CGradient> list;
    defaultGradients(list);
    // Only these seven repeat; "Gold 5" and "Silver 3" are left out on purpose of the check and
    // must have spread 0.
    const std::set<std::wstring> repeated = {L"Gold 1",   L"Gold 2",   L"Gold 3",  L"Gold 4",
                                             L"Silver 1", L"Silver 2", L"Silver 4"};
    // Collected over all the gradients, to show afterwards that each of the four interpolation
    // kinds is used somewhere and no other is.
    std::set<int> curves;
    // 4 to 96 are the 93 resource gradients: the twelve single ones and the 81 family members.
    for (size_t i = 4; i < 97; ++i) {
        const CGradient& g = list[i];
        // The trace takes a narrow string, so the wide name goes through QString.
        SCOPED_TRACE(QString::fromStdWString(g.name).toStdString());
        EXPECT_FALSE(g.importFileName.empty());
        EXPECT_EQ(g.type, 0);
        EXPECT_EQ(g.antiAlias, 1);
        EXPECT_EQ(g.repeat, 1);
        EXPECT_EQ(g.hue, g.name == L"Autumn Foliage" ? 70 : 0);
        EXPECT_EQ(g.spread, repeated.count(g.name) ? 1 : 0);
        EXPECT_GE(g.stops.size(), 2u);
        EXPECT_LE(g.stops.size(), 15u);
        for (const neet::TGradientStop& s : g.stops) {
            EXPECT_EQ(s.colourType, neet::TGradientStop::kOwnColour);
            EXPECT_EQ(s.alpha, 1.0);
            curves.insert(s.interpolation);
        }
    }
    EXPECT_EQ(curves, (std::set<int>{0, 1, 2, 3}));
    // Skips the four made ramps, the twelve first resources and 29 family members. The name is
    // asserted next, so a change in the order stops the test here and not at a puzzling stop
    // count.
    const CGradient& gloss = list[4 + 12 + 29];
    ASSERT_EQ(gloss.name, L"Gold - Gloss 2");
    int atEdge = 0;
    // Two stops at one position make the sharp edge of the gloss. Exact comparison is meant: a
    // position rounded on loading would no longer match.
    for (const neet::TGradientStop& s : gloss.stops) atEdge += s.position == 0.503876 ? 1 : 0;
    EXPECT_EQ(atEdge, 2);
}

TEST(DefaultGradients, ResourceGradientsReadStraightFromTheEmbeddedBytes) {
    std::vector<CGradient> list;
    // The first argument is the bare resource name, from which the folder and the .mdg ending are
    // left out; the second is the name to display.
    ASSERT_TRUE(loadBuiltinGradient("Z0_Retro", "Shown", list));
    ASSERT_EQ(list.size(), 1u);
    QFile file(":/grads/Z0_Retro.mdg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    CGradient read;
    // Decoding the same bytes directly gives the expected stops, so the test needs no copy of the
    // gradient's contents.
    ASSERT_TRUE(neet::DecodeGradientMDG(bytes.constData(), size_t(bytes.size()), read));
    EXPECT_EQ(list[0].stops, read.stops);
    EXPECT_EQ(list[0].name, L"Shown");
    EXPECT_EQ(list[0].importFileName, L"Z0_Retro.mdg");
    EXPECT_FALSE(list[0].IsModified());
    // Reverting must not bring back a name from the file, so the display name has to be set before
    // the restore point is stored.
    list[0].Revert();
    EXPECT_EQ(list[0].name, L"Shown");  // the restore point has the display name too
}

// A gradient edited after its load leaves the next load of the same resource as the bytes say,
// under the next load's own name.
TEST(DefaultGradients, EachLoadIsFreshWhateverBecameOfAnEarlierOne) {
    std::vector<CGradient> list;
    ASSERT_TRUE(loadBuiltinGradient("Z0_Citron", "One", list));
    // A copy, not a reference: the stops are edited next, and the second load may move the list's
    // elements.
    const std::vector<neet::TGradientStop> stops = list[0].stops;
    ASSERT_GE(stops.size(), 2u);
    // Count, position and name are all changed, so that anything shared between the loads would
    // show in the second gradient.
    list[0].stops.pop_back();
    list[0].stops[0].position = 0.5;
    list[0].name = L"Edited";
    ASSERT_TRUE(loadBuiltinGradient("Z0_Citron", "Two", list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].stops, stops);
    EXPECT_EQ(list[1].name, L"Two");
    EXPECT_FALSE(list[1].IsModified());
    // The restore point is checked too, since it could carry the earlier edits even when the
    // visible stops are right.
    list[1].Revert();
    EXPECT_EQ(list[1].stops, stops);
    EXPECT_EQ(list[1].name, L"Two");
}

TEST(DefaultGradients, AMissingResourceAddsNothing) {
    std::vector<CGradient> list = {CGradient::MakeDefault(L"kept")};
    for (const char* name : {"NoSuchGradient", "", "Z0_Retro.mdg"})
        EXPECT_FALSE(loadBuiltinGradient(name, "x", list)) << name;
    // A failed load leaves the list as it was, without a blank entry at its end. The last name
    // fails although Z0_Retro exists, because the ending is not part of the name.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, L"kept");
}

}  // namespace default_gradients_test
