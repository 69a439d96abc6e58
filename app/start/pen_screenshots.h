// Pictures of a pen layer for review: its strokes, some selected by the Operation tool with the
// selection box and its handles shown, then with the mouse over another stroke, lit red.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// "pen_selection.png" and "pen_hover.png"; the document's window is closed again before next is
// called.
void schedulePenSelectionScreenshot(MainWindow& window, const QString& folder,
                                    const std::function<void()>& next);
