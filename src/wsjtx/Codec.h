#pragma once

#include "settings/KelvoranError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The byte layout of WSJT-X datagrams: Qt data-stream fields, big-endian, strings as a
// 32-bit byte count followed by UTF-8 bytes (0xFFFFFFFF for a null string).
//
// Writers append to a buffer and never fail. Readers read at a cursor, advance it by what
// they consumed and throw CodecError when the field does not fit in the buffer; they never
// touch a byte outside it.

class CodecError : public KelvoranError {
public:
    using KelvoranError::KelvoranError;
};

namespace wsjtx {

inline constexpr quint32 Magic = 0xADBCCBDAu;

void PackInt32(QByteArray &out, qint32 value);
inline void PackInt32(QByteArray &out, quint32 value) { PackInt32(out, static_cast<qint32>(value)); }
void PackString(QByteArray &out, const QString &text);
void PackBool(QByteArray &out, bool value);
void PackDouble(QByteArray &out, double value);
// Not among the fields the program sends, but the simulator and the tests write them.
void PackUInt64(QByteArray &out, quint64 value);
void PackDateTime(QByteArray &out, const QDateTime &utc);
// A QColor as Qt 5.2 streams it: its kind (qint8: 1 RGB, 0 invalid), then alpha, red, green, blue
// and a pad as five quint16 (each 8-bit component v as v * 257). An invalid colour is written as
// Qt writes it: kind 0, alpha 0xFFFF, the rest 0.
void PackColor(QByteArray &out, const QColor &color);

// The cursor is a byte index. A string whose length runs past the end moves it past the end
// (later reads then fail); it saturates instead of wrapping round, so a huge length can never
// bring it back into the buffer.
qint32 UnpackInt32(QByteArrayView in, qint32 &cursor);
quint32 UnpackUInt32(QByteArrayView in, qint32 &cursor);
quint64 UnpackUInt64(QByteArrayView in, qint32 &cursor);
bool UnpackBool(QByteArrayView in, qint32 &cursor);
QString UnpackString(QByteArrayView in, qint32 &cursor);
double UnpackDouble(QByteArrayView in, qint32 &cursor);
// Julian day (i64), milliseconds since midnight (u32), Qt::TimeSpec byte (skipped); UTC.
QDateTime UnpackDateTime(QByteArrayView in, qint32 &cursor);
// The same fields as sent: the date, and the milliseconds since its midnight, which may run past
// the day (a time of day of 24 h or more).
struct DateTimeFields {
    QDate date;
    quint32 msecs = 0;
    bool timeOfDayInRange() const { return msecs < 24u * 3600u * 1000u; }
    QDateTime utc() const { return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(msecs); }
};
DateTimeFields UnpackDateTimeFields(QByteArrayView in, qint32 &cursor);
// Invalid for any colour kind other than RGB.
QColor UnpackColor(QByteArrayView in, qint32 &cursor);

// The Gregorian date of a Julian Day Number, by the integer algorithm; invalid outside the
// years 1 to 9999.
QDate DateFromJulianDay(qint64 jdn);

} // namespace wsjtx
