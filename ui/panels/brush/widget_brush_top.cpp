/*
 * Ties a check box, a text field and a button to the brush list handed to the constructor. The
 * slots for all three end in applyFilter, which reads the box and the field afresh and pushes the
 * outcome to the list, so the widgets themselves hold the filter state and no copy can fall out of
 * step.
 */
#include "ui/panels/brush/widget_brush_top.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "base/system/ui_scale.h"
#include "text/messages/brush_list_text.h"
#include "ui/panels/brush/widget_brush_list.h"

WidgetBrushTop::WidgetBrushTop(WidgetBrushList* brushList, QWidget* parent)
    : QWidget(parent), list(brushList) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    const int m = neet::ScaleUI(3);
    row->setContentsMargins(m, m, m, m);
    check = new QCheckBox(text(30));
    field = new QLineEdit(QStringLiteral("Pen"));
    clear = new QPushButton(text(31));
    for (QWidget* w : {static_cast<QWidget*>(check), static_cast<QWidget*>(field),
                       static_cast<QWidget*>(clear)}) {
        w->setMinimumWidth(10);
        // NoFocus keeps clicks and Tab from moving the keyboard focus here; setFocus ignores the
        // policy, which is how the slots below still put the cursor in the field.
        w->setFocusPolicy(Qt::NoFocus);
    }
    row->addWidget(check, 2);
    row->addWidget(field, 3);
    row->addWidget(clear, 2);
    column->addLayout(row);
    field->setEnabled(false);
    clear->setEnabled(false);
    connect(check, &QCheckBox::clicked, this, &WidgetBrushTop::onCheck);
    connect(field, &QLineEdit::textEdited, this, &WidgetBrushTop::onEdit);
    connect(clear, &QPushButton::clicked, this, &WidgetBrushTop::onButton);
}

QString WidgetBrushTop::text(int id) {
    return uiTextBrushList(id);
}

void WidgetBrushTop::setSearchText(const QString& text) {
    // setText does not emit textEdited, so the list stays as it is until applyFilter runs.
    if (!text.isEmpty()) field->setText(text);
}

void WidgetBrushTop::applyFilter() {
    const bool on = check->isChecked();
    if (on) list->searchBrushes(field->text());
    list->setFiltered(on ? 1 : 0);
    list->setListMode(list->listMode());
    list->activateCurrentBrush();
    list->repaint();
}

void WidgetBrushTop::onCheck(bool b) {
    field->setEnabled(check->isChecked());
    clear->setEnabled(check->isChecked());
    applyFilter();
    emit filterChanged();
    if (b) field->setFocus();
}

void WidgetBrushTop::onEdit(QString) {
    applyFilter();
}

void WidgetBrushTop::onButton(bool) {
    field->clear();
    applyFilter();
    field->setFocus();
}
