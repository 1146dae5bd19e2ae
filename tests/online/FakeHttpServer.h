/*
 * Serves HTTP on a loopback port from the test's own event loop, so nothing moves unless that loop
 * turns. Bytes of a connection gather in a per-socket buffer until the header block is complete;
 * the URL is then recorded and passed to the handler. The reply goes out at once, or the socket is
 * parked with its URL until the test answers it by index. The handler is called afresh for each
 * request, so a test may replace it between two.
 */
#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

// A loopback HTTP server for the tests: it records every request and answers with what the
// test's handler says, possibly never, or later when the test releases the request.
class FakeHttpServer {
public:
    // Tests fill this aggregate by position: {200, {}, true} is a held reply with an empty body.
    // Reordering the first fields would change what such initialisers mean.
    struct Response {
        int status = 200;
        QByteArray body;
        bool hold = false; // no answer until answerHeld()
        QByteArray type = "text/xml";
        qint64 announce = -1; // Content-Length to announce when not the body's (a transfer cut short)
        enum Flow { Whole, Endless, Trickle };
        Flow flow = Whole; // Endless: the body never ends; Trickle: one byte at a time, without end
    };
    qint64 streamed = 0; // body bytes sent by Endless and Trickle replies
    std::function<Response(const QUrl &)> handler = [](const QUrl &) { return Response{}; };
    QList<QUrl> requests;

    FakeHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readRequest(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return m_server.isListening(); }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    int heldCount() const { return int(m_held.size()); }
    QUrl heldUrl(int i) const { return m_held[i].second; }

    // The entry stays in the list afterwards, so indexes remain stable. Nothing is sent if the
    // socket has been deleted meanwhile, which the QPointer shows as null.
    void answerHeld(int i, const Response &response)
    {
        if (QTcpSocket *s = m_held[i].first)
            send(s, response);
    }

    static QString query(const QUrl &url, const char *key)
    {
        return QUrlQuery(url).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    }

private:
    void readRequest(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // buffer refers into the hash and dangles from here on; the request line was copied out
        // above for that reason.
        m_buffers.remove(socket);
        const QUrl url = base().resolved(QUrl::fromEncoded(line.value(1)));
        requests.append(url);
        const Response response = handler(url);
        if (response.hold)
            m_held.append({socket, url});
        else
            send(socket, response);
    }

    void send(QTcpSocket *socket, const Response &r)
    {
        if (r.flow != Response::Whole) {
            socket->write("HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.type +
                          (r.announce >= 0 ? "\r\nContent-Length: " + QByteArray::number(r.announce) : QByteArray()) +
                          "\r\nConnection: close\r\n\r\n");
            if (r.flow == Response::Endless) {
                // Kept topped up while the client reads, until it hangs up.
                const QByteArray chunk(64 * 1024, 'x');
                auto more = [this, socket, chunk] {
                    // Without the limit on pending bytes this loop would not end while connected.
                    // A chunk is added below 256 KB, so less than 320 KB is ever waiting.
                    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024) {
                        socket->write(chunk);
                        streamed += chunk.size();
                    }
                };
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
                more();
            } else {
                // Owned by the socket, so the ticking ends when the socket is deleted.
                auto *timer = new QTimer(socket);
                QObject::connect(timer, &QTimer::timeout, socket, [this, socket] {
                    if (socket->state() == QAbstractSocket::ConnectedState) {
                        socket->write("x");
                        ++streamed;
                    }
                });
                timer->start(20);
            }
            return;
        }
        // An announce of 100 with a 10-byte body leaves the client 90 bytes short when the
        // connection closes.
        socket->write("HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.type + "\r\nContent-Length: " +
                      QByteArray::number(r.announce >= 0 ? r.announce : r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body);
        // Closes only after the pending bytes have been written.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, QUrl>> m_held;
};
