/*
 * Converts single fields between Qt values and the big-endian bytes of a datagram. Numbers go out
 * through appendBigEndian and come back through readBigEndian, which checks the remaining length
 * before it touches a byte. The readers share only the caller's cursor, so fields must be read in
 * the order they were written. A string cut short is the one field that does not throw at once: it
 * yields the bytes present and leaves the cursor past the end, where the next read fails.
 */
#include "wsjtx/Codec.h"

#include <cstring>
#include <limits>

namespace wsjtx {

namespace {

// `bytes` must not exceed 8, the size of the buffer. The most significant byte goes first: 0x1234
// in 2 bytes is shifted by 8 and then by 0, giving 0x12, 0x34.
void appendBigEndian(QByteArray &out, quint64 value, int bytes)
{
    char buffer[8];
    for (int i = 0; i < bytes; ++i)
        buffer[i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xFF);
    out.append(buffer, bytes);
}

// Checks that `bytes` bytes lie at or after the cursor, inside the buffer.
void need(QByteArrayView in, qint32 cursor, int bytes, const char *what)
{
    // Summed in 64 bits: after an oversized string the cursor may stand at the 32-bit maximum,
    // where adding even 1 would overflow.
    if (cursor < 0 || static_cast<qint64>(cursor) + bytes > in.size())
        throw CodecError(QStringLiteral("Read past the end of the datagram (%1 at byte %2 of %3)")
                             .arg(QLatin1String(what))
                             .arg(cursor)
                             .arg(in.size()));
}

quint64 readBigEndian(QByteArrayView in, qint32 &cursor, int bytes, const char *what)
{
    need(in, cursor, bytes, what);
    quint64 value = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(in.data()) + cursor;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    // Reached only when the check passed, so a failed read leaves the cursor where it was.
    cursor += bytes;
    return value;
}

qint32 advanced(qint32 cursor, qint64 by)
{
    const qint64 next = static_cast<qint64>(cursor) + by;
    return next > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                      : static_cast<qint32>(next);
}

} // namespace

void PackInt32(QByteArray &out, qint32 value) { appendBigEndian(out, static_cast<quint32>(value), 4); }

void PackString(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // A null text goes out with length 0, like an empty one; the length -1 is only understood on
    // reading.
    PackInt32(out, static_cast<qint32>(utf8.size()));
    out.append(utf8);
}

void PackBool(QByteArray &out, bool value) { out.append(value ? '\xFF' : '\x00'); }

void PackDouble(QByteArray &out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendBigEndian(out, bits, 8);
}

void PackUInt64(QByteArray &out, quint64 value) { appendBigEndian(out, value, 8); }

void PackDateTime(QByteArray &out, const QDateTime &utc)
{
    // Converted before it is split, since the date may change too: 01:00 at UTC+2 is 23:00 of the
    // day before.
    const QDateTime t = utc.toUTC();
    appendBigEndian(out, static_cast<quint64>(t.date().toJulianDay()), 8);
    PackInt32(out, static_cast<qint32>(t.time().msecsSinceStartOfDay()));
    out.append('\x01'); // Qt::UTC
}

void PackColor(QByteArray &out, const QColor &color)
{
    if (!color.isValid()) {
        out.append('\0');
        appendBigEndian(out, 0xFFFF, 2);
        for (int i = 0; i < 4; ++i)
            appendBigEndian(out, 0, 2);
        return;
    }
    const QRgba64 c = color.toRgb().rgba64();
    out.append('\1'); // QColor::Rgb
    for (quint16 v : {c.alpha(), c.red(), c.green(), c.blue(), quint16(0)})
        appendBigEndian(out, v, 2);
}

QColor UnpackColor(QByteArrayView in, qint32 &cursor)
{
    const auto kind = readBigEndian(in, cursor, 1, "colour kind");
    quint16 v[5];
    for (quint16 &x : v)
        x = static_cast<quint16>(readBigEndian(in, cursor, 2, "colour component"));
    // Judged only after all eleven bytes are consumed, so that an invalid colour still leaves the
    // cursor at the next field.
    if (kind != 1)
        return {};
    return QColor(QRgba64::fromRgba64(v[1], v[2], v[3], v[0]));
}

qint32 UnpackInt32(QByteArrayView in, qint32 &cursor)
{
    return static_cast<qint32>(static_cast<quint32>(readBigEndian(in, cursor, 4, "32-bit integer")));
}

quint32 UnpackUInt32(QByteArrayView in, qint32 &cursor)
{
    return static_cast<quint32>(readBigEndian(in, cursor, 4, "32-bit integer"));
}

quint64 UnpackUInt64(QByteArrayView in, qint32 &cursor) { return readBigEndian(in, cursor, 8, "64-bit integer"); }

bool UnpackBool(QByteArrayView in, qint32 &cursor) { return readBigEndian(in, cursor, 1, "boolean") != 0; }

QString UnpackString(QByteArrayView in, qint32 &cursor)
{
    const qint32 length = UnpackInt32(in, cursor);
    if (length == -1)
        return QString(); // null string
    if (length < 0)
        throw CodecError(QStringLiteral("Negative string length %1").arg(length));
    // A length running past the end keeps the bytes that are there.
    const qint64 available = qMax<qint64>(0, in.size() - static_cast<qint64>(cursor));
    const qint64 taken = qMin<qint64>(length, available);
    QString text = taken > 0 ? QString::fromUtf8(in.sliced(cursor, taken)) : QString();
    // Moves by the length announced, not by what was taken: with length 10 and 4 bytes left, the
    // cursor ends 6 past the end.
    cursor = advanced(cursor, length);
    return text;
}

double UnpackDouble(QByteArrayView in, qint32 &cursor)
{
    const quint64 bits = readBigEndian(in, cursor, 8, "double");
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QDate DateFromJulianDay(qint64 jdn)
{
    // Years 1 to 9999; the bounds also keep the arithmetic below far from overflow.
    constexpr qint64 first = 1721426; // 0001-01-01
    constexpr qint64 last = 5373484;  // 9999-12-31
    if (jdn < first || jdn > last)
        return {};
    // Years are counted from March here, which puts the leap day last. For 2451545: a = 2483589, b
    // = 67 (centuries), c = 36465, d = 99 (years), e = 306 (days), m = 10 (months after March),
    // which gives day 1, month 1, year 6700 + 99 - 4800 + 1 = 2000.
    const qint64 a = jdn + 32044;
    const qint64 b = (4 * a + 3) / 146097;
    const qint64 c = a - 146097 * b / 4;
    const qint64 d = (4 * c + 3) / 1461;
    const qint64 e = c - 1461 * d / 4;
    const qint64 m = (5 * e + 2) / 153;
    const int day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    const int month = static_cast<int>(m + 3 - 12 * (m / 10));
    const int year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return QDate(year, month, day);
}

DateTimeFields UnpackDateTimeFields(QByteArrayView in, qint32 &cursor)
{
    const auto jdn = static_cast<qint64>(readBigEndian(in, cursor, 8, "date"));
    const quint32 ms = UnpackUInt32(in, cursor);
    readBigEndian(in, cursor, 1, "time zone kind"); // not interpreted: WSJT-X sends UTC
    const QDate date = DateFromJulianDay(jdn);
    if (!date.isValid())
        throw CodecError(QStringLiteral("Invalid date (Julian day %1)").arg(jdn));
    return DateTimeFields{date, ms};
}

// A time beyond 24 h rolls into the next date: 90000000 ms (25 h) becomes 01:00 of the following
// day.
QDateTime UnpackDateTime(QByteArrayView in, qint32 &cursor) { return UnpackDateTimeFields(in, cursor).utc(); }

} // namespace wsjtx
