// What the service's page dialogs take from the program above them: the two base addresses,
// the request fields, and the hooks that start downloads, open addresses in the browser and
// write the debug log. The main window fills it before it opens a page dialog.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

struct TOnlinePages {
    // "https://host/" of the chosen host and of the primary host; empty: no service is set.
    QString webBase;
    QString primaryBase;
    // The store page's fields after its mode, in order: lang, country, os, osver, revision,
    // version, product_kind, ui_color, uuid.
    QStringList storeFields;
    // The start-up page's and the gallery's values.
    QString languageName;
    QString countryName;
    QStringList startFields;  // country, revision, version, os, osver
    QString uuid;
    QString checkText;
    QString productKindField;
    QString uiColorField;
    // Every page and its parts load through this manager (its policy refuses other origins);
    // null: the program's manager below.
    QNetworkAccessManager* network = nullptr;
    // The program's one manager, the service client's; gone with its window. Null: each view
    // keeps a manager of its own with the same policy.
    QPointer<QNetworkAccessManager> programNetwork;

    std::function<void(int)> downloadBrush;
    std::function<void(int)> downloadTemplate;
    // Opens an address in the desktop's browser; tests put a recorder here.
    std::function<bool(const QUrl&)> openUrl;
    std::function<void(const QString&)> debugLog;
    // Fills these values afresh from the window (its host choice may have changed).
    std::function<void()> refresh;
};

// The one set of values, on the GUI thread.
TOnlinePages& OnlinePages();

// Runs the refresh hook when there is one.
void RefreshOnlinePages();
// Whether a service address is set at all; without one the page commands say so.
bool OnlineServiceSet();
// Whether the address is https on the host and port of one of the two base addresses.
bool IsServiceUrl(const QUrl& url);
// Opens an https address through the hook, under the wait cursor; anything else is refused
// (false) so that no page can make the desktop open a local file or a program.
bool OpenExternalUrl(const QUrl& url);
void OnlineDebugLog(const QString& line);

// The store page's address: mode brush or template, then the store fields, then the search
// text form-encoded when not empty ("&", "#" and "+" reach the service as typed).
QUrl StorePageUrl(bool brush, const QString& search);
// The start-up page's form body for the random text, its check value the MD5 of the random
// text followed by the shared check text.
QByteArray StartPageBody(const QString& random);
QString StartPageCheck(const QString& random);
// The gallery post's form body: the PNG in Base64 and the period in seconds, then the fixed
// fields. The Base64 text is form-encoded, so its "+" survives the service's decoding.
QByteArray GalleryPostBody(const QByteArray& png, int seconds);
