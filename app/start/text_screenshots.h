// Pictures of the text features for review: the text dialog filled with a sample text, the font
// chooser over it with a search typed, and a document with a vertical "@" text layer.
#pragma once

#include <QString>

class MainWindow;

// "dialog_text.png", "dialog_text_font.png" and "text_vertical.png", a moment apart.
void scheduleTextScreenshots(MainWindow& window, const QString& folder);
