#include "text/messages/text_edit_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added. Ids 13, 14 and
// 18 are kept for the translations although no dialog asks for them.
const TTextRow kTextEditRows[] = {
    {0, {"Edit Text"}},
    {1, {"Font Name"}},
    {2, {"Text Size"}},
    {3, {"Anti-aliasing"}},
    {4, {"Text Spacing"}},
    {5, {"Line Spacing"}},
    {6, {"Left Align Text"}},
    {7, {"Center Text"}},
    {8, {"Right Align Text"}},
    {9, {"Bold"}},
    {10, {"Italic"}},
    {11, {"Strikethrough"}},
    {12, {"Text Color"}},
    {13, {"Vertical"}},
    {14, {"Preview"}},
    {16, {"Edge Width"}},
    {17, {"Edge Color"}},
    {18, {"Rotate"}},
    {19, {"Exchange"}},
    {20, {"Clear"}},
    {30, {"Angle of Rotation"}},
    {31, {"deg."}},
    {35, {"Click to Select Font"}},
    {36, {"Search"}},
    {37, {"Clear"}},
};

}  // namespace

QString uiTextTextEdit(int id) {
    return lookUpText(kTextEditRows, id);
}
