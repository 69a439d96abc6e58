/*
 * Fills the one record that OnlinePages returns with addresses, request fields and callbacks taken
 * from the window and the service, then opens the web pages that use it. The record is refilled
 * before a page opens, so a changed identity or host reaches the next page. The store and staff
 * commands show a message when they cannot run, while the start page is silently left out.
 */
#include "app/window/online_commands.h"

#include <QDesktopServices>
#include <QLocale>
#include <QMessageBox>

#include "app/window/main_window.h"
#include "net/service/keshel_net.h"
#include "net/service/query_fields.h"
#include "net/service/service_endpoints.h"
#include "ui/dialogs/online/online_dialogs.h"
#include "ui/dialogs/online/online_pages.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_bottom.h"

namespace {

// Says why a page command cannot run; true when it can.
bool PagesReady(MainWindow& window) {
    FillOnlinePages(window);
    if (WebPagesAvailable() && OnlineServiceSet()) return true;
    QMessageBox::information(&window, QString(), neet::ServiceNotConfiguredText());
    return false;
}

}  // namespace

void FillOnlinePages(MainWindow& window) {
    TOnlinePages& p = OnlinePages();
    // Emptied first, so that without a configured service no address or network manager of an
    // earlier fill stays behind.
    p.webBase.clear();
    p.primaryBase.clear();
    p.programNetwork = nullptr;
    if (neet::ServiceConfigured()) {
        // The client's identity and host choice, as every request of the window carries them.
        window.initNetwork();
        p.webBase = neet::webBaseUrl();
        p.primaryBase = neet::primaryBaseUrl();
        // Pages and downloads through one manager under one policy.
        p.programNetwork = window.serviceClient().client().manager();
    }
    const neet::TClientIdentity& who = window.serviceClient().identity();
    p.languageName = QLocale::languageToString(who.locale.language());
    p.countryName = QLocale::countryToString(who.locale.country());
    p.uuid = who.uuid;
    p.productKindField = neet::queryProductKind();
    p.uiColorField = neet::queryUiColor(who.darkStyle);
    // The joined text is cut into single fields: "a=1&b=2" becomes "a=1" and "b=2".
    p.storeFields = neet::storeQueryFields(who).split(QLatin1Char('&'));
    p.startFields = QStringList() << neet::queryCountry(who.locale) << neet::queryRevision()
                                  << neet::queryVersion() << neet::queryOs()
                                  << neet::queryOsVersion();
    p.checkText = neet::ServiceEndpoints().checkText;
    p.downloadBrush = [&window](int id) { window.downloadBrush(id); };
    p.downloadTemplate = [&window](int id) { window.downloadTemplate(id); };
    // Only an unset opener gets the desktop default; one that is already there survives a refill,
    // unlike the other hooks, which are replaced.
    if (!p.openUrl) p.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    p.debugLog = [&window](const QString& line) { window.debugLog(line); };
    p.refresh = [&window] { FillOnlinePages(window); };
}

void InstallOnlineCommands(MainWindow& window) {
    FillOnlinePages(window);
    // Each call adds one more connection, so a second call would open the store twice per click.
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
    // Runs before the check, so floating ends even when the store cannot open.
    endFloating();
    if (PagesReady(*this)) RunTemplateStore(this);
}

void MainWindow::onHelpStaff() {
    if (PagesReady(*this)) RunStaffPage(this);
}
