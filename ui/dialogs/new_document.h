// File > New: the dialog filled from the "newDialog" keys of Config.ini and NewHistory.ini, run
// modally, and on OK a new canvas with the chosen document, the keys and the history written back.
#pragma once

#include <QString>
#include <functional>

class DialogNew;
class QSettings;
class QWidget;
class WidgetCanvas;

// The template tab's folder; how a chosen picture opens as a new untitled document (the opener
// reports a file it cannot read); how the folder is shown (empty: the desktop's file browser).
struct TNewTemplates {
    QString folder;
    std::function<void(const QString& path)> open;
    std::function<void(const QString& folder)> showFolder;
};

// Runs the whole command. mainWindow parents the dialog and the canvas; settings is the open
// Config.ini (may be null: nothing is read or written); historyPath names NewHistory.ini (empty:
// no history). Returns the new canvas, which the caller puts into a document window, or null
// after Cancel or when the document cannot be made (reported in a message box). A size asked
// beyond the limit is reported after the smaller document is made. Inside a
// MainWindow member of the same name, call it as ::onFileNew. OK on the template tab opens the
// chosen picture through templates.open and returns null.
WidgetCanvas* onFileNew(QWidget* mainWindow, QSettings* settings, const QString& historyPath,
                        const TNewTemplates& templates = {});

// The command's two halves around exec(): the remembered values into a fresh dialog, and after
// OK the document made from it (null when it cannot be had; nothing written then).
void restoreNewDialog(DialogNew& dialog, QSettings* settings, const QString& historyPath);
WidgetCanvas* createFromNewDialog(DialogNew& dialog, QWidget* mainWindow, QSettings* settings,
                                  const QString& historyPath);
