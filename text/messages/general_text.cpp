#include "text/messages/general_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the translations and the tables' other rows are added with their windows.
const TTextRow kGeneralRows[] = {
    {100, {"Export Settings"}},
    {101, {"Fits in the following size"}},
    {102, {"File Format"}},
    {103, {"Export Image"}},
    {900, {"Edit Brush Size"}},
    {1700, {"Save PSD Settings"}},
    {1701, {"Do not save alpha channel (24bpp)"}},
    {2100, {"Brush"}},
    {2101, {"Previous Brush"}},
    {2102, {"Next Brush"}},
    {2103, {"Previous Size"}},
    {2104, {"Next Size"}},
    {2105, {"Brush Script Editor..."}},
    {2106, {"Initialize Base Point"}},
    {2107, {"Add a Brush from the Brush Store..."}},
    {2108, {"Export as File..."}},
    {2109, {"Import from File..."}},
    {2110, {"Brush Edit Dialog..."}},
    {2111, {"Simple Brush List Display"}},
    {2112, {"Reduce Opacity"}},
    {2113, {"Increase Opacity"}},
    {2114, {"Adjustment"}},
    {2200, {"(Global)"}},
    {2201, {"Use Global Settings"}},
    {2205, {"Anti-aliasing"}},
    {2206, {"Enable"}},
    {2207, {"Disable"}},
    {2300, {"Copy"}},
    {2301, {"Paste"}},
    {2400, {"Import from File..."}},
    {2401, {"Import from Clipboard"}},
    {2900, {"Specify Opacity"}},
    {2901, {"Opacity"}},
    {3400, {"Loading APNG Files"}},
    {3401, {"Convert to Animated GIF File"}},
    {3402, {"Load as Canvas"}},
    {3403, {"Convert to MP4 File"}},
    {3500, {"Clipboard Selection"}},
    {3501, {"Clipboard with Multiple Layers"}},
    {3502, {"OS Standard Clipboard"}},
    {4600, {"Editing Palette Group Names"}},
    {4800, {"Specify the Amount of Movement"}},
    {4801, {"X (Horizontal)"}},
    {4802, {"Y (Vertical)"}},
};

const TTextRow kLayerRows[] = {
    // The layer list's context menu.
    {100, {"Set foreground color as layer color"}},
    {101, {"Set layer color as foreground color"}},
    {104, {"Combine In Folder"}},
    {105, {"Import As Selection"}},
    {106, {"Import As Selection (Add)"}},
    {107, {"Import an Image as a New Layer..."}},
    {108, {"Cannot add to this layer position"}},
    {109, {"Convert Text Layer to Image Layer"}},
    {110, {"Merge Folder"}},
    {111, {"Merge Selected Layers"}},
    {112, {"Ungroup Layers"}},
    {115, {"Text"}},
    {116, {"Copy Style"}},
    {117, {"Apply Copied Style"}},
    {120, {"None (UI Color)"}},
    {121, {"  Light Blue"}},
    {122, {"  Blue"}},
    {123, {"  Purple"}},
    {124, {"  Red"}},
    {125, {"  Orange"}},
    {126, {"  Yellow"}},
    {127, {"  Light Green"}},
    {128, {"  Green"}},
    {129, {"  Brown"}},
    {130, {"  Gray"}},
    // The merge-all dialog.
    {200, {"Merge All Layers"}},
    {203, {"Merge Including Background Color (Recommended)"}},
    {204, {"Preserve Invisible Layers"}},
    {205, {"Preserve Text Layers"}},
    {302, {"Protect Alpha"}},
    {303, {"Clipping"}},
    {304, {"Lock"}},
    {305, {"Visible"}},
    {306, {"Draft"}},
    {307, {"Show Property Dialog..."}},
    // The layer properties dialog.
    {400, {"Name"}},
    {401, {"Draft Layer"}},
    {402, {"Layer Property"}},
    {403, {"Color"}},
    {411, {"Effect"}},
    {412, {"None"}},
    {413, {"Watercolor edge"}},
    {414, {"Watercolor edge (Cloudy)"}},
    {418, {"Halftoning"}},
    {419, {"Halftone density"}},
    {420, {"lines"}},
    {422, {"Circle"}},
    {423, {"Horizontal line"}},
    {424, {"Vertical line"}},
    {425, {"Enable"}},
    {426, {"Number of display frames"}},
    {427, {"frames"}},
    {428, {"Emission (Add/Emission Blend Option)"}},
    {429, {"The edges of the canvas are not bordered"}},
    {430, {"Others"}},
    {431, {"Color (Palette)"}},
};

const TTextRow kBrushListRows[] = {
    {0, {"Add Brush"}},
    {1, {"Duplicate Brush"}},
    {2, {"Delete Brush"}},
    {3, {"Delete this brush?"}},
    {4, {"Add Bitmap Brush (File)"}},
    {5, {"Add Script Brush (File)"}},
    {6, {"Adding a file will be canceled due to high-load script file."}},
    {7, {"Add Brush Group"}},
    {8, {"From Canvas"}},
    {9, {"From File"}},
    {10, {"Add Bitmap Brush (Canvas)"}},
};

}  // namespace

QString uiTextGeneral(int id) {
    return lookUpText(kGeneralRows, id);
}

QString uiTextLayer(int id) {
    return lookUpText(kLayerRows, id);
}

QString uiTextBrushList(int id) {
    return lookUpText(kBrushListRows, id);
}
