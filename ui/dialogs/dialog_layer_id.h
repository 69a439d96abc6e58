// The layer id editor of the layer list's menu (debug layer view): a layer's id and the id of
// its parent folder as two texts; the caller hands them to the checked id change.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

#include "ui/dialogs/kept_position.h"

class QLineEdit;

class DialogLayerID : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogLayerID(QWidget* parent = nullptr);

    // The fields in decimal.
    void setIds(int32_t id, int32_t parentId);
    QString idText() const;
    QString parentText() const;
    QLineEdit* idField() const { return idEdit; }
    QLineEdit* parentField() const { return parentEdit; }

    // Why typed ids were refused: the id is another layer's, or the parent is no folder, is the
    // layer itself or lies inside it.
    static QString refusedText();

private:
    QLineEdit* idEdit = nullptr;
    QLineEdit* parentEdit = nullptr;
};
