// The window's side of the online services: its service client with the hooks that insert a
// downloaded brush, open a template as an untitled document and tell the user what failed, and
// the sketch site's token and picture upload.
#include <QMessageBox>
#include <QNetworkReply>
#include <memory>

#include "app/window/main_window.h"
#include "base/system/heap_probe.h"
#include "base/system/resource_folders.h"
#include "base/system/wait_cursor.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "formats/brush/brush_materials.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "net/service/keshel_net.h"
#include "net/service/service_access.h"
#include "net/service/service_endpoints.h"
#include "net/service/sketch_png.h"
#include "text/language/ui_language.h"
#include "text/messages/general_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/online/dialog_post_skrawl_param.h"
#include "ui/dialogs/online/online_pages.h"
#include "ui/dialogs/prefs/dialog_env.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace {

constexpr int kTextNoToken = 38;
constexpr int kTextNoMemoryForShare = 16;
constexpr int kToolTextPostFailed = 135;

// The downloaded file as a brush of the list; false, with nothing inserted, when it is none.
bool InsertDownloadedBrush(WidgetBrush* panel, const QString& path, const QString& name) {
    if (!panel || !panel->list()) return false;
    const neet::TBrushFolders folders = {neet::GetBrushImageFolder(), neet::GetBrushFolder5(),
                                         neet::GetScriptFolder()};
    neet::CBrushInfo brush;
    if (neet::ImportBrushForList(path.toStdWString(), folders, brush) != neet::EBrushImport::kOk)
        return false;
    brush.name = name.toStdWString();
    if (!panel->list()->insertBrush(brush)) return false;
    panel->list()->updateLayout();
    return true;
}

}  // namespace

neet::KeshelNet& MainWindow::serviceClient() {
    // A child of the window: it goes with the window, and with it every pending entry.
    neet::KeshelNet* net = findChild<neet::KeshelNet*>(QString(), Qt::FindDirectChildrenOnly);
    if (net) return *net;
    net = new neet::KeshelNet(this);
    neet::KeshelNet::THooks hooks;
    hooks.log = [this](const QString& line) { debugLog(line); };
    hooks.brushReady = [this](const QString& path, const QString& name) {
        const neet::CWaitCursorScope wait;
        return InsertDownloadedBrush(brushPanel(), path, name);
    };
    hooks.templateReady = [this](const QString& path, const QString&) {
        const neet::CWaitCursorScope wait;
        // The opener tells the user itself why a file does not open.
        openFileInNewCanvas(path, false, true);
        return true;
    };
    hooks.downloadFailed = [this](const QString& message) {
        QMessageBox::warning(this, QString(), message);
    };
    hooks.postFailed = [this] {
        QMessageBox::warning(this, QString(), uiTextTool(kToolTextPostFailed));
    };
    // The sketch site's page for finishing the post, through the one road to the browser.
    hooks.openUrl = [](const QUrl& url) { OpenExternalUrl(url); };
    net->setHooks(hooks);
    return *net;
}

void MainWindow::initNetwork() {
    neet::KeshelNet& net = serviceClient();
    neet::TClientIdentity who;
    who.languageCode = UILanguage::instance()->code();
    who.locale = UILanguage::instance()->locale();
    who.uuid = prefs().uuid;
    who.darkStyle = windowStyleName().contains(QLatin1String("dark"), Qt::CaseInsensitive);
    net.setIdentity(who);
    net.setDataFolder(dataFolderPath());
    // The preferences keep the choice by name; the configured hosts stand behind the index.
    neet::setServiceHost(
        neet::webHostName(prefs().webViewDomain == secondaryServiceHost() ? 1 : 0));
    if (net.initNetwork(this)) {
        markTime();
        // The pages load through the same manager; what it refuses them goes to the log.
        if (auto* access = qobject_cast<neet::ServiceAccess*>(net.client().manager()))
            connect(access, &neet::ServiceAccess::requestRefused, this, [this](const QUrl& url) {
                debugLog(QStringLiteral("Page request refused: ") + url.toString());
            });
    }
}

QNetworkReply* MainWindow::downloadBrush(int id) {
    if (!neet::ServiceConfigured()) {
        QMessageBox::information(this, QString(), neet::ServiceNotConfiguredText());
        return nullptr;
    }
    initNetwork();
    return serviceClient().brushDownload(id);
}

QNetworkReply* MainWindow::downloadTemplate(int id) {
    if (!neet::ServiceConfigured()) {
        QMessageBox::information(this, QString(), neet::ServiceNotConfiguredText());
        return nullptr;
    }
    initNetwork();
    return serviceClient().templateDownload(id);
}

void MainWindow::postToShare() {
    if (!neet::ServiceConfigured()) return;
    initNetwork();
    serviceClient().requestPostToken();
}

bool MainWindow::showSketchButton() const {
    return prefs().showSkrawlButton && neet::ServiceConfigured() &&
           !neet::ServiceEndpoints().sketchHost.isEmpty();
}

void MainWindow::postToSketchService() {
    if (!neet::ServiceConfigured()) {
        QMessageBox::information(this, QString(), neet::ServiceNotConfiguredText());
        return;
    }
    initNetwork();
    auto options = std::make_unique<DialogPostSkrawlParam>(nullptr, config(), this);
    const bool accepted = options->exec() == QDialog::Accepted;
    // Asked after the dialog closed: a token that arrived while it was open counts.
    if (accepted && serviceClient().hasSketchToken()) {
        int boxWidth = 0;
        int boxHeight = 0;
        if (!options->sizeLimit(boxWidth, boxHeight)) boxWidth = boxHeight = 0;
        const bool transparent = options->isTransparent();
        const int type = options->postType();
        options.reset();
        uploadToSketchService(type, transparent, boxWidth, boxHeight);
        return;
    }
    options.reset();
    if (!serviceClient().hasSketchToken())
        QMessageBox::information(this, QString(),
                                 uiTextGeneral(kTextNoToken).arg(neet::webHostName(0)));
}

QNetworkReply* MainWindow::uploadToSketchService(int type, bool transparent, int boxWidth,
                                                 int boxHeight) {
    initNetwork();
    neet::KeshelNet& net = serviceClient();
    if (!net.hasSketchToken() || neet::ServiceEndpoints().sketchHost.isEmpty()) {
        QMessageBox::information(this, QString(),
                                 uiTextGeneral(kTextNoToken).arg(neet::webHostName(0)));
        return nullptr;
    }
    neet::CImage32 picture(0, 0);
    int dpi = 0;
    if (type == 1) {
        // The whole window as it shows; the background and box choices are the canvas's.
        const neet::CWaitCursorScope wait;
        if (!neet::QImageToImage32(grab().toImage(), picture)) return nullptr;
        transparent = false;
        boxWidth = boxHeight = 0;
    } else {
        WidgetCanvas* canvas = currentCanvas();
        neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
        if (!e) return nullptr;
        const int w = e->GetWidth();
        const int h = e->GetHeight();
        const uint64_t bytes = uint64_t(std::max(w, 0)) * uint64_t(std::max(h, 0)) * 4u;
        if (w <= 0 || h <= 0 || !neet::CanAllocateNow(bytes) || !picture.Resize(w, h) ||
            picture.Width() != w || picture.Height() != h) {
            QMessageBox::warning(this, QString(), uiTextGeneral(kTextNoMemoryForShare));
            return nullptr;
        }
        neet::CMangaDrawOption option;
        WidgetCanvas::defaultExportOptions(*e, option);
        // The checker background goes out as white, a transparent post without any.
        option.SetBackground(*e, 0xFFFFFFFFu);
        if (transparent) option.background = 0;
        const neet::CWaitCursorScope wait;
        if (!neet::CMangaEngine::RenderToFlatImageParallel(picture, e, option, nullptr)) {
            QMessageBox::warning(this, QString(), uiTextGeneral(kTextNoMemoryForShare));
            return nullptr;
        }
        dpi = e->GetDpi();
    }
    QByteArray png;
    const neet::ESketchPng made =
        neet::MakeSketchPng(picture, transparent, boxWidth, boxHeight, dpi, png);
    if (made != neet::ESketchPng::kOk) {
        // Nothing is sent: an empty picture would be published as if it were the drawing.
        QMessageBox::warning(this, QString(),
                             made == neet::ESketchPng::kOutOfMemory
                                 ? uiTextGeneral(kTextNoMemoryForShare)
                                 : QStringLiteral("The picture to post could not be written."));
        return nullptr;
    }
    return net.uploadImage(png);
}
