#include "text/messages/general_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the translations and the tables' other rows are added with their windows.
const TTextRow kGeneralRows[] = {
    {0, {"Are you sure you want to initialize the brush?"}},
    {100, {"Export Settings"}},
    {101, {"Fits in the following size"}},
    {102, {"File Format"}},
    {103, {"Export Image"}},
    {900, {"Edit Brush Size"}},
    {901, {"Initialize Brush Size"}},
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
    {2500, {"Select Preset Brush"}},
    {2501, {"Name"}},
    {2900, {"Specify Opacity"}},
    {2901, {"Opacity"}},
    {2902, {"Custom..."}},
    {3400, {"Loading APNG Files"}},
    {3401, {"Convert to Animated GIF File"}},
    {3402, {"Load as Canvas"}},
    {3403, {"Convert to MP4 File"}},
    {3500, {"Clipboard Selection"}},
    {3501, {"Clipboard with Multiple Layers"}},
    {3502, {"OS Standard Clipboard"}},
    {4100, {"Import Settings"}},
    {4101, {"Specifying the settings to be imported"}},
    {4200, {"Deleting a Saved Snap"}},
    {4201, {"Delete"}},
    {4220, {"Specify Name"}},
    {4600, {"Editing Palette Group Names"}},
    {4800, {"Specify the Amount of Movement"}},
    {4801, {"X (Horizontal)"}},
    {4802, {"Y (Vertical)"}},
};

}  // namespace

QString uiTextGeneral(int id) {
    return lookUpText(kGeneralRows, id);
}
