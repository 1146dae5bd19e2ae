#pragma once

#include "online/ReplyLimits.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

// An HTTP GET that never waits: the answer comes through the callback on the GUI thread.
struct DownloadResult {
    bool ok = false;       // status 100..299 and the body written
    int status = 0;        // HTTP status, 0 when none came
    QByteArray body;       // the body when ok
    QString error;         // why it failed, without the query of the address or any secret
    replylimits::Breach breach = replylimits::Breach::None; // stopped for its size or its time
};

struct DownloadOptions {
    int timeoutMs = 10000;      // the whole request, from connection to last byte
    bool ownerOnly = false;     // the file is readable and writable by its owner only
    QStringList secrets;        // texts that must never appear in an error
    qint64 maxBytes = replylimits::kSpotList; // a longer body is stopped and nothing is written
};

// Sends the request, bounded in size and time; when the status is 100..299, replaces the file with the body (an empty
// path writes nothing). The callback is dropped when `context` is destroyed first.
void DownloadToFile(QNetworkAccessManager &manager, const QUrl &url, const QString &path,
                    const DownloadOptions &options, QObject *context,
                    std::function<void(const DownloadResult &)> done);

// Replaces a file whole (written beside it, then renamed when every byte is on disk). Throws
// FileWriteError on failure, the old file kept.
void replaceFile(const QString &path, const QByteArray &content, bool ownerOnly);
