/*
 * Fetches the LoTW report with one GET at a time and reports its outcome through finished(). The
 * reply pointer marks a running download; start() sets it and the reply's finished handler clears
 * it before sorting the outcome into cancelled, over a limit, network failure, HTTP failure or
 * success. cancel() only sets a flag and aborts, leaving the signal to that same handler.
 */
#include "online/LotwDownload.h"

#include "online/HamQthWire.h"
#include "settings/OperatorError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

// Trimmed and lower-cased, so " Abc " and "abc" share the entry "LoTW:abc".
QString LotwSecretKey(const QString &user) { return QStringLiteral("LoTW:") + user.trimmed().toLower(); }

QUrl LotwDownload::queryUrl(const Request &request)
{
    QUrl url = request.reportUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("login"), request.user);
    query.addQueryItem(QStringLiteral("password"), request.password);
    query.addQueryItem(QStringLiteral("qso_query"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("qso_qsl"), QStringLiteral("yes"));
    query.addQueryItem(QStringLiteral("qso_qsldetail"), QStringLiteral("yes"));
    if (request.since.isValid())
        query.addQueryItem(QStringLiteral("qso_qslsince"), request.since.toString(Qt::ISODate));
    // A "+" or "&" in a password must reach the service as itself.
    QString encoded;
    // QUrlQuery leaves "+" as it is, which form decoding would read as a blank. The items are
    // therefore encoded again by hand: "a+b" is sent as "a%2Bb".
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        encoded += (encoded.isEmpty() ? QString() : QStringLiteral("&")) + key + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(value));
    // Replaces any query already present in the configured address.
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

LotwDownload::LotwDownload(QObject *parent) : QObject(parent), m_manager(std::make_unique<QNetworkAccessManager>()) {}

LotwDownload::~LotwDownload()
{
    if (m_reply) {
        // Disconnected first, because abort() makes the reply emit finished() and the handler
        // would then run on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void LotwDownload::start(const Request &request)
{
    // A second start during a download is ignored without a signal; the flag below is reset only
    // past this test.
    if (m_reply)
        return;
    m_cancelled = false;
    const QUrl url = queryUrl(request);
    QNetworkRequest get(url);
    // Refuses a redirect from HTTPS to plain HTTP, since the address carries the password.
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_manager->get(get);
    m_reply = reply;
    replylimits::apply(reply, request.maxBytes, request.timeoutMs);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        emit progress(received, total > 0 ? total : -1);
    });
    const QStringList secrets{request.password, request.user};
    // The request is captured by copy because the caller's reference may be gone when the reply
    // ends.
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, secrets, request] {
        reply->deleteLater();
        // Cleared before any signal, so a slot of finished() sees running() false and may call
        // start() again.
        m_reply = nullptr;
        DownloadResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.breach = replylimits::breachOf(reply);
        const QString where = hamqth::addressForErrors(url);
        // Tested first, since an aborted reply also carries a network error that would otherwise
        // be reported.
        if (m_cancelled) {
            emit finished(result, true);
            return;
        }
        if (result.breach == replylimits::Breach::TooLarge) {
            result.error = operatorError(QStringLiteral("DownloadTooLarge"),
                                         QStringLiteral("%1: the reply is larger than %2 KB, the download is stopped"),
                                         {where, QString::number(request.maxBytes / 1024)})
                               .message();
        } else if (result.breach == replylimits::Breach::TooSlow) {
            result.error = operatorError(QStringLiteral("DownloadTooSlow"),
                                         QStringLiteral("%1: the reply is not complete after %2 s, the download is stopped"),
                                         {where, QString::number((request.timeoutMs + 999) / 1000)})
                               .message();
        } else if (reply->error() != QNetworkReply::NoError && result.status == 0) {
            result.error = hamqth::scrubbed(QStringLiteral("%1 : %2").arg(where, reply->errorString()), url, secrets);
        } else if (result.status < 100 || result.status > 299) {
            result.error = QStringLiteral("%1 : HTTP %2").arg(where).arg(result.status);
        } else if (reply->error() != QNetworkReply::NoError) {
            // The transfer broke after the status (a connection closed early).
            result.error = hamqth::scrubbed(QStringLiteral("%1 : %2").arg(where, reply->errorString()), url, secrets);
        } else {
            result.body = reply->readAll();
            result.ok = true;
        }
        emit finished(result, false);
    });
}

void LotwDownload::cancel()
{
    if (!m_reply)
        return;
    // Set before abort(), because the handler reads it to tell a cancel from a failure.
    m_cancelled = true;
    m_reply->abort();
}
