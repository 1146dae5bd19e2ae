/*
 * Translates between the bytes of WSJT-X datagrams and the program's message values, in both
 * directions. On the way in, parseDatagram collects the messages of a datagram, and readMessage
 * decodes a body once its type and id are known. On the way out, each builder starts from
 * buildHeader and appends its fields; a reply is first derived from a kept decode by
 * replyToDecode. Some builders write what WSJT-X itself sends, and parseOutgoing reads what the
 * program sends, so each side can be played. Fields carry no tags, so readers and builders must
 * agree on order and width.
 */
#include "wsjtx/WsjtxMessages.h"

#include "wsjtx/Codec.h"

#include "settings/PlainText.h"

#include <QStringList>

namespace wsjtx {

// The one rule for cleaning received text: readMessage passes the id and every string field
// through it, whereas parseOutgoing keeps its strings as unpacked.
QString airText(const QString &text, qsizetype maxLength) { return PlainLineText(text, maxLength); }

namespace detail {

namespace {
// Every text of a message is made safe as it is read: the log lines, the tiles, the heard-locator
// file and the contact window all show or write it.
QString field(QByteArrayView in, qint32 &cursor, qsizetype maxLength = ShortTextLength)
{
    // The string is unpacked before it is shortened, so the limit does not affect where the next
    // field starts.
    return airText(UnpackString(in, cursor), maxLength);
}
} // namespace

// The cursor must stand at the first byte after the id. A CodecError in the fields every sender
// writes leaves this function and the message is lost; only the optional tails of Status and QSO
// Logged catch it.
Message readMessage(qint32 type, const QString &rawId, QByteArrayView in, qint32 &cursor)
{
    const QString id = airText(rawId, ShortTextLength);
    switch (type) {
    case HeartbeatType:
        return HeartbeatMessage{id};
    case StatusType: {
        StatusMessage s;
        s.id = id;
        s.frequency = UnpackUInt64(in, cursor);
        s.mode = field(in, cursor);
        s.dxCall = field(in, cursor);
        s.report = field(in, cursor);
        s.txMode = field(in, cursor);
        s.txEnabled = UnpackBool(in, cursor);
        s.transmitting = UnpackBool(in, cursor);
        s.decoding = UnpackBool(in, cursor);
        s.rxDF = UnpackInt32(in, cursor);
        s.txDF = UnpackInt32(in, cursor);
        s.deCall = field(in, cursor);
        s.deGrid = field(in, cursor);
        s.dxGrid = field(in, cursor);
        // Tx watchdog, sub-mode, fast mode, special operation, frequency tolerance, T/R period:
        // read only when all of them are there, as older senders stop before them.
        try {
            // A second cursor tries the tail, so a failed attempt leaves the caller's cursor just
            // after dxGrid.
            qint32 more = cursor;
            UnpackBool(in, more);
            const QString subMode = field(in, more);
            UnpackBool(in, more);
            UnpackBool(in, more); // special operation, one byte
            UnpackUInt32(in, more);
            const quint32 period = UnpackUInt32(in, more);
            // Nothing of the tail is stored before this point: a tail cut short leaves subMode and
            // trPeriod at their defaults, never half filled.
            if (more <= in.size()) {
                s.subMode = subMode;
                // All bits set stands for no period and is kept as 0, while 15 stays 15;
                // buildStatus does the reverse.
                s.trPeriod = period == 0xFFFFFFFFu ? 0 : period;
                cursor = more;
            }
        } catch (const CodecError &) {
        }
        return s;
    }
    case DecodeType: {
        DecodeMessage d;
        d.id = id;
        d.isNew = UnpackBool(in, cursor);
        d.time = UnpackUInt32(in, cursor);
        d.snr = UnpackInt32(in, cursor);
        d.deltaTime = UnpackDouble(in, cursor);
        d.deltaFrequency = UnpackUInt32(in, cursor);
        d.mode = field(in, cursor);
        // The longer limit matters here, as replyToDecode and decodeSentBy work on the words of
        // this text. Reading stops after it: the two flags buildDecode appends are not read.
        d.message = field(in, cursor, MessageTextLength);
        return d;
    }
    case ClearType:
        return ClearMessage{id};
    case QsoLoggedType: {
        QsoLoggedMessage q;
        q.id = id;
        // A time of day past the day is kept as such, not carried into the following days.
        const auto dayTime = [](const DateTimeFields &f, bool &outOfRange) {
            // For example, 25:00 on 3 May gives 00:00 on 3 May with the flag set, not 01:00 on 4
            // May.
            outOfRange = !f.timeOfDayInRange();
            return outOfRange ? DateTimeFields{f.date, 0}.utc() : f.utc();
        };
        q.dateTimeOff = dayTime(UnpackDateTimeFields(in, cursor), q.timeOffOutOfRange);
        q.dxCall = field(in, cursor);
        q.dxGrid = field(in, cursor);
        q.frequency = UnpackUInt64(in, cursor);
        q.mode = field(in, cursor);
        q.reportSent = field(in, cursor);
        q.reportReceived = field(in, cursor);
        q.txPower = field(in, cursor);
        q.comments = field(in, cursor, MessageTextLength);
        q.name = field(in, cursor, MessageTextLength);
        // The start of the QSO follows (WSJT-X 2.0 and later); a message without it stays whole.
        try {
            qint32 on = cursor;
            // Unpacking throws before dayTime runs, so without a start time both dateTimeOn and
            // its flag keep their defaults.
            q.dateTimeOn = dayTime(UnpackDateTimeFields(in, on), q.timeOnOutOfRange);
            cursor = on;
        } catch (const CodecError &) {
        }
        return q;
    }
    default:
        // An unknown type is no error: its id and type are passed on, and its body is left unread
        // with the cursor at its start.
        return OtherMessage{id, type};
    }
}

} // namespace detail

ParsedDatagram parseDatagram(QByteArrayView datagram)
{
    ParsedDatagram parsed;
    // Messages are stored as they are handed over, so those read before an error stay in the
    // result beside it.
    parsed.error = forEachMessage(datagram, [&](Message &&m) { parsed.messages.push_back(std::move(m)); });
    return parsed;
}

// Every datagram built here begins with these four fields in this order. The reserve only saves
// reallocations; longer messages grow past it.
QByteArray buildHeader(qint32 type, const QString &id)
{
    QByteArray out;
    out.reserve(64);
    PackInt32(out, Magic);
    PackInt32(out, Schema);
    PackInt32(out, type);
    PackString(out, id);
    return out;
}

QByteArray buildFreeText(const QString &text, bool send)
{
    QByteArray out = buildHeader(FreeTextType);
    PackString(out, text);
    PackBool(out, send);
    return out;
}

QByteArray buildReply(const ReplyFields &reply)
{
    QByteArray out = buildHeader(ReplyType);
    PackInt32(out, reply.time);
    PackInt32(out, reply.snr);
    PackDouble(out, reply.deltaTime);
    PackInt32(out, reply.deltaFrequency);
    PackString(out, reply.mode);
    PackString(out, reply.message);
    return out;
}

QByteArray buildReplay() { return buildHeader(ReplayType); }

QByteArray buildHaltTx(bool autoTxOnly)
{
    QByteArray out = buildHeader(HaltTxType);
    PackBool(out, autoTxOnly);
    return out;
}

QByteArray buildHighlightCallsign(const QString &call, const QColor &background, const QColor &foreground,
                                  bool highlightLast)
{
    QByteArray out = buildHeader(HighlightCallsignType);
    PackString(out, call);
    PackColor(out, background);
    PackColor(out, foreground);
    PackBool(out, highlightLast);
    return out;
}

ReplyFields replyToDecode(const DecodeMessage &decode)
{
    // Splitting and joining again reduces runs of spaces to one and drops them at both ends.
    const QStringList words = decode.message.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ReplyFields r;
    r.time = static_cast<qint32>(decode.time);
    r.snr = decode.snr;
    r.deltaTime = decode.deltaTime;
    r.deltaFrequency = static_cast<qint32>(decode.deltaFrequency);
    r.mode = decode.mode;
    // The whole decoded text: WSJT-X handles a Reply as a double-click on the text it carries,
    // so "CQ POTA" or "CQ DX" alone would name no station.
    r.message = words.join(QLatin1Char(' '));
    return r;
}

bool decodeSentBy(const DecodeMessage &decode, const QString &call)
{
    // The search starts at the second word, as the first is the station called or CQ. In "W9XYZ
    // K1ABC -05", K1ABC is found at 1 and gives true, while W9XYZ gives false. Words must match
    // whole and in the same case; a missing call gives -1, hence false.
    return !call.isEmpty() && decode.message.split(QLatin1Char(' '), Qt::SkipEmptyParts).indexOf(call, 1) > 0;
}

namespace {
// Null strings, as WSJT-X writes the fields it has no value for.
void packOptionalString(QByteArray &out, const QString &text)
{
    // Length -1 marks a null string. The test is for null, not empty, so a text that is set but
    // empty goes through PackString.
    if (text.isNull())
        PackInt32(out, -1);
    else
        PackString(out, text);
}
} // namespace

QByteArray buildHeartbeat(const QString &id)
{
    QByteArray out = buildHeader(HeartbeatType, id);
    PackInt32(out, 3); // highest schema understood
    PackString(out, QStringLiteral("2.6.1"));
    PackString(out, QString(QLatin1String("")));
    return out;
}

QByteArray buildStatus(const StatusMessage &s)
{
    QByteArray out = buildHeader(StatusType, s.id.isNull() ? QString::fromLatin1(SenderId) : s.id);
    PackUInt64(out, s.frequency);
    packOptionalString(out, s.mode);
    packOptionalString(out, s.dxCall);
    packOptionalString(out, s.report);
    packOptionalString(out, s.txMode);
    PackBool(out, s.txEnabled);
    PackBool(out, s.transmitting);
    PackBool(out, s.decoding);
    PackInt32(out, s.rxDF);
    PackInt32(out, s.txDF);
    packOptionalString(out, s.deCall);
    packOptionalString(out, s.deGrid);
    packOptionalString(out, s.dxGrid);
    // The fields of WSJT-X 2.6 that the program does not read.
    PackBool(out, false);             // Tx watchdog
    // These fields must keep the order in which readMessage steps through the tail, up to the T/R
    // period; it reads nothing after that.
    packOptionalString(out, s.subMode);
    PackBool(out, false);             // fast mode
    out.append('\0');                 // special operation
    PackInt32(out, quint32(0xFFFFFFFF)); // frequency tolerance
    PackInt32(out, s.trPeriod ? s.trPeriod : quint32(0xFFFFFFFF)); // T/R period
    PackString(out, QStringLiteral("Default"));
    PackInt32(out, -1);               // Tx message (null)
    return out;
}

QByteArray buildDecode(const DecodeMessage &d)
{
    QByteArray out = buildHeader(DecodeType, d.id.isNull() ? QString::fromLatin1(SenderId) : d.id);
    PackBool(out, d.isNew);
    PackInt32(out, d.time);
    PackInt32(out, d.snr);
    PackDouble(out, d.deltaTime);
    PackInt32(out, d.deltaFrequency);
    PackString(out, d.mode);
    PackString(out, d.message);
    PackBool(out, false); // low confidence
    PackBool(out, false); // off air
    return out;
}

QByteArray buildClear(const QString &id)
{
    QByteArray out = buildHeader(ClearType, id);
    out.append('\0'); // Band Activity
    return out;
}

QByteArray buildQsoLogged(const QsoLoggedMessage &q)
{
    QByteArray out = buildHeader(QsoLoggedType, q.id.isNull() ? QString::fromLatin1(SenderId) : q.id);
    PackDateTime(out, q.dateTimeOff);
    PackString(out, q.dxCall);
    PackString(out, q.dxGrid);
    PackUInt64(out, q.frequency);
    PackString(out, q.mode);
    PackString(out, q.reportSent);
    PackString(out, q.reportReceived);
    PackString(out, q.txPower);
    PackString(out, q.comments);
    PackString(out, q.name);
    // Without a valid start the end time is written twice, so a reader always finds a date and
    // time in this place.
    PackDateTime(out, q.dateTimeOn.isValid() ? q.dateTimeOn : q.dateTimeOff);
    // Each -1 is the length of a null string; exchanges counts for two of the six.
    for (int i = 0; i < 6; ++i)       // operator, my call, my grid, exchanges, propagation
        PackInt32(out, -1);
    return out;
}

QByteArray buildClose(const QString &id) { return buildHeader(CloseType, id); }

// Reads back the five requests the program sends, in the field order of their builders. False
// means a wrong magic number, another type or a datagram cut short; `out` may then be partly
// filled, so use it only after true. Bytes left over after the last field are not checked.
bool parseOutgoing(QByteArrayView in, Outgoing &out)
{
    try {
        qint32 cursor = 0;
        if (UnpackUInt32(in, cursor) != Magic)
            return false;
        // The value is not used, but it must be read to bring the cursor to the type.
        UnpackInt32(in, cursor); // schema
        out.type = UnpackInt32(in, cursor);
        out.id = UnpackString(in, cursor);
        if (out.type == FreeTextType) {
            out.text = UnpackString(in, cursor);
            out.send = UnpackBool(in, cursor);
            return true;
        }
        if (out.type == ReplyType) {
            out.reply.time = UnpackInt32(in, cursor);
            out.reply.snr = UnpackInt32(in, cursor);
            out.reply.deltaTime = UnpackDouble(in, cursor);
            out.reply.deltaFrequency = UnpackInt32(in, cursor);
            out.reply.mode = UnpackString(in, cursor);
            out.reply.message = UnpackString(in, cursor);
            return true;
        }
        if (out.type == ReplayType)
            return true;
        if (out.type == HaltTxType) {
            out.autoTxOnly = UnpackBool(in, cursor);
            return true;
        }
        if (out.type == HighlightCallsignType) {
            out.call = UnpackString(in, cursor);
            out.background = UnpackColor(in, cursor);
            out.foreground = UnpackColor(in, cursor);
            out.highlightLast = UnpackBool(in, cursor);
            return true;
        }
    } catch (const CodecError &) {
    }
    return false;
}

} // namespace wsjtx
