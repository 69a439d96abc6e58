// The brush group dialog: one name field for adding or renaming a group of the brush list.
#pragma once

#include <QDialog>

#include "ui/dialogs/kept_position.h"

class QLineEdit;
class QDialogButtonBox;

class DialogBrushFolder : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogBrushFolder(QWidget* parent = nullptr);

    void setName(const QString& name);
    QString name() const;
    QLineEdit* nameField() const { return nameEdit; }
    QDialogButtonBox* buttons() const { return buttonBox; }

    QSize sizeHint() const override;
    static QString text(int id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* nameEdit = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
