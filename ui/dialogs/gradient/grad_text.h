// The texts of the gradient editor and of the built-in gradients' names, by their ids in the
// general text table; the English wording stands in for any id the table does not hold yet.
#pragma once

#include <QString>

QString gradText(int id);
