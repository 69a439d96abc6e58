#include <gtest/gtest.h>

#include "engine/text/font_list.h"
#include "text_gui_app.h"

namespace neet {
namespace {

// The start-up refresh builds the tables once; a later refresh keeps them (fonts installed
// later show after a restart).
TEST(FontTablesRefreshTest, BuildsOnceFromTheInstalledFaces) {
    EnsureTextTestApplication();
    ResetFontTablesForTesting();
    EXPECT_FALSE(FontTablesBuilt());
    EXPECT_TRUE(FontNameTable().empty());
    RefreshFontList();
    ASSERT_TRUE(FontTablesBuilt());
    const size_t count = FontNameTable().size();
    ASSERT_GT(count, 0u);
    EXPECT_EQ(FontCharSetTable().size(), count);
    EXPECT_EQ(LookupFontCharSet(L"IPAGothic"), 128);
    EXPECT_EQ(GlobalFontList().Count(), int32_t(count));
    GlobalFontList().Add(L"Later Face", 0);
    RefreshFontList();
    EXPECT_EQ(FontNameTable().size(), count);
    EXPECT_EQ(LookupFontIndex(L"Later Face"), -1);
}

}  // namespace
}  // namespace neet
