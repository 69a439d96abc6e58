// The texts of the gradient editor and of the built-in gradients' names, by their ids in the
// general text table.
#pragma once

#include <QString>

QString gradText(int id);
