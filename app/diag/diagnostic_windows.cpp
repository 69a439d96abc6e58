/*
 * Builds the benchmark and debug windows around read-only text views and gives callers access to
 * their contents. Lines are appended as they come and read back as plain text. The two check boxes
 * of the debug window only hold a state for callers to ask; they do not filter appendLine here.
 */
#include "app/diag/diagnostic_windows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

DialogBench::DialogBench(QWidget* parent) : QDialog(parent) {
    view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    resize(480, 360);
}

void DialogBench::appendLine(const QString& text) {
    view->appendPlainText(text);
}

QString DialogBench::text() const {
    return view->toPlainText();
}

DialogDebug::DialogDebug(QWidget* parent) : QDialog(parent) {
    view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    addLog = new QCheckBox("Add Log", this);
    addLog->setChecked(true);
    addWMLog = new QCheckBox("Add WM Log", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    // The reference to the pointer makes the loop fill info itself. setInfoText and infoText check
    // the index alone, so the labels must all exist from here on.
    for (QLabel*& label : info) {
        label = new QLabel(this);
        layout->addWidget(label);
    }
    auto* gates = new QHBoxLayout();
    gates->addWidget(addLog);
    gates->addWidget(addWMLog);
    layout->addLayout(gates);
    resize(480, 480);
}

void DialogDebug::appendLine(const QString& text) {
    view->appendPlainText(text);
}

QString DialogDebug::text() const {
    return view->toPlainText();
}

void DialogDebug::setInfoText(int index, const QString& text) {
    if (index < 0 || index >= kInfoLines) return;
    info[index]->setText(text);
}

QString DialogDebug::infoText(int index) const {
    // An empty result can mean an index out of range or a label without text.
    if (index < 0 || index >= kInfoLines) return QString();
    return info[index]->text();
}

bool DialogDebug::isAddLog() const {
    return addLog->isChecked();
}

bool DialogDebug::isAddWMLog() const {
    return addWMLog->isChecked();
}

void DialogDebug::setAddLog(bool on) {
    addLog->setChecked(on);
}

void DialogDebug::setAddWMLog(bool on) {
    addWMLog->setChecked(on);
}
