// The file dialogs of the brush tests: answered from a queue while the chooser lives, every
// question recorded as "caption|start folder or suggestion|filter".
#pragma once

#include <QString>
#include <QStringList>
#include <deque>

#include "ui/dialogs/file_dialogs.h"

class BrushFileChooser : public DialogFileChooser {
public:
    BrushFileChooser() { DialogFileChooser::set(this); }
    ~BrushFileChooser() override { DialogFileChooser::set(nullptr); }
    BrushFileChooser(const BrushFileChooser&) = delete;
    BrushFileChooser& operator=(const BrushFileChooser&) = delete;

    QString openFile(QWidget*, const QString& caption, const QString& folder,
                     const QString& filter) override {
        return next(caption, folder, filter).value(0);
    }
    QStringList openFiles(QWidget*, const QString& caption, const QString& folder,
                          const QString& filter) override {
        return next(caption, folder, filter);
    }
    QString saveFile(QWidget*, const QString& caption, const QString& start, const QString& filter,
                     QString* selectedFilter) override {
        if (selectedFilter) *selectedFilter = filter;
        return next(caption, start, filter).value(0);
    }

    // The next dialog's answer: the chosen paths, none for a cancelled dialog.
    void push(const QStringList& paths) { answers.push_back(paths); }

    QStringList asked;

private:
    QStringList next(const QString& caption, const QString& where, const QString& filter) {
        asked << caption + "|" + where + "|" + filter;
        if (answers.empty()) return QStringList();
        const QStringList answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<QStringList> answers;
};
