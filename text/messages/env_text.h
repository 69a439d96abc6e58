// The text table of the environment settings that other widgets borrow: for now the two words
// the pressure curve shows after a hard or soft gamma.
#pragma once

#include <QString>

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text.
QString uiTextEnv(int id);
