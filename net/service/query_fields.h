// The service's request fields and addresses: the common query fields, the host choice with its
// base addresses, and the query texts of the download, store and start-up page requests.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace neet {

// Who is asking: the values the main window contributes to every request.
struct TClientIdentity {
    QString languageCode = QStringLiteral("en");  // "en", "ja", "zh_Hans"...
    QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QString uuid;  // the installation identifier, braces included
    bool darkStyle = false;
};

// The fields in order with one "&" between neighbours; nothing is escaped here.
QString joinQueryFields(const QStringList& fields);
// Percent-encodes a field value so that "&", "#", "+", "=" and spaces reach a form decoder as
// typed.
QString FormValue(const QString& value);

QString queryCountry(const QLocale& locale);
QString queryUiColor(bool dark);
QString queryOs();         // "os=linux"
QString queryOsVersion();  // "osver=" and the kernel version
QString queryProductKind();
QString queryRevision();
QString queryVersion();

// Host choice: index 1 is the secondary host, anything else the primary one.
QString webHostName(int index);
// 0 when the chosen host is the primary one, 1 when it is the secondary, 0 otherwise.
int webHostIndex();
QString serviceHost();
// The preferences' choice, or the text the settings file held: anything that is not the secondary
// host's name ends as the primary host.
void setServiceHost(const QString& host);
// "https://" + the chosen host + "/", and the same with the primary host.
QString webBaseUrl();
QString primaryBaseUrl();

// The whole address of a brush (template false) or template download.
QString DownloadUrlText(const TClientIdentity& who, bool isTemplate, int id);
// The store pages' query: "mode=brush" or "mode=template", the store fields and, for a non-empty
// search text, "search=" with the text form-encoded.
QString storeQueryFields(const TClientIdentity& who);
QString StoreQuery(const TClientIdentity& who, bool isTemplate, const QString& search);
QString StoreUrlText(const TClientIdentity& who, bool isTemplate, const QString& search);

// The start-up page's check value: lower-case hex MD5 of random's Latin-1 bytes and the check
// text.
QString StartupCheckValue(const QString& random, const QString& checkText);
// The start-up page's form body, values form-encoded; languageName is the English name of the
// interface language ("Japanese").
QByteArray StartupBody(const TClientIdentity& who, const QString& languageName,
                       const QString& random, const QString& checkText);

}  // namespace neet
