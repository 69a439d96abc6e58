#include "text/messages/save_option_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the translations are added with their languages. Ids 14, 20 and 21 are rows no
// window shows.
const TTextRow kSaveOptionRows[] = {
    {0, {"Save Settings"}},
    {1, {"Transparent PNG"}},
    {2, {"24-bit PNG"}},
    {3, {"Quality"}},
    {4, {"JPEG format deteriorates."}},
    {5, {"If you want to save a file with high quality, we recommend saving as a PNG."}},
    {14, {"Grayscale PNG"}},
    {20, {"Save Transparency"}},
    {21, {"Opaque"}},
    {22, {"Transparent GIF"}},
};

const TTextRow kPrintRows[] = {
    {0, {"Print"}},
    {1, {"Print to Fit Paper"}},
    {2, {"Use Image Resolution"}},
    {3, {"Printing Scale"}},
};

}  // namespace

QString uiTextSaveOption(int id) {
    return lookUpText(kSaveOptionRows, id);
}

QString uiTextPrint(int id) {
    return lookUpText(kPrintRows, id);
}
