// The template tab of File > New: the picture files of the template folder, one of which opens as
// a new untitled document, and a button that shows the folder in the file browser.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;

class WidgetNewFile : public QWidget {
    Q_OBJECT

public:
    // The list is read from folder now; files added later show at the next File > New.
    explicit WidgetNewFile(const QString& folder, QWidget* parent = nullptr);

    // Replaces the desktop's file browser (the main window's shell opener, tests).
    void setFolderOpener(std::function<void(const QString& folder)> opener);
    const QString& folder() const { return templateFolder; }
    QComboBox* fileBox() const { return files; }
    QPushButton* folderButton() const { return openButton; }
    // The chosen file's full path; empty when the folder holds no picture.
    QString chosenPath() const;
    int chosenIndex() const;
    void fillList();

public slots:
    void onButtonFolder(bool checked);

private:
    QString templateFolder;
    QComboBox* files = nullptr;
    QPushButton* openButton = nullptr;
    std::function<void(const QString&)> openFolder;
};
