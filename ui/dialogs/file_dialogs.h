// The three file dialogs the commands ask through: one file to open, several to open, and a
// file to save under a suggestion without its suffix. They reach the system's dialogs through
// one replaceable chooser, so that tests answer them without a window.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QFileDialog;
class QWidget;

// Qt's own file dialog, not yet shown. Every file dialog of the program is built here (see
// file_dialogs.cpp for why).
std::unique_ptr<QFileDialog> NewQtFileDialog(QWidget* parent, const QString& caption,
                                             const QString& folder, const QString& filter);

// Shows the dialogs. The installed chooser answers every wrapper below; the default one runs
// Qt's own dialogs with no filter preselected and default options.
class DialogFileChooser {
public:
    virtual ~DialogFileChooser() = default;

    // The chosen path, empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter);
    // The chosen paths in the dialog's order, empty when cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter);
    // The chosen path as typed, empty when cancelled; selectedFilter receives the filter entry
    // the dialog ended on.
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& start,
                             const QString& filter, QString* selectedFilter);

    // The installed chooser (null restores the default one).
    static void set(DialogFileChooser* chooser);
    static DialogFileChooser& get();
};

QString getOpenFileNameWrap(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter);
QStringList getOpenFileNamesWrap(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter);
// The suggestion is cut before its last "." wherever it lies, in a folder name too. A chosen
// name without a suffix takes the first pattern of the filter the dialog ended on, as the
// system dialog of the platform the program was made for adds it.
// selectedFilter (may be null) receives the filter entry the dialog ended on.
QString getSaveFileNameNoSuffix(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter, QString* selectedFilter = nullptr);

// The suggestion as the save dialog shows it: everything before the last ".", or all of it.
QString CutBeforeLastDot(const QString& path);
// The first pattern's suffix of a filter entry such as "PNG (*.png)"; empty when none.
QString FilterSuffix(const QString& filter);
