// The brush group dialog: one name field for adding or renaming a group of the brush list.
#pragma once

#include <QDialog>

class QLineEdit;
class QDialogButtonBox;

class DialogBrushFolder : public QDialog {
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
    void hideEvent(QHideEvent* event) override;

private:
    QLineEdit* nameEdit = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
