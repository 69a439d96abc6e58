// Addresses a service page asks for: the page rule of the program's network manager lets through
// only https on the host and port of one of the service's two base addresses, whatever the bytes
// of the address (odd schemes, user parts, percent escapes, IDNA hosts, ports out of range).
#include <QByteArray>
#include <QString>
#include <QUrl>

#include "fuzz/fuzz_input.h"
#include "net/service/query_fields.h"
#include "net/service/service_access.h"

namespace service_origin_fuzz {

bool SameOrigin(const QUrl& url, const QUrl& base) {
    return url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           url.port(443) == base.port(443);
}

void Check(const QUrl& url) {
    if (!neet::ServiceAccess::IsServiceOrigin(url)) return;
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(url.scheme() == QLatin1String("https"));
    FUZZ_CHECK(!url.host().isEmpty());
    FUZZ_CHECK(SameOrigin(url, QUrl(neet::webBaseUrl())) ||
               SameOrigin(url, QUrl(neet::primaryBaseUrl())));
}

}  // namespace service_origin_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace service_origin_fuzz;
    // Both bases set, one with a port of its own, so that either can be matched.
    static const bool configured = [] {
        qputenv("BRELVANE_SERVICE_PRIMARY", "api.service.test:8443");
        qputenv("BRELVANE_SERVICE_SECONDARY", "www.service.test");
        return true;
    }();
    (void)configured;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    Check(QUrl::fromEncoded(bytes));
    Check(QUrl(QString::fromUtf8(bytes)));
    Check(QUrl(QString::fromUtf8(bytes), QUrl::StrictMode));
    return 0;
}
