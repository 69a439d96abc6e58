// The question which clipboard to read when both hold something: the program's own, with whole
// layers, or the system's flat image; and the rule that decides whether to ask at all.
#pragma once

#include <QDialog>
#include <QSize>
#include <functional>

class QHideEvent;
class QRadioButton;
class QShowEvent;

// Which clipboard a paste or a new document from the clipboard reads.
enum class EClipSource { kNone, kOwn, kSystem };

// The choice ids of the dialog, and what asking returns after Cancel.
constexpr int kClipChoiceOwn = 0;
constexpr int kClipChoiceSystem = 1;
constexpr int kClipChoiceCancelled = -1;

// Both clipboards holding something asks, unless the own one is a single plain layer, which
// reads the same from the system image; the question returns a choice id. Otherwise the own
// clipboard wins over the system image; kNone when neither holds anything or the question was
// cancelled.
EClipSource PickClipboard(bool ownHasDocument, bool ownIsPlainSingleLayer, bool systemHasImage,
                          const std::function<int()>& ask);

class DialogClipSelect : public QDialog {
    Q_OBJECT

public:
    // Checks the button of the choice remembered from the last opening.
    explicit DialogClipSelect(QWidget* parent = nullptr);

    // kClipChoiceOwn while the layers button is checked, else kClipChoiceSystem.
    int choice() const;
    QSize sizeHint() const override;

    QRadioButton* layersChoice() const { return layersButton; }
    QRadioButton* systemChoice() const { return systemButton; }

    // Forgets the position and the choice, as a fresh start of the program has them.
    static void resetRemembered();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRadioButton* layersButton = nullptr;
    QRadioButton* systemButton = nullptr;
};

// Runs the dialog modally over parent: its choice after OK, kClipChoiceCancelled after Cancel.
int AskClipboardChoice(QWidget* parent);
