#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// Matching a LoTW confirmation to the log's rows: call, band, mode and time, nothing else.
namespace lotw {

// The minutes a confirmation's time may differ from the row's time on.
inline constexpr int kMatchMinutes = 30;

// The call as compared: upper case, without blanks, without the portable designators LoTW
// writes or leaves out at will ("/P", "/M", "/MM", "/AM", "/QRP"); a prefix ("DL/G4ABC") or a
// call-area suffix ("/4") stays, as it names another place.
QString callKey(const QString &call);
// The mode group LoTW files a mode under: "CW", "PHONE", "IMAGE" or "DATA"; empty when unknown.
QString modeGroup(const QString &mode);
// True when a confirmation's mode (its SUBMODE when it has one) names the row's mode: the same
// mode, letter case ignored; a group ("DATA") or "MFSK" covering the row's mode; or a row logged
// under a group that covers the confirmation's mode.
bool modesMatch(const QString &confirmationMode, const QString &rowMode);
// Minutes since 1970-01-01 00:00 UTC of "YYYYMMDD" and "HHMM" or "HHMMSS"; -1 when either is not
// a time of the calendar.
qint64 minutesOf(const QString &date, const QString &time);

// What the matcher keeps of a row of the log.
struct LogRow {
    qint64 id = 0;
    QString call, band, mode, date, timeOn;
    QString qslRcvd, state, cqz, ituz, gridsquare, dxcc;
};

// The fields of a confirmation the matcher needs.
struct Confirmation {
    int number = 0; // the record's place in the report
    QString call, band, mode, date, timeOn;
};

// The rows of the log, indexed by call key; candidates() finds a confirmation's rows.
class RowIndex {
public:
    void add(LogRow row);
    // The rows of the confirmation's call on its band, in a mode it names, within kMatchMinutes
    // of its time, in the order they were added.
    std::vector<LogRow *> candidates(const Confirmation &confirmation);
    int size() const { return int(m_rows.size()); }

private:
    struct Entry {
        size_t row;
        qint64 minutes;
    };
    std::vector<LogRow> m_rows;
    QHash<QString, std::vector<Entry>> m_byCall;
};

} // namespace lotw
