#include "online/ReplyLimits.h"

#include <QNetworkReply>
#include <QTimer>

namespace replylimits {

namespace {
constexpr const char *kBreach = "kelvoranBreach";

void breach(QNetworkReply *reply, Breach why)
{
    if (reply->isFinished() || breachOf(reply) != Breach::None)
        return;
    reply->setProperty(kBreach, int(why));
    reply->abort();
}
} // namespace

void apply(QNetworkReply *reply, qint64 maxBytes, int totalMs)
{
    auto *timer = new QTimer(reply); // goes with the reply
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] { breach(reply, Breach::TooSlow); });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(qMax(1, totalMs));
    // An announced length already too large stops the transfer before its body; a body longer
    // than announced, or without any length, is stopped as soon as it goes past the limit.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            breach(reply, Breach::TooLarge);
    });
}

Breach breachOf(const QNetworkReply *reply) { return Breach(reply->property(kBreach).toInt()); }

} // namespace replylimits
