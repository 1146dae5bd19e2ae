#pragma once

#include "wsjtx/UdpSocketTable.h"
#include "wsjtx/WsjtxMessages.h"

#include <QByteArrayView>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUdpSocket>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>


namespace wsjtx {
class StatusReceiver;
class DecodeReceiver;
}

// The link with WSJT-X. Its server listens from the moment it is created, keeps one log line per
// message (the UDP window shows them), tells the LEDs, hands status messages and decodes on, and
// sends Free Text and Reply messages back to WSJT-X. Replies are built from the decodes kept with
// their log lines, so they answer exactly what the operator sees.
//
// Who may steer it: by default it listens on loopback only. The first source (address and port)
// that sends a well-formed WSJT-X datagram is WSJT-X; replies go to that address and port, from
// the socket it sent to. Other sources are refused while WSJT-X is heard (until it sends Close or
// has been silent for PeerSilenceMs), and so is anything that is not a WSJT-X datagram from a new
// source. A refusal writes one log line at most every RefusalLineMs.
//
// Every datagram taken from WSJT-X may also go on, unchanged, to other programs on this computer
// (forwarding), and the link sends WSJT-X the requests the program makes of it: Replay, Halt Tx
// and Highlight Callsign.
class WsjtxLink : public QObject {
    Q_OBJECT
public:
    // 127.0.0.1:local, and `listen`:any. A loopback `listen` (the default) binds 127.0.0.1 and ::1
    // on `any` and refuses datagrams from other hosts; any other address (0.0.0.0 or :: for every
    // interface, a local address, a multicast group to join on every interface) takes datagrams
    // from other hosts too. Tests pass 0 for free ports. Without `enabled` nothing listens.
    struct Ports {
        quint16 local = 2236;
        quint16 any = 2237;
        QHostAddress listen = QHostAddress(QHostAddress::LocalHost);
        bool enabled = true;
    };

    static constexpr int PeerSilenceMs = 30000;  // two missed heartbeats of WSJT-X
    static constexpr int RefusalLineMs = 10000;
    // Handled per turn of the event loop: at most this many, and none started after SliceMs, so
    // that input and painting keep going through a flood.
    static constexpr int SliceDatagrams = 64;
    static constexpr int SliceMs = 10;
    static constexpr int MaxLogLines = 2000;     // kept per period; the oldest go first

    explicit WsjtxLink(QObject *parent = nullptr) : WsjtxLink(Ports{}, parent) {}
    explicit WsjtxLink(Ports ports, QObject *parent = nullptr);
    ~WsjtxLink() override;

    // The address and port WSJT-X last sent from, where it listens; 0 until it was heard.
    quint16 ReplyPort = 0;
    QHostAddress ReplyAddress;

    void setStatusReceiver(wsjtx::StatusReceiver *receiver) { m_statusReceiver = receiver; }
    void setDecodeReceiver(wsjtx::DecodeReceiver *receiver) { m_decodeReceiver = receiver; }
    // Where the "ERROR : " lines of failed decodes go; standard output unless replaced.
    void setErrorOutput(std::function<void(const QString &)> output) { m_errorOutput = std::move(output); }

    // The port each binding listens on (0 when it could not bind): 0 is 127.0.0.1:local, 1 the
    // listening address (127.0.0.1 by default), 2 ::1 (loopback only, on the port of 1).
    quint16 boundPort(int binding) const;
    bool acceptsOtherHosts() const { return m_acceptOtherHosts; }
    // The port WSJT-X is awaited on: the one bound, or the one asked for when it could not be.
    quint16 awaitedPort() const;
    // A port asked for that another program holds, and who holds it as far as the system tells.
    struct TakenPort {
        quint16 port = 0;
        QList<udpsockets::Holder> holders;
    };
    QList<TakenPort> takenPorts() const { return m_takenPorts; }
    // Datagrams the system dropped since the link listens: they came faster than they were read
    // and the receive buffer was full. Counted where the system tells (Linux), else stays 0.
    quint64 lostDatagrams() const { return m_lost; }
    // The interfaces the multicast group was joined on (empty when the address is not one).
    QStringList multicastInterfaces() const { return m_multicastInterfaces; }

    // Listens anew: every socket is closed, then bound as `ports` say (nothing when not enabled).
    // WSJT-X is looked for again from its next datagram.
    void listen(const Ports &ports);
    const Ports &ports() const { return m_ports; }

    // Forwarding: every datagram taken from WSJT-X is sent, unchanged, to 127.0.0.1 at each of
    // these ports. A port the link listens on would bring the datagrams back: it is refused, with
    // a log line. Returns the ports refused; an empty list stops forwarding.
    QList<quint16> setForwardPorts(const QList<quint16> &ports);
    QList<quint16> forwardPorts() const { return m_forwardPorts; }

    // Requests to WSJT-X. Replay: WSJT-X sends again every decode of its Band Activity;
    // replayWhenHeard asks for it as soon as a status message of WSJT-X comes (once). Halt Tx
    // stops its transmission (or only its automatic transmission). Both throw like the messages
    // below.
    void requestReplay();
    void replayWhenHeard() { m_replayWanted = true; }
    void haltTx(bool autoTxOnly = false);
    // Colours the call in WSJT-X's Band Activity (its last occurrence). Nothing is sent while
    // WSJT-X was not heard; the calls coloured are kept so that clearHighlights can reset them.
    void highlightCallsign(const QString &call, const QColor &background, const QColor &foreground);
    void clearHighlight(const QString &call);
    void clearHighlights();

    // The log since the last clearing, one line per message, at most MaxLogLines.
    QStringList logLines() const;
    void appendLog(const QString &line);
    void clearLog();
    // A problem of the program's own (a setting the link refused, a request WSJT-X could not be
    // sent): one line in the log, written as the server's errors are.
    void appendProblem(const QString &text);

    // Handlers of the server. The first form is a datagram from 127.0.0.1:sourcePort.
    void IdUDPServer1UDPRead(QByteArrayView datagram, quint16 sourcePort);
    void IdUDPServer1UDPRead(QByteArrayView datagram, const QHostAddress &source, quint16 sourcePort,
                             QUdpSocket *via = nullptr);
    void IdUDPServer1UDPException(const QString &text);
    void IdUDPServer1Status(const QString &text);

    // Messages to WSJT-X, to ReplyAddress:ReplyPort. Both throw KelvoranError when WSJT-X was
    // not heard yet or the socket refuses the datagram. sentWsjtxMT4 answers every decode of the
    // log whose text holds the call as a whole word.
    void sentToWsjtxFreeText(const QString &text);
    void sentWsjtxMT4(const QString &call);

signals:
    void logLineAdded(const QString &line);
    void logCleared();
    // The LEDs of the main window: a heartbeat was heard; WSJT-X transmits or not.
    void heartbeat();
    void transmitting(bool on);
    // Every status message, after the status receiver had it (the board reads the T/R period).
    void statusHeard(const wsjtx::StatusMessage &status);
    // A datagram of WSJT-X was taken (any message): WSJT-X is heard.
    void datagramHeard();
    // WSJT-X logged a QSO in its own dialog.
    void qsoLogged(const wsjtx::QsoLoggedMessage &qso);
    // A decode could not be handled (after its "ERROR : " line): the error in the interface's language.
    void decodeFailed(const QString &error);
    // The system dropped `count` more datagrams (see lostDatagrams()).
    void datagramsLost(int count);

private:
    struct LogEntry {
        QString line;
        std::optional<wsjtx::DecodeMessage> decode; // what a Reply to this line answers
    };
    struct Peer {
        QHostAddress address;
        quint16 port = 0;
        QPointer<QUdpSocket> socket;
        QDateTime lastHeard;
    };

    void bindServer(const Ports &ports);
    void closeSockets();
    bool joinGroup(QUdpSocket *socket, const QHostAddress &group);
    void forward(QByteArrayView datagram);
    QList<quint16> listeningPorts() const;
    QUdpSocket *bindSocket(const QHostAddress &address, quint16 port, bool reportFailure = true);
    void readPending(QUdpSocket *socket);
    void drainBacklog();
    void pollSockets();
    void countDrops();
    void handle(const wsjtx::Message &message);
    void addLogEntry(LogEntry entry);
    bool peerHeard() const;
    void refuse(const QHostAddress &source, quint16 port, const QString &why);
    QUdpSocket *socketFor(const QHostAddress &address) const;
    void send(const QByteArray &datagram);

    QUdpSocket *m_local = nullptr;
    QUdpSocket *m_any = nullptr;
    QUdpSocket *m_any6 = nullptr;
    bool m_acceptOtherHosts = false;
    Ports m_ports;
    QStringList m_multicastInterfaces;
    QList<quint16> m_wantedForwardPorts;
    QList<quint16> m_forwardPorts;
    QUdpSocket *m_forward = nullptr;
    bool m_replayWanted = false;
    QStringList m_highlighted;
    Peer m_peer;
    QDateTime m_lastRefusalLine;
    int m_refusedUnlogged = 0;
    QTimer m_drain;                          // reads what a slice left, on the next turn
    QTimer m_poll;                           // a safety net, once a second
    QList<QPointer<QUdpSocket>> m_backlog;
    QList<LogEntry> m_log;
    QList<TakenPort> m_takenPorts;
    QHash<const QUdpSocket *, quint64> m_dropsSeen; // the system's count at the last look
    quint64 m_lost = 0;
    wsjtx::StatusReceiver *m_statusReceiver = nullptr;
    wsjtx::DecodeReceiver *m_decodeReceiver = nullptr;
    std::function<void(const QString &)> m_errorOutput;
};
