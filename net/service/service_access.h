// The program's one network manager. The service client's own requests carry a mark and go to
// the https addresses the client built (the sketch site's too); every other request, that is a
// service page with its pictures, scripts and form posts, goes only where the page rule lets it
// (by default https on one of the service's two base addresses). Everything else is refused
// before any connection, counted and signalled.
#pragma once

#include <QNetworkAccessManager>
#include <QUrl>
#include <functional>

class QNetworkRequest;

namespace neet {

class ServiceAccess : public QNetworkAccessManager {
    Q_OBJECT

public:
    using TPageRule = std::function<bool(const QUrl&)>;

    explicit ServiceAccess(QObject* parent = nullptr, TPageRule pageRule = TPageRule());

    // A request the client built itself; a page has no way to set this mark.
    static void MarkClientRequest(QNetworkRequest& request);
    static bool IsClientRequest(const QNetworkRequest& request);
    // https on the host and port of webBaseUrl or primaryBaseUrl.
    static bool IsServiceOrigin(const QUrl& url);

    int refusedCount() const { return refused; }

signals:
    void requestRefused(const QUrl& url);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    TPageRule pageRule;
    int refused = 0;
};

}  // namespace neet
