/*
 * Keeps one shared set of service addresses, form fields and hooks, and builds page URLs and form
 * bodies from it. The set is handed out by reference and read afresh on each call, so a change
 * made by the refresh hook counts from the next call on. It also sorts links: IsServiceUrl tells
 * the service's own, and OpenExternalUrl passes a link to the opener hook; both accept https only.
 */
#include "ui/dialogs/online/online_pages.h"

#include "base/system/wait_cursor.h"
#include "net/service/query_fields.h"

namespace {

QString Join(const QStringList& fields) {
    return neet::joinQueryFields(fields);
}

// Compares host and port and leaves the scheme to the caller. A missing port counts as 443 on both
// sides, so a URL without one matches a base that names 443, but not one that names 8443.
bool SameOrigin(const QUrl& url, const QString& base) {
    if (base.isEmpty()) return false;
    const QUrl b(base);
    return b.isValid() && url.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           url.port(443) == b.port(443);
}

}  // namespace

TOnlinePages& OnlinePages() {
    static TOnlinePages pages;
    return pages;
}

void RefreshOnlinePages() {
    // A copy: the hook replaces the values it is part of.
    const std::function<void()> refresh = OnlinePages().refresh;
    if (refresh) refresh();
}

bool OnlineServiceSet() {
    const TOnlinePages& p = OnlinePages();
    return !p.webBase.isEmpty() && !p.primaryBase.isEmpty();
}

bool IsServiceUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https")) return false;
    const TOnlinePages& p = OnlinePages();
    return SameOrigin(url, p.webBase) || SameOrigin(url, p.primaryBase);
}

bool OpenExternalUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        OnlineDebugLog(QStringLiteral("Link refused: ") + url.toString());
        return false;
    }
    const TOnlinePages& p = OnlinePages();
    // Without an opener hook the link is dropped with no log line, unlike a refused one.
    if (!p.openUrl) return false;
    neet::CWaitCursorScope wait;
    return p.openUrl(url);
}

void OnlineDebugLog(const QString& line) {
    if (OnlinePages().debugLog) OnlinePages().debugLog(line);
}

QUrl StorePageUrl(bool brush, const QString& search) {
    const TOnlinePages& p = OnlinePages();
    QStringList fields;
    fields << (brush ? QStringLiteral("mode=brush") : QStringLiteral("mode=template"));
    fields << p.storeFields;
    // The search text is typed by the user and so is encoded, while storeFields go in as they
    // stand. A search for templates is ignored.
    if (brush && !search.isEmpty()) fields << QStringLiteral("search=") + neet::FormValue(search);
    return QUrl(p.webBase + QStringLiteral("bv_material/?") + Join(fields), QUrl::TolerantMode);
}

QString StartPageCheck(const QString& random) {
    return neet::StartupCheckValue(random, OnlinePages().checkText);
}

QByteArray StartPageBody(const QString& random) {
    const TOnlinePages& p = OnlinePages();
    QByteArray body = "language=" + QUrl::toPercentEncoding(p.languageName);
    for (const QString& field : p.startFields) body += '&' + field.toLatin1();
    body += "&uuid=" + QUrl::toPercentEncoding(p.uuid);
    body += "&random=" + QUrl::toPercentEncoding(random);
    // The check value is computed from the plain text, not from the percent-encoded form sent as
    // random, so it belongs to the value after decoding.
    body += "&h=" + StartPageCheck(random).toLatin1();
    return body;
}

QByteArray GalleryPostBody(const QByteArray& png, int seconds) {
    const TOnlinePages& p = OnlinePages();
    // Base64 uses "+", "/" and "=", which have meanings of their own in a form; a bare "+" would
    // be read as a space. Encoded, it travels as %2B.
    QByteArray body = "base64=" + QUrl::toPercentEncoding(QString::fromLatin1(png.toBase64()));
    body += "&s=" + QByteArray::number(seconds);
    body += "&language=" + QUrl::toPercentEncoding(p.languageName);
    body += "&country=" + QUrl::toPercentEncoding(p.countryName);
    body += "&uuid=" + QUrl::toPercentEncoding(p.uuid);
    body += "&service=KeshelGET&app=Brelvane";
    // This field and the next are added whole, without encoding, so they must already be in form
    // syntax.
    body += '&' + p.productKindField.toUtf8();
    body += '&' + p.uiColorField.toUtf8();
    return body;
}
