// The rows the comic tab of File > New and the comic guide dialog share: the finish and safe
// groups with their width and height fields and unit lists, and the fixed "mm" list.
#pragma once

#include <functional>

class QComboBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// Adds the two groups to box: fields 0 finish width, 1 finish height, 2 safe width, 3 safe height,
// starting at 20, 30, 15 and 20 cm; setUp gets each new field.
void addComicSizeGroups(QWidget* parent, QVBoxLayout* box, QLineEdit* sizes[4], QComboBox* units[4],
                        const std::function<void(QLineEdit*)>& setUp);

// A disabled list holding only "mm".
QComboBox* makeMillimetreBox(QWidget* parent);
