// The network access of the service's page views: only https addresses of the service's own
// hosts load (pages, their pictures, scripts and form posts); every other address is refused
// before any connection, logged and counted.
#pragma once

#include <QNetworkAccessManager>
#include <QUrl>

class ServicePageAccess : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit ServicePageAccess(QObject* parent = nullptr);

    int refusedCount() const { return refused; }

signals:
    void requestRefused(const QUrl& url);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    int refused = 0;
};
