/*
 * Adds a width row and a height row filled from the settings, and later reads the two fields back.
 * The returned struct carries the fields and their keys from AddSizeBoxRows to ReadSizeBox, so
 * both work on the same settings entries.
 */
#include "ui/dialogs/size_box_rows.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include "text/messages/new_image_text.h"

namespace {

constexpr int kSizeBoxWidthText = 0;
constexpr int kSizeBoxHeightText = 1;
constexpr int kSizeBoxDefault = 800;

QLineEdit* AddSizeBoxRow(QWidget* owner, QBoxLayout* box, const QSettings* settings, int textId,
                         const char* key) {
    // Null settings are allowed here and in ReadSizeBox; the rows then start at the default and
    // nothing is kept.
    const QVariant value =
        settings ? settings->value(key, kSizeBoxDefault) : QVariant(kSizeBoxDefault);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiTextNewImage(textId), owner), 1);
    auto* edit = new QLineEdit(QString::number(value.toInt()), owner);
    row->addWidget(edit, 1);
    row->addWidget(new QLabel(QStringLiteral("px"), owner), 1);
    box->addLayout(row);
    return edit;
}

}  // namespace

TSizeBoxRows AddSizeBoxRows(QWidget* owner, QBoxLayout* box, const QSettings* settings,
                            const char* widthKey, const char* heightKey) {
    TSizeBoxRows rows;
    // Only the pointers are stored, so the key strings must live as long as the rows; string
    // literals do.
    rows.widthKey = widthKey;
    rows.heightKey = heightKey;
    rows.width = AddSizeBoxRow(owner, box, settings, kSizeBoxWidthText, widthKey);
    rows.height = AddSizeBoxRow(owner, box, settings, kSizeBoxHeightText, heightKey);
    return rows;
}

bool ReadSizeBox(const TSizeBoxRows& rows, QSettings* settings, int& width, int& height) {
    bool okWidth = false;
    bool okHeight = false;
    const int w = rows.width->text().toInt(&okWidth, 10);
    const int h = rows.height->text().toInt(&okHeight, 10);
    // Both sides are checked before either is written, so a bad height can't leave a new width
    // behind. toInt also fails on a number too long for an int.
    if (!okWidth || !okHeight || w < 1 || h < 1) return false;
    width = w;
    height = h;
    if (settings) {
        settings->setValue(rows.widthKey, w);
        settings->setValue(rows.heightKey, h);
    }
    return true;
}
