/*
 * Works out which hosts, check text and home page the program uses, and judges whether an address
 * belongs to one of those hosts. Each lookup passes through Setting, where an environment variable
 * beats the value compiled in, and nothing is cached, so a changed variable takes effect at the
 * next call.
 */
#include "net/service/service_endpoints.h"

#include <QByteArray>
#include <QUrl>

#ifndef BRELVANE_SERVICE_PRIMARY
#define BRELVANE_SERVICE_PRIMARY ""
#endif
#ifndef BRELVANE_SERVICE_SECONDARY
#define BRELVANE_SERVICE_SECONDARY ""
#endif
#ifndef BRELVANE_SKETCH_HOST
#define BRELVANE_SKETCH_HOST ""
#endif
#ifndef BRELVANE_SERVICE_CHECK
#define BRELVANE_SERVICE_CHECK ""
#endif
#ifndef BRELVANE_HOME_PAGE
#define BRELVANE_HOME_PAGE ""
#endif

namespace neet {

namespace {

// The environment's value is trimmed of surrounding blanks; the built value is taken as UTF-8
// exactly as compiled in.
QString Setting(const char* name, const char* built) {
    // A variable set to nothing still counts: a test can switch a built-in host off.
    if (qEnvironmentVariableIsSet(name)) return qEnvironmentVariable(name).trimmed();
    return QString::fromUtf8(built);
}

}  // namespace

TServiceEndpoints ServiceEndpoints() {
    TServiceEndpoints e;
    e.primaryHost = Setting("BRELVANE_SERVICE_PRIMARY", BRELVANE_SERVICE_PRIMARY);
    e.secondaryHost = Setting("BRELVANE_SERVICE_SECONDARY", BRELVANE_SERVICE_SECONDARY);
    e.sketchHost = Setting("BRELVANE_SKETCH_HOST", BRELVANE_SKETCH_HOST);
    e.checkText = Setting("BRELVANE_SERVICE_CHECK", BRELVANE_SERVICE_CHECK);
    return e;
}

bool ServiceConfigured() {
    return !ServiceEndpoints().primaryHost.isEmpty();
}

bool IsConfiguredServiceAddress(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return false;
    const TServiceEndpoints e = ServiceEndpoints();
    for (const QString& entry : {e.sketchHost, e.primaryHost, e.secondaryHost}) {
        if (entry.isEmpty()) continue;
        const QUrl known(QStringLiteral("https://") + entry + QLatin1Char('/'));
        if (!known.isValid() || known.host().isEmpty()) continue;
        if (url.host() == known.host() && url.port(443) == known.port(443)) return true;
    }
    return false;
}

QString ServiceNotConfiguredText() {
    return QStringLiteral("No online service is set up in this build.");
}

QString HomePageAddress() {
    return Setting("BRELVANE_HOME_PAGE", BRELVANE_HOME_PAGE);
}

QString HomePageNotSetText() {
    return QStringLiteral("No home page address is set up in this build.");
}

QString HomePageInvalidText(const QString& address) {
    return QStringLiteral("The home page address of this build is not a web address: ") + address;
}

}  // namespace neet
