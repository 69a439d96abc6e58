/*
 * Maps filter ids to rows of the Layer and Filter menu table, and builds the caption for the last
 * used filter from the same table.
 */
#include "text/messages/filter_text.h"

#include "text/messages/menu_text.h"

namespace {

// The Layer-and-Filter menu table's text of each filter id, from id 1.
constexpr int kFilterTextIds[] = {10, 77, 11, 44, 78, 61, 73, 74, 75, 46, 49, 58,
                                  12, 52, 59, 13, 22, 33, 34, 60, 76, 55, 56, 57};
constexpr int kFilterIds = int(sizeof(kFilterTextIds) / sizeof(kFilterTextIds[0]));
constexpr int kLastFilterText = 86;

}  // namespace

QString filterMenuText(int id) {
    // Ids start at 1 and the array at 0: filter 2 reads entry 1, which is menu text 77.
    if (id < 1 || id > kFilterIds) return QString();
    return uiTextMenuLayer(kFilterTextIds[id - 1]);
}

QString lastFilterMenuText(int id) {
    const QString name = filterMenuText(id);
    const QString last = uiTextMenuLayer(kLastFilterText);
    return name.isEmpty() ? last : last + " -> " + name;
}
