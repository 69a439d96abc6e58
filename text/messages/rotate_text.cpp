#include "text/messages/rotate_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added.
const TTextRow kRotateRows[] = {
    {0, {"Designate Rotate Degree"}},
    {1, {"Angle"}},
    {2, {"Degree"}},
};

}  // namespace

QString uiTextRotate(int id) {
    return lookUpText(kRotateRows, id);
}
