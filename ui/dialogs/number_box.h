// Editable boxes of numbers whose lists only offer common values.
#pragma once

#include <QComboBox>

// Makes the box editable without completion from its entries: the completion an editable box has
// by default turns a typed "3" into "30" when the list holds "30", so the number typed would not
// be the number taken.
inline void makeNumberBox(QComboBox* combo) {
    combo->setEditable(true);
    combo->setCompleter(nullptr);
}
