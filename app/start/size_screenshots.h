// A picture of the canvas-size dialog for the screenshot run: its preview outlining a wider,
// shorter canvas anchored at the bottom right of a painted document.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Opens a new document with coloured bars, runs Edit > Canvas Size, types a new size, picks an
// anchor and saves the window with the dialog over it ("canvas_size.png"); cancels, closes the
// document unsaved and calls next.
void scheduleSizeScreenshots(MainWindow& window, const QString& folder,
                             const std::function<void()>& next);
