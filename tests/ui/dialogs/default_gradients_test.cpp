// The built-in gradients: the presets in order, stored, at their revert points, with both ends
// pinned.
#include "ui/dialogs/default_gradients.h"
#include "image/plain/gradient_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace default_gradients_test {

TEST(DefaultGradients, PresetsAreStoredWholeGradients) {
    std::vector<neet::CGradient> list = {neet::CGradient::MakeDefault(L"first")};
    defaultGradients(list);
    const std::vector<neet::CGradient> presets = neet::MakeDefaultGradientList();
    ASSERT_EQ(list.size(), presets.size() + 1);
    EXPECT_EQ(list[0].name, L"first");  // appended after what was there
    for (size_t i = 1; i < list.size(); ++i) {
        const neet::CGradient& g = list[i];
        EXPECT_EQ(g.name, presets[i - 1].name) << i;
        EXPECT_EQ(g.stops.size(), presets[i - 1].stops.size()) << i;
        EXPECT_TRUE(g.GetStoredFlag()) << i;
        EXPECT_FALSE(g.IsModified()) << i;
        ASSERT_GE(g.stops.size(), 2u) << i;
        EXPECT_EQ(g.stops.front().position, 0.0) << i;
        EXPECT_EQ(g.stops.back().position, 1.0) << i;
        for (size_t k = 1; k < g.stops.size(); ++k)
            EXPECT_LT(g.stops[k - 1].position, g.stops[k].position) << i << " " << k;
    }
}

}  // namespace default_gradients_test
