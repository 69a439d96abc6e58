// Gradient texts of the general table: the built-in gradients' names by their whole ids. The
// editor's own numbering, DialogGradEdit::text, is defined beside it.
#pragma once

#include <QString>

QString gradText(int id);
