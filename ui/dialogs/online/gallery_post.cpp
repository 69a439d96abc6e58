/*
 * Takes the current canvas through options, a memory test and a PNG rendering to a form post
 * loaded in a web view. RunGalleryShare copies the chosen options into the posting dialog's public
 * fields before running it, because the first show event sends the post from those fields. The web
 * view's loadFinished signal then ends the waiting state. Without the web view the share command
 * is empty, while the options dialog, the memory test and the rendering are still built.
 */
#include "ui/dialogs/online/gallery_post.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkRequest>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>

#include "base/system/alloc_fault.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/online/online_pages.h"

#if BRELVANE_HAVE_WEBKIT
#include <QWebView>

#include "ui/dialogs/online/web_dialogs.h"
#endif

namespace {

constexpr int kTextParamTitle = 10;
constexpr int kTextDuration = 11;
// The first of four texts in a row, 12 to 15, in the order of kPeriodSeconds.
constexpr int kTextFirstPeriod = 12;
constexpr int kTextNoMemory = 16;
constexpr int kTextTransparent = 17;
constexpr int kTextPosting = 20;
constexpr int kTextDone = 21;
// 3 minutes, 3 hours, 3 days and 33 days. The order must match the combo's entries, since the
// index chosen there selects the value here.
constexpr int kPeriodSeconds[] = {180, 10800, 259200, 2851200};
// Used only by the memory test: a canvas of 4000 x 3000 pixels asks for 192,000,000 bytes.
constexpr int kBytesPerPixelHeld = 16;

void WarnNoMemory(QWidget* parent) {
    QMessageBox::warning(parent, QString(), uiTextGeneral(kTextNoMemory));
}

}  // namespace

DialogPostKeshelParam::DialogPostKeshelParam(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextParamTitle));
    auto* box = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiTextGeneral(kTextDuration), this), 1);
    periods = new QComboBox(this);
    // The count has to equal the length of kPeriodSeconds: an entry beyond it would fall back to
    // 180 seconds.
    for (int i = 0; i < 4; ++i) periods->addItem(uiTextGeneral(kTextFirstPeriod + i));
    row->addWidget(periods, 2);
    box->addLayout(row);
    transparent = new QCheckBox(uiTextGeneral(kTextTransparent), this);
    box->addWidget(transparent);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(okCancelButtons(this));
    box->addLayout(buttonRow);
}

int DialogPostKeshelParam::periodSeconds(int index) {
    // An empty selection in the combo has index -1 and so gives the first period.
    return index >= 0 && index < int(std::size(kPeriodSeconds)) ? kPeriodSeconds[index]
                                                                : kPeriodSeconds[0];
}

int DialogPostKeshelParam::period() const {
    return periodSeconds(periods->currentIndex());
}

bool DialogPostKeshelParam::isTransparent() const {
    return transparent->isChecked();
}

QSize DialogPostKeshelParam::sizeHint() const {
    // Leaves the size to the layout's minimum, which is larger than this hint.
    return QSize(1, 1);
}

bool shareToKeshel(QWidget* parent) {
    WidgetCanvas* canvas = WidgetCanvas::host().currentCanvas();
    const neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e) return false;
    // Widened before multiplying, as the product can pass 32 bits: 20000 x 20000 pixels need
    // 6,400,000,000 bytes. The comparison with SIZE_MAX below keeps the cast from cutting such a
    // number where size_t is narrower.
    const uint64_t bytes = uint64_t(e->GetWidth()) * uint64_t(e->GetHeight()) * kBytesPerPixelHeld;
    void* block =
        neet::AllocationAllowed() && bytes <= SIZE_MAX ? std::malloc(size_t(bytes)) : nullptr;
    if (block) {
        // The block is only a trial and is given back at once. Nothing is reserved, so
        // RenderSharePng can still run out of memory and checks its own allocations.
        std::free(block);
        return true;
    }
    WarnNoMemory(parent);
    return false;
}

bool RenderSharePng(WidgetCanvas* canvas, bool transparent, QByteArray& png) {
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e) return false;
    const int w = e->GetWidth();
    const int h = e->GetHeight();
    neet::CMangaDrawOption option;
    WidgetCanvas::defaultExportOptions(*e, option);
    option.SetBackground(*e, 0xFFFFFFFFu);
    // Set after SetBackground so that transparency has the last word over the document's
    // background.
    if (transparent) option.background = 0;
    neet::CImage32 image;
    // The size is compared as well as the result, so that drawing starts only on an image of the
    // full canvas size.
    if (!image.Resize(w, h) || image.Width() != w || image.Height() != h) return false;
    neet::CWaitCursorScope wait;
    if (!e->RenderToImage(nullptr, image, option, nullptr)) return false;
    // RGB32 is written as a PNG without alpha.
    QImage picture(w, h, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A QImage that cannot get its memory is null and reports a width and height of 0.
    if (picture.width() != w || picture.height() != h) return false;
    neet::CopyToQImage(image, picture, e->GetDpi());
    // Emptied first, so that bytes left from the caller cannot satisfy the isEmpty test at the
    // end.
    png.clear();
    QBuffer buffer(&png);
    return buffer.open(QIODevice::WriteOnly) && QImageWriter(&buffer, "png").write(picture) &&
           !png.isEmpty();
}

#if BRELVANE_HAVE_WEBKIT

DialogPostKeshel::DialogPostKeshel(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    web = MakeServiceView(this, false);
    box->addWidget(web);
    setWindowTitle(uiTextGeneral(kTextPosting));
    // Stays until onPostDone puts the arrow back.
    setCursor(Qt::WaitCursor);
    connect(web, &QWebView::linkClicked, this, &DialogPostKeshel::onLink);
    connect(web, &QWebView::loadFinished, this, &DialogPostKeshel::onPostDone);
}

DialogPostKeshel::~DialogPostKeshel() = default;

QSize DialogPostKeshel::sizeHint() const {
    return QSize(neet::ScaleUI(490), neet::ScaleUI(510));
}

void DialogPostKeshel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // One post per dialog: a second show (restored from minimised) sends nothing.
    if (tried) return;
    // Raised before the send, because the warning box in postCanvas runs an event loop of its own,
    // in which another show event could arrive.
    tried = true;
    postCanvas(period);
}

bool DialogPostKeshel::postCanvas(int seconds) {
    WidgetCanvas* canvas = WidgetCanvas::host().currentCanvas();
    if (!canvas || !canvas->engine()) return false;
    QByteArray png;
    if (!RenderSharePng(canvas, transparent, png)) {
        WarnNoMemory(this);
        return false;
    }
    neet::CWaitCursorScope wait;
    QNetworkRequest request(
        QUrl(OnlinePages().primaryBase + QStringLiteral("p/?"), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // load returns at once and the answer arrives later through loadFinished. sent therefore
    // counts requests started, not posts accepted.
    web->load(request, QNetworkAccessManager::PostOperation, GalleryPostBody(png, seconds));
    ++sent;
    return true;
}

void DialogPostKeshel::onLink(const QUrl& url) {
    OpenExternalUrl(url);
}

// loadFinished also comes after a failed load, and the flag is not looked at, so the waiting
// cursor goes away in either case.
void DialogPostKeshel::onPostDone(bool) {
    setWindowTitle(uiTextGeneral(kTextDone));
    setCursor(Qt::ArrowCursor);
}

void RunGalleryShare() {
    // Comes before the test below, since the hook may be what fills in the service's addresses.
    RefreshOnlinePages();
    if (!OnlineServiceSet()) return;
    auto options = std::make_unique<DialogPostKeshelParam>(nullptr);
    if (options->exec() != QDialog::Accepted) return;
    auto post = std::make_unique<DialogPostKeshel>(nullptr);
    post->period = options->period();
    post->transparent = options->isTransparent();
    // The memory test runs before the dialog is shown, and showing is what sends: when the test
    // fails, nothing is posted.
    if (shareToKeshel(post.get())) post->exec();
}

#else

void RunGalleryShare() {}

#endif
