// The canvas-size and image-size tables: their English rows for every language and nothing in
// the gaps between them or around them.
#include <gtest/gtest.h>

#include <map>

#include "tests/text/language/language_fixture.h"
#include "text/messages/size_text.h"

namespace {

class SizeTextTest : public LanguageTest {};

// An id missing from the map is itself an expectation: 9, 12 and 14 must give an empty text.
const std::map<int, const char*> kCanvasSize = {{0, "Top Left"},      {1, "Top Center"},
                                                {2, "Top Right"},     {3, "Left"},
                                                {4, "Center"},        {5, "Right"},
                                                {6, "Bottom Left"},   {7, "Bottom Center"},
                                                {8, "Bottom Right"},  {10, "Width"},
                                                {11, "Height"},       {13, "Canvas Size"},
                                                {15, "Current size"}, {16, "Delete Cropped Area"}};

// Shares its id range with the canvas table but not its meaning: id 4 is "Constrain Proportions"
// here and "Center" there.
const std::map<int, const char*> kImageSize = {
    {0, "Width"},          {1, "Height"},    {4, "Constrain Proportions"}, {5, "Image Size"},
    {10, "Interpolation"}, {11, "Standard"}, {12, "Nearest Neighbor"}};

}  // namespace

TEST_F(SizeTextTest, EveryRowInEveryLanguageAndNothingBetween) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        // The range runs past both ends of both tables, whose last ids are 16 and 12, so every id
        // in it is checked either for its text or for being empty. A new row above 18 would need a
        // wider range.
        for (int id = -2; id <= 18; ++id) {
            const auto canvas = kCanvasSize.find(id);
            // A missing id is compared with a null QString, which equals an empty one, so either
            // form passes.
            EXPECT_EQ(uiTextCanvasSize(id),
                      canvas == kCanvasSize.end() ? QString() : QString(canvas->second))
                << id << " in " << language;
            const auto image = kImageSize.find(id);
            EXPECT_EQ(uiTextImageSize(id),
                      image == kImageSize.end() ? QString() : QString(image->second))
                << id << " in " << language;
        }
    }
    use(kLangEnglish);
}
