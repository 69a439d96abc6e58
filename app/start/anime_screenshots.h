// Pictures of the animation dialogs for review: the animation tab of File > New, the MP4 and APNG
// export options and the onion-skin colours.
#pragma once

#include <QString>

class MainWindow;

// "new_anime_tab.png", "dialog_mp4.png", "dialog_apng.png" and "dialog_onion_color.png".
void scheduleAnimeScreenshots(MainWindow& window, const QString& folder);
