// The background-colour dialog: the document background picker beside the numeric colour code,
// for View > Background Color and the new-document swatch. The caller reads the picker.
#pragma once

#include <QDialog>
#include <cstdint>

class QHideEvent;
class QShowEvent;
class WidgetCanvas;
class WidgetColorBG;
class WidgetRGBCode;

class DialogBgColor : public QDialog {
    Q_OBJECT

public:
    // canvas may be null (the new-document swatch).
    explicit DialogBgColor(WidgetCanvas* canvas, QWidget* parent = nullptr);
    ~DialogBgColor() override;

    // The colour to start from, shown in the code field now and in the picker on show.
    void setColor(uint32_t colour);
    // The picked colour, opaque.
    uint32_t color() const;

    WidgetColorBG* picker() const { return colorPicker; }
    WidgetRGBCode* code() const { return codeField; }
    // Code edits go to the picker, then fn runs (a repaint, and for a document its colour).
    void linkCodeToPicker(void (*fn)());

    // The live dialog, for the callbacks of its picker and code field.
    static DialogBgColor* current();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    WidgetColorBG* colorPicker = nullptr;
    WidgetRGBCode* codeField = nullptr;
    uint32_t start = 0xFFFFFFFFu;
};
