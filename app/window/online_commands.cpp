#include "app/window/online_commands.h"

#include <QDesktopServices>
#include <QLocale>
#include <QMessageBox>
#include <QProcessEnvironment>

#include "app/window/main_window.h"
#include "base/system/ui_scale.h"
#include "text/language/ui_language.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/online/online_dialogs.h"
#include "ui/dialogs/online/online_pages.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_bottom.h"

namespace {

constexpr int kTextNoService = 2812;
const char* const kRevision = "2603";
const char* const kVersion = "2.16.3";

// The service's hosts: "primary[,secondary]" from the environment; none set is no service.
QStringList ServiceHosts() {
    const QString hosts =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("BRELVANE_SERVICE_HOSTS"));
    QStringList list = hosts.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (list.size() == 1) list << list.front();
    return list;
}

QString OsVersion() {
    return QSysInfo::kernelVersion();
}

// Says why a page command cannot run; true when it can.
bool PagesReady(MainWindow& window) {
    FillOnlinePages(window);
    if (WebPagesAvailable() && OnlineServiceSet()) return true;
    QMessageBox::information(&window, QString(), uiTextGeneral(kTextNoService));
    return false;
}

void StartDownload(MainWindow& window, const char* kind, int id) {
    window.debugLog(QStringLiteral("download ") + QLatin1String(kind) + QStringLiteral(" ") +
                    QString::number(id));
}

}  // namespace

void FillOnlinePages(MainWindow& window) {
    TOnlinePages& p = OnlinePages();
    const QStringList hosts = ServiceHosts();
    p.primaryBase = hosts.isEmpty() ? QString() : QStringLiteral("https://") + hosts[0] + "/";
    const bool secondary = hosts.size() > 1 && window.prefs().webViewDomain == hosts[1];
    p.webBase =
        hosts.isEmpty() ? QString() : QStringLiteral("https://") + hosts[secondary ? 1 : 0] + "/";
    const QLocale locale = UILanguage::instance()->locale();
    p.languageName = QLocale::languageToString(locale.language());
    p.countryName = QLocale::countryToString(locale.country());
    p.uuid = window.prefs().uuid;
    const QString country = QStringLiteral("country=") + p.countryName;
    const QString os = QStringLiteral("os=linux");
    const QString osver = QStringLiteral("osver=") + OsVersion();
    const QString revision = QStringLiteral("revision=") + QLatin1String(kRevision);
    const QString version = QStringLiteral("version=") + QLatin1String(kVersion);
    p.productKindField = QStringLiteral("product_kind=bv");
    p.uiColorField =
        neet::IsDarkTheme() ? QStringLiteral("ui_color=dark") : QStringLiteral("ui_color=light");
    p.storeFields = QStringList() << QStringLiteral("lang=") + UILanguage::instance()->code()
                                  << country << os << osver << revision << version
                                  << p.productKindField << p.uiColorField
                                  << QStringLiteral("uuid=") + p.uuid;
    p.startFields = QStringList() << country << revision << version << os << osver;
    p.checkText = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("BRELVANE_SERVICE_CHECK"), QStringLiteral("bv-page-0417"));
    p.downloadBrush = [&window](int id) { StartDownload(window, "brush", id); };
    p.downloadTemplate = [&window](int id) { StartDownload(window, "template", id); };
    if (!p.openUrl) p.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    p.debugLog = [&window](const QString& line) { window.debugLog(line); };
    p.refresh = [&window] { FillOnlinePages(window); };
}

void InstallOnlineCommands(MainWindow& window) {
    FillOnlinePages(window);
    QObject::connect(window.brushPanel()->bottom(), &WidgetBrushBottom::storeRequested, &window,
                     &MainWindow::onBrushStore);
}

void ShowStartPage(MainWindow& window) {
    FillOnlinePages(window);
    if (WebPagesAvailable() && OnlineServiceSet()) RunStartPage();
}

void MainWindow::onBrushStore() {
    if (PagesReady(*this)) RunBrushStore();
}

void MainWindow::onFileNewTemplate() {
    endFloating();
    if (PagesReady(*this)) RunTemplateStore(this);
}

void MainWindow::onHelpStaff() {
    if (PagesReady(*this)) RunStaffPage(this);
}
