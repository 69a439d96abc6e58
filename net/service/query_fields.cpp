/*
 * Builds the query texts, base addresses and start-up form body as plain strings. The chosen host
 * is the shared state: setServiceHost stores it, and webBaseUrl, and with it the download and
 * store addresses, reads it back through webHostIndex and webHostName. Download and store queries
 * are joined as they are, with only the search text encoded, while StartupBody encodes the values
 * that need it.
 */
#include "net/service/query_fields.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QUrl>

#include "net/service/service_endpoints.h"

namespace neet {

namespace {

// Set by the preferences or the settings file; empty until then, which reads as the primary host.
QString gServiceHost;

}  // namespace

QString joinQueryFields(const QStringList& fields) {
    return fields.join(QLatin1Char('&'));
}

QString FormValue(const QString& value) {
    // The encoded text is pure ASCII, so fromLatin1 loses nothing: "a b&c" becomes "a%20b%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString queryCountry(const QLocale& locale) {
    // Gives the English country name with its spaces, as in "country=United States"; StartupBody
    // encodes it, while the download and store queries leave it raw.
    return QStringLiteral("country=") + QLocale::countryToString(locale.country());
}

QString queryUiColor(bool dark) {
    return dark ? QStringLiteral("ui_color=dark") : QStringLiteral("ui_color=light");
}

QString queryOs() {
    return QStringLiteral("os=linux");
}

QString queryOsVersion() {
    return QStringLiteral("osver=") + QSysInfo::kernelVersion();
}

QString queryProductKind() {
    return QStringLiteral("product_kind=bv");
}

QString queryRevision() {
    return QStringLiteral("revision=2603");
}

QString queryVersion() {
    return QStringLiteral("version=2.16.3");
}

QString webHostName(int index) {
    const TServiceEndpoints e = ServiceEndpoints();
    // Without a secondary host, index 1 falls back to the primary.
    if (index == 1 && !e.secondaryHost.isEmpty()) return e.secondaryHost;
    return e.primaryHost;
}

int webHostIndex() {
    const TServiceEndpoints e = ServiceEndpoints();
    const QString host = gServiceHost.isEmpty() ? e.primaryHost : gServiceHost;
    if (host == e.primaryHost) return 0;
    if (!e.secondaryHost.isEmpty() && host == e.secondaryHost) return 1;
    return 0;
}

QString serviceHost() {
    return webHostName(webHostIndex());
}

void setServiceHost(const QString& host) {
    gServiceHost = host;
    // webHostIndex reads gServiceHost, so the raw text is stored first and then replaced by the
    // host name it resolves to.
    gServiceHost = webHostName(webHostIndex());
}

QString webBaseUrl() {
    return QStringLiteral("https://") + serviceHost() + QLatin1Char('/');
}

QString primaryBaseUrl() {
    return QStringLiteral("https://") + webHostName(0) + QLatin1Char('/');
}

QString DownloadUrlText(const TClientIdentity& who, bool isTemplate, int id) {
    const QStringList fields = {
        QStringLiteral("lang=") + who.languageCode,
        isTemplate ? QStringLiteral("kind=template") : QStringLiteral("kind=brush"),
        QStringLiteral("id=") + QString::number(id),
        queryCountry(who.locale),
        queryOs(),
        queryOsVersion(),
        queryRevision(),
        queryVersion(),
        QStringLiteral("uuid=") + who.uuid,
    };
    return webBaseUrl() + QStringLiteral("bv_request?") + joinQueryFields(fields);
}

QString storeQueryFields(const TClientIdentity& who) {
    return joinQueryFields({
        QStringLiteral("lang=") + who.languageCode,
        queryCountry(who.locale),
        queryOs(),
        queryOsVersion(),
        queryRevision(),
        queryVersion(),
        queryProductKind(),
        queryUiColor(who.darkStyle),
        QStringLiteral("uuid=") + who.uuid,
    });
}

QString StoreQuery(const TClientIdentity& who, bool isTemplate, const QString& search) {
    // storeQueryFields is already a joined text and goes in as one element, since join puts "&"
    // only between elements.
    QStringList fields = {
        isTemplate ? QStringLiteral("mode=template") : QStringLiteral("mode=brush"),
        storeQueryFields(who)};
    // A search applies to brushes alone: for a template the text is dropped.
    if (!isTemplate && !search.isEmpty()) fields << QStringLiteral("search=") + FormValue(search);
    return joinQueryFields(fields);
}

QString StoreUrlText(const TClientIdentity& who, bool isTemplate, const QString& search) {
    return webBaseUrl() + QStringLiteral("bv_material/?") + StoreQuery(who, isTemplate, search);
}

QString StartupCheckValue(const QString& random, const QString& checkText) {
    // The order counts: random "ab" and check text "c" are hashed as the bytes of "abc".
    return QString::fromLatin1(
        QCryptographicHash::hash(random.toLatin1() + checkText.toLatin1(), QCryptographicHash::Md5)
            .toHex());
}

QByteArray StartupBody(const TClientIdentity& who, const QString& languageName,
                       const QString& random, const QString& checkText) {
    // Each builder gives "key=value"; only the value is encoded.
    auto field = [](const QString& keyValue) {
        // Splits at the first "=": "country=United States" becomes "country=United%20States".
        // Without an "=", indexOf gives -1, so left(0) is empty and the whole text is encoded.
        const int eq = keyValue.indexOf(QLatin1Char('='));
        return keyValue.left(eq + 1) + FormValue(keyValue.mid(eq + 1));
    };
    const QStringList fields = {
        QStringLiteral("language=") + FormValue(languageName),
        field(queryCountry(who.locale)),
        field(queryRevision()),
        field(queryVersion()),
        field(queryOs()),
        field(queryOsVersion()),
        QStringLiteral("uuid=") + FormValue(who.uuid),
        QStringLiteral("random=") + FormValue(random),
        QStringLiteral("h=") + StartupCheckValue(random, checkText),
    };
    // Keys, hex digest and encoded values are ASCII, so toLatin1 changes nothing.
    return joinQueryFields(fields).toLatin1();
}

}  // namespace neet
