// The text table of the 3D perspective editor: its dialog, tool bar, status line, object panel,
// property panel and object name dialog.
#pragma once

#include <QString>

// Ids grouped by tens (0-7 dialog and properties, 10-16 tool bar, 20-24 object panel, 30-35
// status line, 40-41 name dialog); the gaps and every other id give an empty text.
QString uiText3D(int id);
