/*
 * Fetches an address without blocking, reports through a callback and can store the body in a
 * file. The request is limited in size and time as soon as it is sent. When it finishes, the
 * handler sorts the outcome into a breach, a network error, an HTTP error or a success, and only a
 * success reaches replaceFile.
 */
#include "online/DownloadToFile.h"

#include "online/HamQthWire.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "settings/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

void replaceFile(const QString &path, const QByteArray &content, bool ownerOnly)
{
    // Missing parent folders are made first, as a file cannot be created without them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Owner-only before any byte is written: a session id never lies in a file others can read.
    WriteFileSafely(path, content,
                    ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : QFileDevice::Permissions());
    if (ownerOnly)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void DownloadToFile(QNetworkAccessManager &manager, const QUrl &url, const QString &path,
                    const DownloadOptions &options, QObject *context, std::function<void(const DownloadResult &)> done)
{
    QNetworkRequest request(url);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    replylimits::apply(reply, options.maxBytes, options.timeoutMs);
    QPointer<QObject> guard(context);
    // The values are captured by copy because this function returns long before the reply
    // finishes.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, url, path, options, done, guard] {
        // Placed before every return; the reply is still emitting its signal, so it cannot be
        // deleted at once.
        reply->deleteLater();
        if (!guard)
            return;
        DownloadResult result;
        // Without an answer the attribute is empty and the status becomes 0.
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString where = hamqth::addressForErrors(url);
        result.breach = replylimits::breachOf(reply);
        // Breaches are tested first, since a reply stopped midway may already carry status 200.
        if (result.breach == replylimits::Breach::TooLarge) {
            result.error = operatorError(QStringLiteral("DownloadTooLarge"),
                                         QStringLiteral("%1: the reply is larger than %2 KB, the download is stopped"),
                                         {where, QString::number(options.maxBytes / 1024)})
                               .message();
        } else if (result.breach == replylimits::Breach::TooSlow) {
            // Seconds are rounded up: 1500 ms reads as 2 s.
            result.error = operatorError(QStringLiteral("DownloadTooSlow"),
                                         QStringLiteral("%1: the reply is not complete after %2 s, the download is stopped"),
                                         {where, QString::number((options.timeoutMs + 999) / 1000)})
                               .message();
        } else if (reply->error() != QNetworkReply::NoError && result.status == 0) {
            const QString why = reply->error() == QNetworkReply::OperationCanceledError
                                    ? QStringLiteral("no answer within %1 ms").arg(options.timeoutMs)
                                    : reply->errorString();
            result.error = hamqth::scrubbed(QStringLiteral("%1 : %2").arg(where, why), url, options.secrets);
        } else if (result.status < 100 || result.status > 299) {
            // A 404 sets reply->error() too, but its nonzero status passes the branch above and is
            // reported here.
            result.error = QStringLiteral("%1 : HTTP %2").arg(where).arg(result.status);
        } else {
            result.body = reply->readAll();
            result.ok = true;
            if (!path.isEmpty()) {
                try {
                    replaceFile(path, result.body, options.ownerOnly);
                } catch (const KelvoranError &e) {
                    // A failed write withdraws the success set before it.
                    result.ok = false;
                    result.error = e.message();
                }
            }
        }
        // Success and failure both end here, with one call.
        if (done)
            done(result);
    });
}
