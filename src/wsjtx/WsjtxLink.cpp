/*
 * Receives WSJT-X datagrams on up to three UDP sockets, logs them, passes them on and sends
 * messages back to the program last accepted. A datagram goes from readPending to
 * IdUDPServer1UDPRead, which decides whether its source may speak, and from there message by
 * message to handle. An accepted datagram also sets ReplyAddress and ReplyPort, without which send
 * throws, and is copied to the forward ports. listen starts it all over: it closes the sockets,
 * forgets the peer, binds again and then re-examines the forward ports.
 */
#include "wsjtx/WsjtxLink.h"

#include "settings/Clock.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxReceiver.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

// Enough for a burst of well over a thousand decodes while the GUI thread is busy; the
// system may grant less (net.core.rmem_max).
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

// 127.0.0.1 and ::ffff:127.0.0.1 alike.
QHostAddress plain(const QHostAddress &address)
{
    // An IPv6 socket can report an IPv4 sender in the mapped form. Brought to one form, the same
    // sender always compares equal to the peer's stored address.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped && address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(v4) : address;
}

QString endpoint(const QHostAddress &address, quint16 port)
{
    // Brackets keep the port apart from the address, which has colons of its own in IPv6.
    const QHostAddress a = plain(address);
    return a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]:%2").arg(a.toString()).arg(port)
                                                         : QStringLiteral("%1:%2").arg(a.toString()).arg(port);
}

// In English: it goes to standard output and the UDP window.
QString errorText(const std::exception &error) { return englishText(error); }

QString shownText(const std::exception &error)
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
        // Flushed at once, as output to a file or a pipe would otherwise wait in the buffer.
        std::fflush(stdout);
    };
    // What is left after a slice is read on the next turn, after input and painting.
    m_drain.setSingleShot(true);
    m_drain.setInterval(0);
    connect(&m_drain, &QTimer::timeout, this, &WsjtxLink::drainBacklog);
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &WsjtxLink::pollSockets);
    m_poll.start();
    // Not bound to a port here: the system assigns one at the first write, so the programs that
    // get the copies see that port as the sender and not WSJT-X's.
    m_forward = new QUdpSocket(this);
    listen(ports);
}

WsjtxLink::~WsjtxLink() = default;

// Returns a bound and connected socket owned by this object, or nullptr. Port 0 lets the system
// choose. With reportFailure false a failure leaves no trace in the log, which suits an address
// that may be absent.
QUdpSocket *WsjtxLink::bindSocket(const QHostAddress &address, quint16 port, bool reportFailure)
{
    auto *socket = new QUdpSocket(this);
    // Several programs may listen to one multicast group on the same port, each getting its own
    // copy, but only if the address is shared.
    const auto mode = address.isMulticast() ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                                            : QAbstractSocket::DefaultForPlatform;
    // A group is joined, not bound to. The wildcard must be of the group's own family, because Qt
    // cannot join an IPv4 group on an IPv6 or dual-stack socket.
    const QHostAddress bindTo = address.isMulticast()
        ? (address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::AnyIPv6)
                                                                : QHostAddress(QHostAddress::AnyIPv4))
        : address;
    if (!socket->bind(bindTo, port, mode) || (address.isMulticast() && !joinGroup(socket, address))) {
        if (reportFailure) {
            QString line = endpoint(address, port) + QStringLiteral(": ") + socket->errorString();
            if (socket->error() == QAbstractSocket::AddressInUseError && port != 0) {
                TakenPort taken{port, udpsockets::holdersOfPort(port)};
                QStringList who;
                for (const udpsockets::Holder &holder : taken.holders)
                    who << QStringLiteral("%1 (pid %2)").arg(holder.name).arg(holder.pid);
                line += QStringLiteral("; port %1 is taken by another program").arg(port)
                    + (who.isEmpty() ? QString() : QStringLiteral(": ") + who.join(QStringLiteral(", ")));
                // The same port can fail for more than one address; each failure is logged, but
                // the port is recorded once.
                if (!std::any_of(m_takenPorts.cbegin(), m_takenPorts.cend(),
                                 [port](const TakenPort &t) { return t.port == port; }))
                    m_takenPorts << taken;
            }
            IdUDPServer1UDPException(line);
        }
        // Nothing is connected to this socket yet, so it can go at once, unlike those in
        // closeSockets.
        delete socket;
        return nullptr;
    }
    // Has to follow bind, since before it there is no descriptor to apply the option to.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    // The count at this moment is the baseline, so that countDrops reports only what is lost from
    // here on.
    m_dropsSeen.insert(socket, udpsockets::droppedDatagrams(socket->socketDescriptor()).value_or(0));
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPending(socket); });
    connect(socket, &QUdpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError) { IdUDPServer1UDPException(socket->errorString()); });
    return socket;
}

bool WsjtxLink::joinGroup(QUdpSocket *socket, const QHostAddress &group)
{
    // On every interface that is up and takes multicast, loopback included, so that every
    // program listening to the group hears WSJT-X whichever way it sends.
    m_multicastInterfaces.clear();
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        // Loopback is let in by its own flag, as on Linux it usually does not carry the multicast
        // one.
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || !(flags.testFlag(QNetworkInterface::CanMulticast) || flags.testFlag(QNetworkInterface::IsLoopBack)))
            continue;
        if (socket->joinMulticastGroup(group, iface))
            m_multicastInterfaces << iface.name();
    }
    // When no single interface could be joined, the system may choose one. If that fails too, the
    // result is false and bindSocket gives the socket up.
    if (m_multicastInterfaces.isEmpty() && socket->joinMulticastGroup(group))
        m_multicastInterfaces << QStringLiteral("default");
    return !m_multicastInterfaces.isEmpty();
}

void WsjtxLink::closeSockets()
{
    // Closed now, so that the ports are free for the new bindings; deleted once no handler of
    // theirs can be running.
    for (QUdpSocket **socket : {&m_local, &m_any, &m_any6}) {
        if (*socket) {
            (*socket)->disconnect(this);
            (*socket)->close();
            (*socket)->deleteLater();
            *socket = nullptr;
        }
    }
    // All of this belongs to the sockets just closed. m_dropsSeen is keyed by socket pointer, so
    // an old entry could otherwise be met again by a new socket at the same address.
    m_backlog.clear();
    m_dropsSeen.clear();
    m_takenPorts.clear();
    m_multicastInterfaces.clear();
    m_acceptOtherHosts = false;
}

void WsjtxLink::listen(const Ports &ports)
{
    closeSockets();
    m_ports = ports;
    // Nothing may be sent to a program heard through the old sockets: with ReplyPort 0, send
    // throws until a new datagram is accepted.
    m_peer = Peer{};
    ReplyPort = 0;
    ReplyAddress = QHostAddress();
    if (!ports.enabled) {
        IdUDPServer1Status(QStringLiteral("not listening (UDP turned off in the preferences)"));
    } else {
        bindServer(ports);
    }
    // Comes after binding because the refusals depend on the real port numbers, which for a port 0
    // exist only once it is bound.
    setForwardPorts(m_wantedForwardPorts);
}

QList<quint16> WsjtxLink::listeningPorts() const
{
    QList<quint16> ports;
    for (const QUdpSocket *socket : {m_local, m_any, m_any6})
        if (socket && !ports.contains(socket->localPort()))
            ports << socket->localPort();
    // A port whose bind failed counts as well, so forwarding to it is refused even while another
    // program holds it.
    if (m_ports.enabled) // the ports asked for, bound or not
        for (quint16 p : {m_ports.local, m_ports.any})
            if (p != 0 && !ports.contains(p))
                ports << p;
    return ports;
}

QList<quint16> WsjtxLink::setForwardPorts(const QList<quint16> &ports)
{
    // Kept as asked for, not as granted: listen passes the list in again, and a port refused now
    // is taken up once it is no longer listened on.
    m_wantedForwardPorts = ports;
    const QList<quint16> listening = listeningPorts();
    QList<quint16> refused;
    QList<quint16> kept;
    for (quint16 port : ports) {
        // Zeros and repeats are dropped silently. When 2237 is listened on, the list 2237, 0,
        // 2240, 2240 gives 2237 refused and 2240 kept.
        if (port == 0 || kept.contains(port))
            continue;
        if (listening.contains(port))
            refused << port;
        else
            kept << port;
    }
    for (quint16 port : refused)
        IdUDPServer1Status(
            QStringLiteral("forwarding to port %1 refused: Kelvoran listens on it, the datagrams would come back").arg(port));
    // Logged only when the list changes, so a call to listen with the same result adds no line; a
    // list that becomes empty is not announced.
    if (kept != m_forwardPorts && !kept.isEmpty()) {
        QStringList names;
        for (quint16 port : kept)
            names << QString::number(port);
        IdUDPServer1Status(QStringLiteral("forwarding WSJT-X's datagrams to 127.0.0.1 port %1").arg(names.join(QStringLiteral(", "))));
    }
    m_forwardPorts = kept;
    return refused;
}

void WsjtxLink::forward(QByteArrayView datagram)
{
    if (m_forwardPorts.isEmpty())
        return;
    const QByteArray bytes = datagram.toByteArray();
    for (quint16 port : m_forwardPorts)
        m_forward->writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), port); // a port nobody reads is no error
}

void WsjtxLink::bindServer(const Ports &ports)
{
    m_local = bindSocket(QHostAddress(QHostAddress::LocalHost), ports.local);
    if (m_local)
        IdUDPServer1Status(QStringLiteral("listening on 127.0.0.1:%1").arg(m_local->localPort()));

    const QHostAddress listen = plain(ports.listen);
    // Decides which senders IdUDPServer1UDPRead lets in: with no address or a loopback one, only
    // this computer is heard.
    m_acceptOtherHosts = !listen.isNull() && !listen.isLoopback();
    if (!m_acceptOtherHosts) {
        // If ports.any is 0, the system picks the number here and the ::1 socket below is asked to
        // take the same one.
        m_any = bindSocket(QHostAddress(QHostAddress::LocalHost), ports.any);
        // ::1 on the same port; a system without IPv6 has no ::1 and loses nothing.
        const quint16 port = m_any ? m_any->localPort() : ports.any;
        m_any6 = bindSocket(QHostAddress(QHostAddress::LocalHostIPv6), port, false);
        if (m_any)
            IdUDPServer1Status(QStringLiteral("listening on 127.0.0.1:%1%2 (this computer only)")
                                   .arg(m_any->localPort())
                                   .arg(m_any6 ? QStringLiteral(" and [::1]:%1").arg(m_any6->localPort()) : QString()));
        return;
    }
    // Dual-stack for :: : also receives what is sent to 127.0.0.1 on this port.
    m_any = bindSocket(listen, ports.any);
    if (!m_any && listen == QHostAddress(QHostAddress::AnyIPv6))
        m_any = bindSocket(QHostAddress(QHostAddress::AnyIPv4), ports.any);
    if (m_any)
        IdUDPServer1Status(QStringLiteral("listening on %1%2 (other hosts accepted)")
                               .arg(endpoint(listen, m_any->localPort()))
                               .arg(listen.isMulticast() ? QStringLiteral(", multicast group joined on %1")
                                                               .arg(m_multicastInterfaces.join(QStringLiteral(", ")))
                                                         : QString()));
}

// While the socket is not bound this is the port asked for, which may be 0.
quint16 WsjtxLink::awaitedPort() const { return m_any ? m_any->localPort() : m_ports.any; }

// 0 stands for m_local, 1 for m_any and any other number for m_any6; the result is 0 when that
// socket is not bound.
quint16 WsjtxLink::boundPort(int binding) const
{
    const QUdpSocket *socket = binding == 0 ? m_local : binding == 1 ? m_any : m_any6;
    return socket ? socket->localPort() : 0;
}

QStringList WsjtxLink::logLines() const
{
    QStringList lines;
    lines.reserve(m_log.size());
    for (const LogEntry &entry : m_log)
        lines.append(entry.line);
    return lines;
}

void WsjtxLink::clearLog()
{
    m_log.clear();
    emit logCleared();
}

void WsjtxLink::addLogEntry(LogEntry entry)
{
    // Making room before the append keeps the log at MaxLogLines entries at most, with the oldest
    // going first.
    if (m_log.size() >= MaxLogLines)
        m_log.removeFirst();
    // Copied before the move empties the entry. The signal then carries its own text, which stays
    // valid even if a slot clears the log.
    const QString line = entry.line;
    m_log.append(std::move(entry));
    emit logLineAdded(line);
}

// Without a decode attached, sentWsjtxMT4 passes over this line.
void WsjtxLink::appendLog(const QString &line) { addLogEntry({line, std::nullopt}); }

void WsjtxLink::readPending(QUdpSocket *socket)
{
    QByteArray buffer;
    QElapsedTimer slice;
    slice.start();
    // The slice ends at SliceDatagrams or after SliceMs, whichever comes first, so a flood cannot
    // hold up the event loop.
    for (int budget = SliceDatagrams; budget > 0 && !slice.hasExpired(SliceMs) && socket->hasPendingDatagrams();
         --budget) {
        const qint64 size = socket->pendingDatagramSize();
        // The size is -1 when nothing can be read, which resize must not be given. An empty
        // datagram has size 0 and is still read, which takes it off the queue.
        buffer.resize(qMax<qint64>(size, 0));
        QHostAddress source;
        quint16 port = 0;
        const qint64 read = socket->readDatagram(buffer.data(), buffer.size(), &source, &port);
        if (read < 0)
            break;
        IdUDPServer1UDPRead(QByteArrayView(buffer.constData(), read), source, port, socket);
    }
    // The rest waits for the timer. A socket stands in the backlog only once, however often
    // readyRead or the poll brings it here.
    if (socket->hasPendingDatagrams() && !m_backlog.contains(socket)) {
        m_backlog.append(socket);
        m_drain.start();
    }
}

void WsjtxLink::drainBacklog()
{
    // Emptied before the loop, because readPending puts a socket back when its slice was not
    // enough. The pointers turn null for sockets deleted in the meantime.
    const QList<QPointer<QUdpSocket>> sockets = std::exchange(m_backlog, {});
    for (const auto &socket : sockets)
        if (socket)
            readPending(socket);
    if (m_backlog.isEmpty()) // the end of a burst: did the system drop some of it?
        countDrops();
}

void WsjtxLink::countDrops()
{
    // The system drops what comes while the receive buffer is full, and only it can tell how
    // many: its count is read at the end of each burst and once a second.
    quint64 added = 0;
    for (QUdpSocket *socket : {m_local, m_any, m_any6}) {
        if (!socket)
            continue;
        const std::optional<quint64> drops = udpsockets::droppedDatagrams(socket->socketDescriptor());
        quint64 &seen = m_dropsSeen[socket];
        // The system's count only grows, so the rise is what is new: with 5 seen before, a count
        // of 8 adds 3. Where the system tells nothing, the socket is passed over.
        if (drops && *drops > seen) {
            added += *drops - seen;
            seen = *drops;
        }
    }
    if (added == 0)
        return;
    m_lost += added;
    IdUDPServer1Status(QStringLiteral("%1 datagrams lost: they came faster than they could be read "
                                      "(the receive buffer was full); %2 lost since listening")
                           .arg(added)
                           .arg(m_lost));
    // Capped at the largest int, since the signal carries an int and the count has 64 bits.
    emit datagramsLost(int(qMin<quint64>(added, quint64(std::numeric_limits<int>::max()))));
}

void WsjtxLink::pollSockets()
{
    // A socket is read only from its own readyRead, whose notifier Qt turns off until the next
    // read; should a notification come when there is nothing left to read, this poll reads the
    // next datagram and turns it on again.
    for (QUdpSocket *socket : {m_local, m_any, m_any6})
        if (socket && socket->hasPendingDatagrams() && !m_backlog.contains(socket))
            readPending(socket);
    countDrops();
}

bool WsjtxLink::peerHeard() const
{
    // Port 0 means that there is no peer. The time limit frees the place of a program that ended
    // without a Close message, so that another source can take over.
    return m_peer.port != 0 && m_peer.lastHeard.msecsTo(Clock::current().nowUtc()) < PeerSilenceMs;
}

void WsjtxLink::refuse(const QHostAddress &source, quint16 port, const QString &why)
{
    const QDateTime now = Clock::current().nowUtc();
    // At most one line per RefusalLineMs, or a stream of foreign datagrams would push everything
    // else out of the log. The others are counted and named in the next line: one refusal logged
    // and four more within the interval make that line end with "4 more refused".
    if (m_lastRefusalLine.isValid() && m_lastRefusalLine.msecsTo(now) < RefusalLineMs) {
        ++m_refusedUnlogged;
        return;
    }
    QString line = QStringLiteral("refused a datagram from %1 (%2)").arg(endpoint(source, port), why);
    if (m_refusedUnlogged > 0)
        line += QStringLiteral("; %1 more refused since the last such line").arg(m_refusedUnlogged);
    m_lastRefusalLine = now;
    m_refusedUnlogged = 0;
    IdUDPServer1Status(line);
}

void WsjtxLink::IdUDPServer1UDPRead(QByteArrayView datagram, quint16 sourcePort)
{
    IdUDPServer1UDPRead(datagram, QHostAddress(QHostAddress::LocalHost), sourcePort);
}

void WsjtxLink::IdUDPServer1UDPRead(QByteArrayView datagram, const QHostAddress &source, quint16 sourcePort,
                                    QUdpSocket *via)
{
    const QHostAddress from = plain(source);
    // Checked before parsing, so nothing from another host is even decoded unless such hosts are
    // accepted.
    if (!m_acceptOtherHosts && !from.isLoopback())
        return refuse(from, sourcePort, QStringLiteral("another host; set the address of the Network preferences to accept it"));
    const wsjtx::ParsedDatagram parsed = wsjtx::parseDatagram(datagram);
    // Address and port must both match. A known peer may send a datagram that is cut short or
    // holds no message; only a newcomer is refused for it.
    const bool fromPeer = m_peer.port == sourcePort && m_peer.address == from;
    if (!fromPeer) {
        // A new source must first show that it speaks WSJT-X, and must not cut in on it.
        if (!parsed.complete() || parsed.messages.empty())
            return refuse(from, sourcePort, QStringLiteral("not a WSJT-X datagram"));
        if (peerHeard())
            return refuse(from, sourcePort,
                          QStringLiteral("WSJT-X is at %1").arg(endpoint(m_peer.address, m_peer.port)));
        m_peer = Peer{from, sourcePort, via, {}};
    }
    m_peer.lastHeard = Clock::current().nowUtc();
    // Remembered so that socketFor can answer through the socket the datagram came in on; the
    // answer then comes from the port WSJT-X sends to.
    if (via)
        m_peer.socket = via;
    ReplyAddress = from;
    ReplyPort = sourcePort;
    // Copied before the messages are handled, so an exception below does not keep the datagram
    // from the other programs. Refused datagrams do not get this far.
    forward(datagram);
    emit datagramHeard();
    // An exception from handle is logged and ends this datagram: the messages after the failing
    // one are skipped, while the peer and the reply address stay set.
    try {
        // A message cut short ends the datagram quietly; what came before it stays done.
        for (const wsjtx::Message &message : parsed.messages) {
            handle(message);
            if (const auto *other = std::get_if<wsjtx::OtherMessage>(&message); other && other->type == wsjtx::CloseType)
                m_peer.port = 0; // WSJT-X closed: the next one to start is welcome
        }
    } catch (const std::exception &error) {
        IdUDPServer1UDPException(errorText(error));
    }
}

void WsjtxLink::handle(const wsjtx::Message &message)
{
    using namespace wsjtx;
    // A heartbeat leaves no line in the log; the other kinds are logged before a receiver or
    // signal runs, so their line is there even if that fails.
    if (std::holds_alternative<HeartbeatMessage>(message)) {
        emit heartbeat();
    } else if (const auto *status = std::get_if<StatusMessage>(&message)) {
        appendLog(statusLine(*status));
        if (m_replayWanted) {
            // Before the status goes on: the decodes replayed come after it in any case.
            m_replayWanted = false;
            // The wish is already cleared, so a request that fails is logged and not repeated at
            // the next status.
            try {
                requestReplay();
            } catch (const std::exception &error) {
                IdUDPServer1UDPException(errorText(error));
            }
        }
        // Not guarded here: an exception goes up to IdUDPServer1UDPRead, and neither of the two
        // signals below is emitted for this status.
        if (m_statusReceiver)
            m_statusReceiver->statusReceived(*status);
        emit transmitting(status->transmitting);
        emit statusHeard(*status);
    } else if (const auto *decode = std::get_if<DecodeMessage>(&message)) {
        // The decode is stored beside its line because sentWsjtxMT4 builds its replies from it.
        addLogEntry({decodeLine(*decode), *decode});
        if (m_decodeReceiver) {
            // Caught for each decode, so one that fails does not cost the decodes after it in the
            // same datagram. The error goes out in English on the error output and as the text for
            // the operator in the signal.
            try {
                m_decodeReceiver->decodeReceived(*decode);
            } catch (const std::exception &error) {
                m_errorOutput(QStringLiteral("ERROR : ") + errorText(error));
                emit decodeFailed(shownText(error));
            }
        }
    } else if (std::holds_alternative<ClearMessage>(message)) {
        appendLog(clearLine());
    } else if (const auto *qso = std::get_if<QsoLoggedMessage>(&message)) {
        appendLog(qsoLoggedLine(*qso));
        emit qsoLogged(*qso);
    } else if (const auto *other = std::get_if<OtherMessage>(&message)) {
        // A Close message arrives as OtherMessage too, so it gets this line before the caller
        // frees the peer's place.
        appendLog(unrecognizedLine(other->type));
    }
}

void WsjtxLink::appendProblem(const QString &text) { appendLog(QStringLiteral("UDP server exception: ") + text); }

void WsjtxLink::IdUDPServer1UDPException(const QString &text) { appendProblem(text); }

void WsjtxLink::IdUDPServer1Status(const QString &text) { appendLog(QStringLiteral("UDP server status: ") + text); }

QUdpSocket *WsjtxLink::socketFor(const QHostAddress &address) const
{
    // The peer's own socket comes first, as long as the reply address is still the peer's. After a
    // Close message the peer's port is 0, and the choice falls to the address family below.
    if (m_peer.socket && m_peer.port == ReplyPort && m_peer.address == address)
        return m_peer.socket;
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return m_any6 ? m_any6 : m_any;
    return m_local ? m_local : m_any;
}

void WsjtxLink::send(const QByteArray &datagram)
{
    // Every message to WSJT-X passes through here, so this one check covers them all: port 0 means
    // that no datagram has been accepted since listen.
    if (ReplyPort == 0)
        throw operatorError(QStringLiteral("LinkNotHeard"), QStringLiteral("WSJT-X has not been heard yet"));
    const QHostAddress to = ReplyAddress.isNull() ? QHostAddress(QHostAddress::LocalHost) : ReplyAddress;
    QUdpSocket *socket = socketFor(to);
    if (!socket)
        throw operatorError(QStringLiteral("LinkNotListening"), QStringLiteral("The UDP server is not listening"));
    // A datagram leaves whole or not at all, so any count other than its full size, -1 included,
    // is a failure.
    if (socket->writeDatagram(datagram, to, ReplyPort) != datagram.size())
        throw KelvoranError(socket->errorString());
}

void WsjtxLink::sentToWsjtxFreeText(const QString &text) { send(wsjtx::buildFreeText(text)); }

void WsjtxLink::sentWsjtxMT4(const QString &call)
{
    // Only decodes the call sent (a whole word after the first): a status or QSO line is no
    // decode to answer, Q1AB must not answer XQ1AB, and a decode addressed to the call would make
    // WSJT-X take up its correspondent. The reply is built from the decode as it arrived, never
    // from the text of its log line.
    const QList<LogEntry> entries = m_log; // a send cannot change the log, but stay safe
    // Each matching decode still in the log is answered, oldest first, so the newest is the last
    // one WSJT-X gets. A send that fails throws and ends the loop.
    for (const LogEntry &entry : entries)
        if (entry.decode && wsjtx::decodeSentBy(*entry.decode, call))
            send(wsjtx::buildReply(wsjtx::replyToDecode(*entry.decode)));
}

void WsjtxLink::requestReplay() { send(wsjtx::buildReplay()); }

void WsjtxLink::haltTx(bool autoTxOnly) { send(wsjtx::buildHaltTx(autoTxOnly)); }

void WsjtxLink::highlightCallsign(const QString &call, const QColor &background, const QColor &foreground)
{
    // Colouring is optional, so it is skipped quietly while WSJT-X has not been heard, where send
    // would throw.
    if (call.isEmpty() || ReplyPort == 0)
        return;
    send(wsjtx::buildHighlightCallsign(call, background, foreground));
    // Noted only after the send went through, and once per call however often its colours change,
    // so that clearHighlights resets each call a single time.
    if (!m_highlighted.contains(call))
        m_highlighted << call;
}

void WsjtxLink::clearHighlight(const QString &call)
{
    // Struck off first, so the call is forgotten even when nothing can be sent. Invalid colours
    // are WSJT-X's sign to remove a highlight.
    m_highlighted.removeAll(call);
    if (ReplyPort != 0)
        send(wsjtx::buildHighlightCallsign(call, QColor(), QColor()));
}

void WsjtxLink::clearHighlights()
{
    // Taken over and emptied in one step, before the check: with no program to tell, the calls are
    // simply forgotten.
    const QStringList calls = std::exchange(m_highlighted, {});
    if (ReplyPort == 0)
        return;
    for (const QString &call : calls)
        send(wsjtx::buildHighlightCallsign(call, QColor(), QColor()));
}
