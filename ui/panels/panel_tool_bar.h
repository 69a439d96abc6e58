// The icon bars of the panels (and of the 3D panel and dialog) and their text-less buttons.
#pragma once

class QAction;
class QObject;
class QString;
class QToolBar;
class QWidget;

// A tool bar showing its icons at the panels' size.
QToolBar* PanelToolBar(QWidget* parent);

// A tool-bar button without text: the icon (a resource path without ".png") follows the window
// style, the tip shows in the status bar and over the button.
QAction* PanelToolAction(const char* icon, const QString& tip, QObject* parent);
