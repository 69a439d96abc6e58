// The pictures of the online dialogs for the screenshot run.
#pragma once

#include <QString>

// Saves "brush_store.png" (a local page in the store's view), "skrawl_options.png",
// "gallery_options.png" and "sketch_menu.png" (the canvas's sketch button menu) into folder.
void SaveOnlineScreenshots(const QString& folder);
