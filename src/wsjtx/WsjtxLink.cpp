#include "wsjtx/WsjtxLink.h"

#include "settings/KelvoranError.h"
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxReceiver.h"

#include <QUdpSocket>
#include <cstdio>

namespace {

// Enough for a burst of well over a thousand decodes while the GUI thread is busy; the
// system may grant less (net.core.rmem_max).
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const KelvoranError *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

WsjtxLink::WsjtxLink(Ports ports, QObject *parent) : QObject(parent)
{
    m_errorOutput = [](const QString &line) {
        std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    };
    bindServer(ports);
}

WsjtxLink::~WsjtxLink() = default;

void WsjtxLink::bindServer(Ports ports)
{
    const auto watch = [this](QUdpSocket *socket) {
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPending(socket); });
        connect(socket, &QUdpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError) { IdUDPServer1UDPException(socket->errorString()); });
    };

    auto *local = new QUdpSocket(this);
    if (local->bind(QHostAddress::LocalHost, ports.local)) {
        m_local = local;
        watch(m_local);
        IdUDPServer1Status(QStringLiteral("listening on 127.0.0.1:%1").arg(m_local->localPort()));
    } else {
        IdUDPServer1UDPException(QStringLiteral("127.0.0.1:%1: %2").arg(ports.local).arg(local->errorString()));
        delete local;
    }

    // Dual-stack: also receives what is sent to 127.0.0.1 on this port.
    auto *any = new QUdpSocket(this);
    if (any->bind(QHostAddress::Any, ports.any)) {
        m_any = any;
        IdUDPServer1Status(QStringLiteral("listening on [::]:%1 (IPv6 and IPv4)").arg(m_any->localPort()));
    } else if (any->error() != QAbstractSocket::AddressInUseError) {
        const QString why = any->errorString();
        delete any;
        any = new QUdpSocket(this);
        if (any->bind(QHostAddress::AnyIPv4, ports.any)) {
            m_any = any;
            IdUDPServer1Status(QStringLiteral("IPv6 unavailable (%1), listening on 0.0.0.0:%2 (IPv4 only)")
                                   .arg(why)
                                   .arg(m_any->localPort()));
        }
    }
    if (m_any) {
        watch(m_any);
    } else {
        IdUDPServer1UDPException(QStringLiteral("[::]:%1: %2").arg(ports.any).arg(any->errorString()));
        delete any;
    }
}

quint16 WsjtxLink::boundPort(int binding) const
{
    const QUdpSocket *socket = binding == 0 ? m_local : m_any;
    return socket ? socket->localPort() : 0;
}

void WsjtxLink::clearLog()
{
    m_lines.clear();
    emit logCleared();
}

void WsjtxLink::appendLog(const QString &line)
{
    m_lines.append(line);
    emit logLineAdded(line);
}

void WsjtxLink::readPending(QUdpSocket *socket)
{
    QByteArray buffer;
    while (socket->hasPendingDatagrams()) {
        const qint64 size = socket->pendingDatagramSize();
        buffer.resize(qMax<qint64>(size, 0));
        quint16 port = 0;
        const qint64 read = socket->readDatagram(buffer.data(), buffer.size(), nullptr, &port);
        if (read < 0)
            break;
        IdUDPServer1UDPRead(QByteArrayView(buffer.constData(), read), port);
    }
}

void WsjtxLink::IdUDPServer1UDPRead(QByteArrayView datagram, quint16 sourcePort)
{
    ReplyPort = sourcePort;
    try {
        // A message cut short ends the datagram quietly; what came before it stays done.
        wsjtx::forEachMessage(datagram, [this](wsjtx::Message &&message) { handle(message); });
    } catch (const std::exception &error) {
        IdUDPServer1UDPException(errorText(error));
    }
}

void WsjtxLink::handle(const wsjtx::Message &message)
{
    using namespace wsjtx;
    if (std::holds_alternative<HeartbeatMessage>(message)) {
        emit heartbeat();
    } else if (const auto *status = std::get_if<StatusMessage>(&message)) {
        appendLog(statusLine(*status));
        if (m_statusReceiver)
            m_statusReceiver->statusReceived(*status);
        emit transmitting(status->transmitting);
    } else if (const auto *decode = std::get_if<DecodeMessage>(&message)) {
        appendLog(decodeLine(*decode));
        if (m_decodeReceiver) {
            try {
                m_decodeReceiver->decodeReceived(*decode);
            } catch (const std::exception &error) {
                m_errorOutput(QStringLiteral("ERROR : ") + errorText(error));
            }
        }
    } else if (std::holds_alternative<ClearMessage>(message)) {
        appendLog(clearLine());
    } else if (const auto *qso = std::get_if<QsoLoggedMessage>(&message)) {
        appendLog(qsoLoggedLine(*qso));
        emit qsoLogged(*qso);
    } else if (const auto *other = std::get_if<OtherMessage>(&message)) {
        appendLog(unrecognizedLine(other->type));
    }
}

void WsjtxLink::IdUDPServer1UDPException(const QString &text) { appendLog(QStringLiteral("UDP server exception: ") + text); }

void WsjtxLink::IdUDPServer1Status(const QString &text) { appendLog(QStringLiteral("UDP server status: ") + text); }

void WsjtxLink::send(const QByteArray &datagram)
{
    QUdpSocket *socket = m_local ? m_local : m_any;
    if (!socket)
        throw KelvoranError(QStringLiteral("The UDP server is not listening"));
    if (socket->writeDatagram(datagram, QHostAddress::LocalHost, ReplyPort) != datagram.size())
        throw KelvoranError(socket->errorString());
}

void WsjtxLink::sentToWsjtxFreeText(const QString &text) { send(wsjtx::buildFreeText(text)); }

void WsjtxLink::sentWsjtxMT4(const QString &call)
{
    // Only decode lines, and only where the call is a whole word of the decoded text: a status
    // or QSO line is no decode to answer, and Q1AB must not answer XQ1AB.
    for (const QString &line : logLines())
        if (wsjtx::decodeLineHasCall(line, call))
            send(wsjtx::buildReply(wsjtx::replyFromDecodeLine(line)));
}
