// The save-option, print and rasterize tables: their English rows in every language, the ids
// between and around them without a text, and the export dialog's texts in the general table.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/general_text.h"
#include "text/messages/raster_text.h"
#include "text/messages/save_option_text.h"

namespace save_option_text_test {

using Table = QString (*)(int);

// `lookUp` is the function that is really called, while `table` is only a label for the failure
// message, so the two have to be kept in step by hand.
struct TRow {
    const char* table;
    Table lookUp;
    int id;
    const char* english;
};

// For the raster table this is a sample: ids 1, 2, 3, 5, 7, 8, 9 and 21 have their wording
// unchecked here, and only the coverage test below requires that they have a text.
const TRow kRows[] = {
    {"option", uiTextSaveOption, 0, "Save Settings"},
    {"option", uiTextSaveOption, 1, "Transparent PNG"},
    {"option", uiTextSaveOption, 2, "24-bit PNG"},
    {"option", uiTextSaveOption, 3, "Quality"},
    {"option", uiTextSaveOption, 4, "JPEG format deteriorates."},
    {"option", uiTextSaveOption, 5,
     "If you want to save a file with high quality, we recommend saving as a PNG."},
    {"option", uiTextSaveOption, 14, "Grayscale PNG"},
    {"option", uiTextSaveOption, 20, "Save Transparency"},
    {"option", uiTextSaveOption, 21, "Opaque"},
    {"option", uiTextSaveOption, 22, "Transparent GIF"},
    {"print", uiTextPrint, 0, "Print"},
    {"print", uiTextPrint, 1, "Print to Fit Paper"},
    {"print", uiTextPrint, 2, "Use Image Resolution"},
    {"print", uiTextPrint, 3, "Printing Scale"},
    {"raster", uiTextRaster, 0, "Rasterize Option"},
    {"raster", uiTextRaster, 4, "Force black or white as a layer color"},
    {"raster", uiTextRaster, 6, "Finish Line"},
    {"raster", uiTextRaster, 10, "Monochrome (1bpp)"},
    {"raster", uiTextRaster, 11, "Do not apply Halftoning"},
    {"raster", uiTextRaster, 20, "Canvas"},
    {"raster", uiTextRaster, 22, "Finish Line"},
    {"raster", uiTextRaster, 23, "Safe Line"},
    {"general", uiTextGeneral, 100, "Export Settings"},
    {"general", uiTextGeneral, 101, "Fits in the following size"},
    {"general", uiTextGeneral, 102, "File Format"},
    {"general", uiTextGeneral, 103, "Export Image"},
    {"general", uiTextGeneral, 1700, "Save PSD Settings"},
    {"general", uiTextGeneral, 1701, "Do not save alpha channel (24bpp)"},
};

// The ids with a text, each table's only ones.
struct TCoverage {
    const char* table;
    Table lookUp;
    std::vector<int> ids;
};

// Counts the non-empty answers for ids -1000 to 4999. The wide sweep finds a stray text far from
// the listed ids, which a look at the nearby ids alone would miss.
int CountTexts(Table lookUp) {
    int count = 0;
    for (int id = -1000; id < 5000; ++id) count += !lookUp(id).isEmpty();
    return count;
}

class SaveOptionTextTest : public LanguageTest {};

TEST_F(SaveOptionTextTest, EnglishRowsInEveryLanguage) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        for (const TRow& row : kRows)
            EXPECT_EQ(row.lookUp(row.id), QString::fromUtf8(row.english))
                << row.table << " " << row.id << " in " << language;
    }
}

// The count and the id-by-id check work together. For the print table the sweep must find 4 texts
// and ids 0 to 3 must be the ones that have them, so a text at id 500 would raise the count to 5
// and fail.
TEST_F(SaveOptionTextTest, OnlyTheListedIdsHaveTexts) {
    const TCoverage tables[] = {
        {"option", uiTextSaveOption, {0, 1, 2, 3, 4, 5, 14, 20, 21, 22}},
        {"print", uiTextPrint, {0, 1, 2, 3}},
        {"raster", uiTextRaster, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23}},
    };
    // English and Polish are the two ends of the language range that the test above walks in full.
    for (int language : {kLangEnglish, kLangPolish}) {
        use(language, false);
        for (const TCoverage& t : tables) {
            EXPECT_EQ(CountTexts(t.lookUp), int(t.ids.size())) << t.table;
            // The window has to reach past the highest listed id, now 23. A listed id beyond 30
            // would be counted but never looked at on its own.
            for (int id = -3; id <= 30; ++id) {
                const bool listed = std::find(t.ids.begin(), t.ids.end(), id) != t.ids.end();
                EXPECT_EQ(t.lookUp(id).isEmpty(), !listed) << t.table << " " << id;
            }
        }
    }
    use(kLangEnglish, false);
    // 99 lies just below the export texts, and 1699 and 1702 enclose the two PSD rows. The general
    // table is only probed at these ids, not swept like the others.
    for (int id : {99, 106, 1699, 1702}) EXPECT_TRUE(uiTextGeneral(id).isEmpty()) << id;
}
}  // namespace save_option_text_test
