// Pictures of the comic manuscript features for review: File > New's comic tab, the comic guide
// dialog and a "Yonkoma (Title)" page with its guide.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// "dialog_new_comic.png", "dialog_comic_guide.png" and "comic_yonkoma.png", then the pen layer's
// "pen_selection.png" and "pen_hover.png"; the windows are closed again before next is called.
void scheduleComicScreenshots(MainWindow& window, const QString& folder,
                              const std::function<void()>& next);
