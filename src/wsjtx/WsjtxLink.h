#pragma once

#include "wsjtx/WsjtxMessages.h"

#include <QByteArrayView>
#include <QStringList>
#include <QObject>
#include <functional>

class QUdpSocket;

namespace wsjtx {
class StatusReceiver;
class DecodeReceiver;
}

// The link with WSJT-X. Its server listens from the moment it is created, keeps one log line per
// message (the UDP window shows them), tells the LEDs, hands status messages and decodes on, and
// sends Free Text and Reply messages back to WSJT-X. Replies are built from the decode lines of
// the log, so they answer exactly what the operator sees.
class WsjtxLink : public QObject {
    Q_OBJECT
public:
    // 127.0.0.1:local and all interfaces (IPv6 and IPv4):any. Tests pass 0 for free ports.
    struct Ports {
        quint16 local = 2236;
        quint16 any = 2237;
    };

    explicit WsjtxLink(QObject *parent = nullptr) : WsjtxLink(Ports{}, parent) {}
    explicit WsjtxLink(Ports ports, QObject *parent = nullptr);
    ~WsjtxLink() override;

    // The port WSJT-X last sent from, where it listens; 0 until it was heard.
    quint16 ReplyPort = 0;

    void setStatusReceiver(wsjtx::StatusReceiver *receiver) { m_statusReceiver = receiver; }
    void setDecodeReceiver(wsjtx::DecodeReceiver *receiver) { m_decodeReceiver = receiver; }
    // Where the "ERROR : " lines of failed decodes go; standard output unless replaced.
    void setErrorOutput(std::function<void(const QString &)> output) { m_errorOutput = std::move(output); }

    // The port each binding listens on (0 when it could not bind): 0 is 127.0.0.1, 1 is all.
    quint16 boundPort(int binding) const;

    // The log since the last clearing, one line per message.
    QStringList logLines() const { return m_lines; }
    void appendLog(const QString &line);
    void clearLog();

    // Handlers of the server.
    void IdUDPServer1UDPRead(QByteArrayView datagram, quint16 sourcePort);
    void IdUDPServer1UDPException(const QString &text);
    void IdUDPServer1Status(const QString &text);

    // Messages to WSJT-X, to 127.0.0.1:ReplyPort. Both throw KelvoranError when the socket
    // refuses the datagram; sentWsjtxMT4 also when a decode line does not convert (the replies
    // of earlier lines are sent by then).
    void sentToWsjtxFreeText(const QString &text);
    void sentWsjtxMT4(const QString &call);

signals:
    void logLineAdded(const QString &line);
    void logCleared();
    // The LEDs of the main window: a heartbeat was heard; WSJT-X transmits or not.
    void heartbeat();
    void transmitting(bool on);
    // WSJT-X logged a QSO in its own dialog.
    void qsoLogged(const wsjtx::QsoLoggedMessage &qso);

private:
    void bindServer(Ports ports);
    void readPending(QUdpSocket *socket);
    void handle(const wsjtx::Message &message);
    void send(const QByteArray &datagram);

    QUdpSocket *m_local = nullptr;
    QUdpSocket *m_any = nullptr;
    QStringList m_lines;
    wsjtx::StatusReceiver *m_statusReceiver = nullptr;
    wsjtx::DecodeReceiver *m_decodeReceiver = nullptr;
    std::function<void(const QString &)> m_errorOutput;
};
