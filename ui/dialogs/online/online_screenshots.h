// The pictures of the online dialogs for the screenshot run.
#pragma once

#include <QString>

// Saves "brush_store.png" (a local page in the store's view), "skrawl_options.png" and
// "gallery_options.png" into folder.
void SaveOnlineScreenshots(const QString& folder);
