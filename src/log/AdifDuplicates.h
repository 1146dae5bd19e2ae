#pragma once

#include <QByteArrayView>

struct sqlite3;
struct sqlite3_stmt;

// Whether an imported record is already in the log: a row of the same call (letter case
// ignored), band and mode whose date and time on are within kMinutes of the record's (across
// midnight too). A row without a date matches a record without a date at a time that close.
// Asked on the import's own connection, so the rows it inserted meanwhile count as well:
// importing the same file twice never doubles the log.
class AdifDuplicateCheck {
public:
    static constexpr int kMinutes = 2;

    explicit AdifDuplicateCheck(sqlite3 *db); // throws KelvoranError when the log cannot be asked
    ~AdifDuplicateCheck();
    AdifDuplicateCheck(const AdifDuplicateCheck &) = delete;
    AdifDuplicateCheck &operator=(const AdifDuplicateCheck &) = delete;

    // The values as the row holds them (UTF-8): date "YYYYMMDD" or empty, time "HHMM" or empty.
    bool inLog(QByteArrayView call, QByteArrayView band, QByteArrayView mode, QByteArrayView date,
               QByteArrayView timeOn);

private:
    sqlite3_stmt *m_select = nullptr;
};
