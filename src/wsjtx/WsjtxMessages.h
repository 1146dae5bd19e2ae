#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <variant>
#include <vector>

// The messages WSJT-X sends, as plain values, and the two messages the program sends back.
namespace wsjtx {

inline constexpr qint32 Schema = 2;
inline const char *const SenderId = "WSJT-X";

enum MessageType : qint32 {
    HeartbeatType = 0,
    StatusType = 1,
    DecodeType = 2,
    ClearType = 3,
    ReplyType = 4,
    QsoLoggedType = 5,
    CloseType = 6,
    ReplayType = 7,
    HaltTxType = 8,
    FreeTextType = 9,
    HighlightCallsignType = 13,
};

struct HeartbeatMessage {
    QString id;
};

struct StatusMessage {
    QString id;
    quint64 frequency = 0; // dial frequency, Hz
    QString mode;
    QString dxCall;
    QString report;
    QString txMode;
    bool txEnabled = false;
    bool transmitting = false;
    bool decoding = false;
    qint32 rxDF = 0;
    qint32 txDF = 0;
    QString deCall;
    QString deGrid;
    QString dxGrid;
    // Fields of WSJT-X 2.2 and later; a sender that stops before them leaves these values.
    QString subMode;
    quint32 trPeriod = 0; // T/R period, seconds; 0 when not given (0xFFFFFFFF on the wire)
};

struct DecodeMessage {
    QString id;
    bool isNew = false;
    quint32 time = 0; // milliseconds since midnight, UTC
    qint32 snr = 0;
    double deltaTime = 0;
    quint32 deltaFrequency = 0;
    QString mode; // the mode character as WSJT-X sent it ("~", "#", "@", ...)
    QString message;
};

struct ClearMessage {
    QString id;
};

struct QsoLoggedMessage {
    QString id;
    QDateTime dateTimeOff; // UTC
    QString dxCall;
    QString dxGrid;
    quint64 frequency = 0;
    QString mode;
    QString reportSent;
    QString reportReceived;
    QString txPower;
    QString comments;
    QString name;
    QDateTime dateTimeOn; // UTC; invalid when the message ends before it
    // A time of day sent at 24 h or later: the QSO must not be logged as it came. Its date and
    // time then stand at the midnight of the date sent.
    bool timeOffOutOfRange = false;
    bool timeOnOutOfRange = false;
};

// Any other type, Close and Reply included: only its number is known.
struct OtherMessage {
    QString id;
    qint32 type = 0;
};

using Message = std::variant<HeartbeatMessage, StatusMessage, DecodeMessage, ClearMessage, QsoLoggedMessage,
                             OtherMessage>;

// Every text read from a datagram is passed through airText: control characters (CR, LF, NUL,
// U+2028, U+2029, ...) become U+FFFD and the text is cut to its field's length, so that no text
// from the air can start a line of the log or of a file, or fill the memory.
inline constexpr qsizetype ShortTextLength = 64;    // id, mode, calls, grids, reports, power
inline constexpr qsizetype MessageTextLength = 256; // the decoded text, QSO comments and name
QString airText(const QString &text, qsizetype maxLength);

// The messages found in one datagram, in order. When a message runs past the end of the
// datagram, `messages` holds those before it and `error` says what failed.
struct ParsedDatagram {
    std::vector<Message> messages;
    QString error;
    bool complete() const { return error.isEmpty(); }
};

// Scans the datagram for the magic number in steps of four bytes, reads the header (schema 2
// only) and the fields the program uses; unread trailing fields are scanned over the same
// way. Never reads outside the datagram, whatever it holds.
ParsedDatagram parseDatagram(QByteArrayView datagram);

// Calls `handle` for each message as it is read; stops at the first message that runs past
// the end and returns the error text (empty when the datagram was read to its end).
template <typename Handler>
QString forEachMessage(QByteArrayView datagram, Handler &&handle);

// Outgoing messages, header with the id "WSJT-X".
QByteArray buildFreeText(const QString &text, bool send = true);

struct ReplyFields {
    qint32 time = 0; // milliseconds since midnight
    qint32 snr = 0;
    double deltaTime = 0;
    qint32 deltaFrequency = 0;
    QString mode;
    QString message;
};
QByteArray buildReply(const ReplyFields &reply);
// Replay: nothing after the header.
QByteArray buildReplay();
// Halt Tx: with autoTxOnly WSJT-X only turns its automatic transmission off.
QByteArray buildHaltTx(bool autoTxOnly);
// Highlight Callsign: the call, its background and text colours in the Band Activity, and
// "highlight last" (only its last occurrence; always set). Invalid colours clear the highlight.
QByteArray buildHighlightCallsign(const QString &call, const QColor &background, const QColor &foreground,
                                  bool highlightLast = true);
// The Reply that answers a decode: its own fields and its whole decoded text (runs of spaces
// made one), which WSJT-X needs to take up the station of a "CQ POTA"-style call.
ReplyFields replyToDecode(const DecodeMessage &decode);
// True when `call` sends the decode: a whole word of the decoded text after its first word (the
// first word is the station called, or CQ/QRZ). WSJT-X takes up the sender of the text a Reply
// carries, so a decode addressed to the call must not be answered for it.
bool decodeSentBy(const DecodeMessage &decode, const QString &call);

// Writers of the inbound messages (schema 2, as WSJT-X 2.6 writes them), for the simulator,
// the tests and the benchmarks.
QByteArray buildHeader(qint32 type, const QString &id = QString::fromLatin1(SenderId));
QByteArray buildHeartbeat(const QString &id = QString::fromLatin1(SenderId));
QByteArray buildStatus(const StatusMessage &status);
QByteArray buildDecode(const DecodeMessage &decode);
QByteArray buildClear(const QString &id = QString::fromLatin1(SenderId));
QByteArray buildQsoLogged(const QsoLoggedMessage &qso);
QByteArray buildClose(const QString &id = QString::fromLatin1(SenderId));

// Parses a message the program sends (Free Text, Reply, Replay, Halt Tx, Highlight Callsign), as
// WSJT-X reads it (for the simulator and the tests). Returns false when the datagram is not one
// of them.
struct Outgoing {
    qint32 type = 0;
    QString id;
    QString text; // Free Text
    bool send = false;
    ReplyFields reply;
    bool autoTxOnly = false; // Halt Tx
    QString call;            // Highlight Callsign
    QColor background, foreground;
    bool highlightLast = false;
};
bool parseOutgoing(QByteArrayView datagram, Outgoing &out);

} // namespace wsjtx

#include "wsjtx/WsjtxMessages_impl.h"
