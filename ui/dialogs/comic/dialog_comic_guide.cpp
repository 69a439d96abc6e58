/*
 * Edits the comic guide of a document: finish and safe sizes in units of choice, bleed, and a
 * spine width for spreads. runComicGuideSettings drives the whole course: it fills the dialog from
 * the document, runs it, records an undo step and only then writes the fields back. The guide
 * keeps bleed and spine in centimetres while the dialog shows millimetres, so readGuide multiplies
 * by 10 and writeGuide divides by 10.
 */
#include "ui/dialogs/comic/dialog_comic_guide.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "image/qt/window_util.h"
#include "text/messages/new_image_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/comic/comic_size_rows.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/size_fields.h"

namespace {

// A field as a length: no number, or none finite, is 0; the rest is held to 0..max, so a typed
// "-5" or "1e308" never reaches the guide.
double lengthOf(const QLineEdit* field) {
    // The fields' validators do not check text put in by setText, so the range is enforced here as
    // well.
    bool ok = false;
    const double v = field->text().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return 0.0;
    return std::clamp(v, 0.0, DialogComicGuide::kMaxLength);
}

// Six significant digits without trailing zeros hide rounding noise: 3.0000000000000004 shows as
// "3".
QString number(double v) {
    return QString::number(v, 'g', 6);
}

}  // namespace

DialogComicGuide::DialogComicGuide(QWidget* parent)
    : DialogKeptPosition(parent, ComicDialogMemory().guidePosition) {
    setWindowTitle(uiTextNewImage(25));
    neet::RemoveHelpButton(*this);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);

    // Sizes take what the new-document tab takes; bleed and spine may be 0.
    auto* sizeValidator =
        new QDoubleValidator(neet::kSizeFieldMin, kMaxLength, neet::kSizeFieldDecimals, this);
    // Shared by the bleed and spine fields; the dialog owns it.
    auto* mmValidator = new QDoubleValidator(0.0, kMaxLength, neet::kSizeFieldDecimals, this);

    addComicSizeGroups(this, box, sizes, units,
                       [sizeValidator](QLineEdit* field) { field->setValidator(sizeValidator); });

    auto* bleedRow = new QHBoxLayout;
    bleedRow->addWidget(new QLabel(uiTextNewImage(14), this), 1);
    bleed = new QLineEdit(QStringLiteral("3"), this);
    bleed->setValidator(mmValidator);
    bleedRow->addWidget(bleed, 2);
    bleedRow->addWidget(makeMillimetreBox(this), 1);
    box->addLayout(bleedRow);

    auto* spreadRow = new QHBoxLayout;
    spreadRow->addWidget(new QLabel(this), 1);
    spread = new QCheckBox(uiTextNewImage(27), this);
    spreadRow->addWidget(spread, 3);
    box->addLayout(spreadRow);

    auto* spineRow = new QHBoxLayout;
    spineRow->addWidget(new QLabel(uiTextNewImage(30), this), 1);
    spine = new QLineEdit(QStringLiteral("0"), this);
    spine->setValidator(mmValidator);
    spine->setEnabled(false);
    spineRow->addWidget(spine, 2);
    spineRow->addWidget(makeMillimetreBox(this), 1);
    box->addLayout(spineRow);
    // toggled also fires for setChecked, so the spine field follows when readGuide ticks the box,
    // not only when the user does.
    connect(spread, &QCheckBox::toggled, spine, &QLineEdit::setEnabled);

    box->addWidget(okCancelButtons(this));
}

// The height of 1 is only nominal: the layout's minimum size makes the dialog as tall as its rows
// need.
QSize DialogComicGuide::sizeHint() const {
    return QSize(neet::ScaleUI(280), 1);
}

// Fields are numbered as in addComicSizeGroups; any number outside 0..3 gives null.
QLineEdit* DialogComicGuide::sizeField(int field) const {
    return field >= 0 && field < 4 ? sizes[field] : nullptr;
}

QComboBox* DialogComicGuide::unitBox(int field) const {
    return field >= 0 && field < 4 ? units[field] : nullptr;
}

// A null view, or one without an engine, leaves the fields as they are.
void DialogComicGuide::readSettings(neet::CMangaView* view) {
    if (const neet::CMangaEngine* e = view ? view->GetEngine() : nullptr) readGuide(*e);
}

void DialogComicGuide::writeSettings(neet::CMangaView* view) {
    if (neet::CMangaEngine* e = view ? view->GetEngine() : nullptr) writeGuide(*e);
}

// Shows the stored guide if one was defined, else proposes one from the page size.
void DialogComicGuide::readGuide(const neet::CMangaEngine& document) {
    const neet::CMangaEngine* e = &document;
    const neet::CMangaComicGuide& g = e->comicGuide;
    if (g.defined) {
        const double values[4] = {g.outerWidth, g.outerHeight, g.innerWidth, g.innerHeight};
        const int unitIndexes[4] = {g.outerWidthUnit, g.outerHeightUnit, g.innerWidthUnit,
                                    g.innerHeightUnit};
        for (int i = 0; i < 4; ++i) {
            sizes[i]->setText(number(values[i]));
            // A stored unit outside the list is moved to its nearest end, so an entry is always
            // selected.
            units[i]->setCurrentIndex(std::clamp(unitIndexes[i], 0, int(kUnitInch)));
        }
        bleed->setText(number(g.bleed * 10));
        spread->setChecked(g.spread);
        // The spine width counts only for a spread; without one the field shows 0 whatever is
        // stored.
        spine->setText(g.spread ? number(g.spineWidth * 10) : QStringLiteral("0"));
        return;
    }
    const double w = neet::PixelsToCm(e->GetWidth(), e->GetDpi());
    const double h = neet::PixelsToCm(e->GetHeight(), e->GetDpi());
    // The finish size leaves 0.3 cm on each side, matching the 3 mm bleed set below, and the safe
    // size a further 1 cm. A page of 21.0 by 29.7 cm gives 20.4 by 29.1 and 18.4 by 27.1, in cm,
    // the unit the lists start with.
    const double values[4] = {w - 0.6, h - 0.6, w - 2.6, h - 2.6};
    for (int i = 0; i < 4; ++i) sizes[i]->setText(QString::number(values[i], 'f', 1));
    bleed->setText(QString::number(3.0, 'f', 1));
    spread->setChecked(false);
    spine->setText(QStringLiteral("0"));
}

void DialogComicGuide::writeGuide(neet::CMangaEngine& document) const {
    neet::CMangaComicGuide& g = document.comicGuide;
    g.outerWidth = lengthOf(sizes[0]);
    g.outerHeight = lengthOf(sizes[1]);
    g.innerWidth = lengthOf(sizes[2]);
    g.innerHeight = lengthOf(sizes[3]);
    g.outerWidthUnit = units[0]->currentIndex();
    g.outerHeightUnit = units[1]->currentIndex();
    g.innerWidthUnit = units[2]->currentIndex();
    g.innerHeightUnit = units[3]->currentIndex();
    // From millimetres to centimetres: "3" is stored as 0.3.
    g.bleed = lengthOf(bleed) / 10;
    g.spread = spread->isChecked();
    g.spineWidth = lengthOf(spine) / 10;
    g.visible = true;
    // From now on readGuide shows these values instead of a proposal from the page size.
    g.defined = true;
}

void DialogComicGuide::resetRememberedPosition() {
    ComicDialogMemory().guidePosition.Forget();
}

// Returns true only when the guide was written. A missing canvas, engine or view, a cancelled
// dialog, a canvas that has gone or a failed undo step gives false and leaves the guide unchanged.
bool runComicGuideSettings(WidgetCanvas* canvas) {
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    neet::CMangaView* view = canvas ? canvas->view() : nullptr;
    if (!e || !view) return false;
    auto dialog = std::make_unique<DialogComicGuide>();
    dialog->readSettings(view);
    // The dialog's loop may close the document.
    QPointer<WidgetCanvas> guard(canvas);
    if (dialog->exec() != QDialog::Accepted || !guard) return false;
    // Must come before writeSettings, so that the undo step is taken while the document still has
    // its old guide.
    if (!canvas->canvas()->GetUndo()->PushAll(e, "Change ComicGuide", nullptr)) return false;
    dialog->writeSettings(view);
    e->SetModified();
    canvas->updateTitle();
    canvas->relayout();
    return true;
}
