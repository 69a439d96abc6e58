#include "text/messages/new_image_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added. Id 61 holds an
// ideographic space (U+3000) between "Folder" and "for", not a blank.
const TTextRow kRows[] = {
    {0, {"Width"}},
    {1, {"Height"}},
    {2, {"Create New Image"}},
    {3, {"Initial Layer"}},
    {4, {"Color Layer"}},
    {5, {"8 bit Layer"}},
    {6, {"Paper Size"}},
    {7, {"LINE Stickers"}},
    {8, {"Postcard (Japan)"}},
    {9, {"Reverse Width and Height"}},
    {10, {"Standard"}},
    {11, {"Comic"}},
    {12, {"Finish Line (Bookbinding)"}},
    {13, {"Safe Line"}},
    {14, {"Bleed"}},
    {15, {"Template"}},
    {16, {"Channel Depth"}},
    {18, {"Yonkoma"}},
    {19, {"History"}},
    {20, {"Panels"}},
    {21, {"Resolution"}},
    {22, {"Background Color"}},
    {23, {"Transparent"}},
    {24, {"Color"}},
    {25, {"Comic Guide Lines Settings"}},
    {26, {"Yonkoma (Title)"}},
    {27, {"Spread / Cover Page"}},
    {28, {"Frame Width"}},
    {29, {"White"}},
    {30, {"Spine Width"}},
    {40, {"Delete History"}},
    {41, {"Business Card (JP)"}},
    {42, {"Trading Card"}},
    {43, {"Trading Card (Small)"}},
    {54, {"RGB Profile"}},
    {55, {"CMYK Profile"}},
    {56, {"Select RGB Profile"}},
    {57, {"Select CMYK Profile"}},
    {60, {"Animation"}},
    {61, {"Create Folder　for Frame"}},
    {62, {"Number of Frames"}},
    {63, {"Frame"}},
    {64, {"Frame Rate"}},
    {70, {"Template"}},
    {71, {"Images"}},
    {72, {"Open template folder"}},
    {73, {"* Create a new file based on an image in the template folder"}},
    {80, {"The width and height must be within %1 px. The image was reduced to %2 * %3 px."}},
};

}  // namespace

QString uiTextNewImage(int id) {
    return lookUpText(kRows, id);
}
