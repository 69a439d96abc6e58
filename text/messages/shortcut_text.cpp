#include "text/messages/shortcut_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added. Id 3 is kept
// for the translations that carry it, though no dialog asks for it.
const TTextRow kShortcutRows[] = {
    {0, {"Shortcut Settings"}},
    {1, {"Enter the shortcut key"}},
    {2, {"The key exists already"}},
    {3, {"Prioritize to overwrite"}},
    {4, {"Edit"}},
    {5, {"Clear"}},
    {6, {"Initialize"}},
    {7, {"Action"}},
    {8, {"Shortcut"}},
    {9, {"Overwrite"}},
    {10, {"Restore default settings?"}},
};

}  // namespace

QString uiTextShortcut(int id) {
    return lookUpText(kShortcutRows, id);
}
