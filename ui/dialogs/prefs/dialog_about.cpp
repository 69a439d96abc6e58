/*
 * Shows the about box: a picture, a read-only text of the linked libraries with their licences,
 * and an OK button. kLibraries is the one source for both aboutLibraries() and aboutText(), which
 * reads the licence files from disk while the box is being constructed. Presses in the box's
 * top-left corner are counted by modifier key, and enough of one kind run a hook that the caller
 * has set.
 */
#include "ui/dialogs/prefs/dialog_about.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "ui/widgets/widget_picture.h"

namespace {

// The libraries the program links, with the Debian package that ships each one's licence.
const TAboutLibrary kLibraries[] = {
    {"Qt", "https://www.qt.io/", "libqt5core5a"},
    {"Boost", "https://www.boost.org/", "libboost1.74-dev"},
    {"TinyXml", "http://www.grinninglizard.com/tinyxml/", "libtinyxml2.6.2v5"},
    {"Little CMS", "https://www.littlecms.com/", "liblcms2-2"},
    {"Lua", "https://www.lua.org/", "liblua5.1-0"},
    {"zlib", "https://zlib.net/", "zlib1g"},
    {"libpng", "http://www.libpng.org/pub/png/libpng.html", "libpng16-16"},
};

// Copyright files are a few kilobytes; a damaged or replaced one is cut, not read whole.
constexpr qint64 kMaxLicenceBytes = 512 * 1024;

}  // namespace

const char* programVersion() {
    return "2.16.3";
}

const TAboutLibrary* aboutLibraries(int& count) {
    // The table has seven rows, so count becomes 7, and it follows when a row is added. The array
    // is static; the caller must not free it.
    count = int(sizeof(kLibraries) / sizeof(kLibraries[0]));
    return kLibraries;
}

QString aboutText(const QString& docRoot) {
    const QString root = docRoot.isEmpty() ? QStringLiteral("/usr/share/doc") : docRoot;
    const QString rule(12, QLatin1Char('='));
    QStringList lines;
    for (const TAboutLibrary& lib : kLibraries)
        lines << QString::fromLatin1(lib.name) + QStringLiteral(" - ") +
                     QString::fromLatin1(lib.address);
    for (const TAboutLibrary& lib : kLibraries) {
        lines << QString() << rule << QString::fromLatin1(lib.name) << rule;
        QFile file(root + QLatin1Char('/') + QString::fromLatin1(lib.package) +
                   QStringLiteral("/copyright"));
        // Any failure to open the file, not only a missing one, leads to the address note.
        // trimmed() drops the final newline, so a single empty line separates the blocks.
        if (file.open(QIODevice::ReadOnly))
            lines << QString::fromUtf8(file.read(kMaxLicenceBytes)).trimmed();
        else
            lines << QStringLiteral("See ") + QString::fromLatin1(lib.address);
    }
    return lines.join(QLatin1Char('\n'));
}

DialogAbout::DialogAbout(QWidget* parent, const QString& docRoot) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setWindowTitle(QStringLiteral("ver ") + QString::fromLatin1(programVersion()));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(new WidgetResource(QStringLiteral(":/images/about_free.png"), this), 0,
                   Qt::AlignCenter);
    auto* label = new QLabel(QStringLiteral("We use the following library"), this);
    label->setMargin(2);
    box->addWidget(label);
    view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    view->setFocusPolicy(Qt::NoFocus);
    view->setPlainText(aboutText(docRoot));
    view->moveCursor(QTextCursor::Start);
    box->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
    box->addStretch();
}

QSize DialogAbout::sizeHint() const {
    // Width 1 leaves the width to the layout's minimum; only the height is asked for.
    return QSize(1, neet::ScaleUI(600));
}

void DialogAbout::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    // Measured in pixels from the dialog's own corner: a press at 23, 23 counts, one at 24, 0 does
    // not.
    if (event->pos().x() >= kCornerSize || event->pos().y() >= kCornerSize) return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = !shift && (event->modifiers() & Qt::ControlModifier);
    int& counter = shift ? shiftPresses : ctrl ? ctrlPresses : plainPresses;
    // Each kind has its own count, so four plain and four Shift presses open nothing, and a fifth
    // of either does.
    if (++counter < kPressesNeeded) return;
    const std::function<void()>& open = shift ? openBenchmark : ctrl ? openRasterTests : openDebug;
    // The hook runs while the box is still open; with no hook set the box just closes.
    if (open) open();
    accept();
}
