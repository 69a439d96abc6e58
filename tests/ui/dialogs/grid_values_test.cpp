// The grid dialog's values: the fields it opens with, and each tab's fields parsed into the grid
// settings, with text that is no number and values past the limits.
#include <gtest/gtest.h>

#include "engine/document/snap_state.h"
#include "ui/dialogs/grid_values.h"

namespace {

// The dialog's values are a plain struct of texts and list indexes, so both directions can be
// tested without a window. GridDialogValues turns grid settings into that struct, and
// ApplyGridDialogValues parses the fields of the chosen tab back into the settings. The tests fill
// a struct, change a few fields, apply it and read the grid. List indexes count from 0 and stand
// for the number one higher.
TEST(GridValues, FieldsFollowTheSettings) {
    neet::CMangaGridSetting grid;
    grid.SetMm(12.5, 1000.0 / 3);
    grid.SetCmX(2.25);
    grid.SetPixelX(64);
    grid.SetSubdivisions(4);
    // This is the last setter called, and the tab expected below is the one for divisions.
    grid.SetDivisions(3, 7);
    const TGridDialogValues values = GridDialogValues(grid);
    EXPECT_EQ(values.tab, neet::kGridDivisions);
    EXPECT_EQ(values.pixelWidth, "64");
    EXPECT_EQ(values.subdivisionIndex, 3);
    EXPECT_EQ(values.cmWidth, "2.25");
    EXPECT_EQ(values.mmWidth, "12.5");
    // 1000 / 3 is shown with six significant digits.
    EXPECT_EQ(values.mmHeight, "333.333");
    EXPECT_EQ(values.columnIndex, 2);
    EXPECT_EQ(values.rowIndex, 6);
}

TEST(GridValues, EachTabParsesItsFields) {
    struct TCase {
        int tab;
        const char* width;
        const char* height;
        int unit;
        double x;
        double y;
    };
    // Pixels read integers, centimetres and millimetres numbers; the setters clamp.
    const TCase cases[] = {
        {0, "64", "abc", neet::kGridPixels, 64, 5},
        {0, "5000", "4", neet::kGridPixels, 1000, 5},
        {0, "12.5", "5", neet::kGridPixels, 5, 5},
        {1, "2.5", "0.05", neet::kGridCentimetres, 2.5, 0.1},
        {1, "abc", "100.5", neet::kGridCentimetres, 0.1, 100},
        {2, "12.5", "7.25", neet::kGridMillimetres, 12.5, 7.25},
        {2, "1", "1000", neet::kGridMillimetres, 1, 1000},
        {2, "0.5", "1000.5", neet::kGridMillimetres, 1, 1000},
        {2, "abc", "", neet::kGridMillimetres, 1, 1},
        // An unknown tab counts as the pixel tab.
        {7, "40", "50", neet::kGridPixels, 40, 50},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + " " + c.width + " " + c.height);
        // A new grid for each row, so the limits are reached from the default settings and not
        // from the previous row's.
        neet::CMangaGridSetting grid;
        TGridDialogValues values = GridDialogValues(grid);
        values.tab = c.tab;
        // Pointers into the local struct, one pair for each unit, so a row can fill the fields
        // that belong to the unit it expects. The unknown tab 7 expects pixels and so fills the
        // pixel pair.
        QString* fields[][2] = {{&values.pixelWidth, &values.pixelHeight},
                                {&values.cmWidth, &values.cmHeight},
                                {&values.mmWidth, &values.mmHeight}};
        const int set = c.unit == neet::kGridPixels ? 0 : c.unit == neet::kGridCentimetres ? 1 : 2;
        *fields[set][0] = c.width;
        *fields[set][1] = c.height;
        // Text that is no number ends at the lower limit: "abc" gives 5 pixels, 0.1 cm or 1 mm.
        // "12.5" is no integer, so the pixel tab gives 5 for it as well. Past the upper limit 5000
        // pixels become 1000 and 100.5 cm become 100.
        ApplyGridDialogValues(values, grid);
        EXPECT_EQ(grid.GetUnit(), c.unit);
        const double x = set == 0 ? grid.pixelX : set == 1 ? grid.cmX : grid.mmX;
        const double y = set == 0 ? grid.pixelY : set == 1 ? grid.cmY : grid.mmY;
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
}

TEST(GridValues, ListsGiveCounts) {
    neet::CMangaGridSetting grid;
    TGridDialogValues values = GridDialogValues(grid);
    values.tab = neet::kGridDivisions;
    values.columnIndex = 0;
    // Index 99 stands for 100 rows, as index 0 stands for one column.
    values.rowIndex = 99;
    ApplyGridDialogValues(values, grid);
    EXPECT_EQ(grid.GetUnit(), neet::kGridDivisions);
    EXPECT_EQ(grid.divX, 1);
    EXPECT_EQ(grid.divY, 100);
    // The subdivision list is applied with the pixel tab chosen; index 9 gives 10.
    values.tab = neet::kGridPixels;
    values.subdivisionIndex = 9;
    ApplyGridDialogValues(values, grid);
    EXPECT_EQ(grid.GetSubdivisions(), 10);
}

}  // namespace
