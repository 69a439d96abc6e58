// The text table of the rotate-by-angle texts, whose unit word the rotation controls show after
// an angle.
#pragma once

#include <QString>

// 0 the rotate-by-angle title, 1 "Angle", 2 "Degree"; other ids give an empty text.
QString uiTextRotate(int id);
