#pragma once

#include "online/DownloadToFile.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
#include <QNetworkReply>

// The download of the operator's LoTW confirmations: one HTTPS query of the report service,
// bounded in size and time, with its progress and a cancel. Nothing waits for the network.
// The secret store's entry of a LoTW user's password.
QString LotwSecretKey(const QString &user);

class LotwDownload : public QObject {
    Q_OBJECT
public:
    struct Request {
        QUrl reportUrl;       // [LoTW] ReportUrl
        QString user;         // [LoTW] User
        QString password;     // from the secret store; never shown nor written anywhere
        QDate since;          // the last successful sync; invalid: every confirmation
        int timeoutMs = 300000;
        qint64 maxBytes = replylimits::kLotwReport;
    };

    // The query: qso_query=1, qso_qsl=yes, qso_qsldetail=yes, qso_qslsince when known.
    static QUrl queryUrl(const Request &request);

    explicit LotwDownload(QObject *parent = nullptr);
    ~LotwDownload() override;

    void start(const Request &request);
    void cancel(); // finished() follows with `cancelled`
    bool running() const { return m_reply != nullptr; }

signals:
    void progress(qint64 received, qint64 total); // total -1 when the service does not say
    // The body in result.body when result.ok; result.error names the failure without any secret.
    void finished(const DownloadResult &result, bool cancelled);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
};
