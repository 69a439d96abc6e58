/*
 * Builds the form rows for the finish and safe sizes and a fixed unit list for lengths in
 * millimetres. The caller supplies the two arrays of four, which receive pointers to widgets owned
 * by their group boxes.
 */
#include "ui/dialogs/comic/comic_size_rows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "text/messages/new_image_text.h"
#include "ui/dialogs/size_fields.h"

void addComicSizeGroups(QWidget* parent, QVBoxLayout* box, QLineEdit* sizes[4], QComboBox* units[4],
                        const std::function<void(QLineEdit*)>& setUp) {
    const char* initial[4] = {"20", "30", "15", "20"};
    for (int group = 0; group < 2; ++group) {
        auto* frame = new QGroupBox(uiTextNewImage(group == 0 ? 12 : 13), parent);
        auto* rows = new QVBoxLayout(frame);
        for (int side = 0; side < 2; ++side) {
            // Numbers the fields group by group: the safe group (1) with its height (1) gives
            // field 3, which starts at "20".
            const int field = group * 2 + side;
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(uiTextNewImage(side), frame), 1);
            sizes[field] = new QLineEdit(QString::fromLatin1(initial[field]), frame);
            setUp(sizes[field]);
            row->addWidget(sizes[field], 2);
            units[field] = new QComboBox(frame);
            // The list must be filled before an entry can be selected, as an empty list has no cm
            // entry to take.
            fillUnitCombo(units[field]);
            units[field]->setCurrentIndex(kUnitCm);
            row->addWidget(units[field], 1);
            rows->addLayout(row);
        }
        box->addWidget(frame);
    }
}

QComboBox* makeMillimetreBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItem(QStringLiteral("mm"));
    // Disabled, so it reads as a unit beside its field but cannot be changed.
    box->setEnabled(false);
    return box;
}
