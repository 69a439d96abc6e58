// The brush panel's search bar: a check box that narrows the list to the brushes whose name
// holds the text of the search field, the field, and a button that clears it.
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class WidgetBrushList;

class WidgetBrushTop : public QWidget {
    Q_OBJECT

public:
    explicit WidgetBrushTop(WidgetBrushList* list, QWidget* parent = nullptr);

    static QString text(int id);
    // The search text of the main settings; an empty text keeps the field as it is.
    void setSearchText(const QString& text);
    // Searches when the box is checked, shows the results or the full list, activates the
    // shown current entry and repaints the list.
    void applyFilter();

    QCheckBox* checkBox() const { return check; }
    QLineEdit* searchField() const { return field; }
    QPushButton* clearButton() const { return clear; }

signals:
    // The filter changed: the button bar follows it.
    void filterChanged();

public slots:
    void onCheck(bool b);
    void onEdit(QString s);
    void onButton(bool b);

private:
    WidgetBrushList* list;
    QCheckBox* check = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* clear = nullptr;
};
