// File > New on the comic tab: the tab's remembered "newDialog" keys, and the manuscript made
// from it with the keys written back.
#pragma once

class QSettings;
class QWidget;
class WidgetCanvas;
class WidgetNewComic;

// Absent keys leave the tab's defaults; settings may be null.
void restoreComicTab(WidgetNewComic& tab, const QSettings* settings);
// The new canvas (owned by the caller), or null when the document cannot be had.
WidgetCanvas* createComicDocument(WidgetNewComic& tab, QWidget* mainWindow, QSettings* settings);
