#pragma once

#include <QList>
#include <QPair>
#include <utility>

#include "log/AdifReader.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class ContactLookups;
class LogConnection;
class QSqlQuery;

// `frequence`(mode, band): the standard frequency in megahertz of JT65 and JT9 on a band;
// empty for every other mode and band.
QString StandardFrequency(const QString &mode, const QString &band);

// The columns an imported QSO fills, in the order of the insert.
namespace AdifImportColumns {
inline constexpr int Count = 19;
const std::array<const char *, Count> &names();
enum Index {
    QsoDate, Call, Mode, Band, TimeOn, TimeOff, Freq, RstSent, RstRcvd, QslSent, QslRcvd, Gridsquare, Dxcc,
    Country, Ituz, Cqz, Cont, State, Export
};
} // namespace AdifImportColumns

using ImportedRow = std::array<QString, AdifImportColumns::Count>;

// One ADIF record as a row of the log. Call, date, times, band, mode, reports, locator and QSL
// flags come from the record (the first field of each name); country, zones, continent and
// region are worked out from the call; the file's FREQ is kept when it is a number of
// megahertz (to the kilohertz), otherwise the standard frequency of the mode on the band.
class AdifRecordMapper {
public:
    enum class Outcome { Row, NoCall, BadDate };

    AdifRecordMapper(ContactLookups &lookups, const QString &languageCode)
        : m_lookups(lookups), m_language(languageCode) {}

    // Throws KelvoranError when a look-up fails (a missing callsign database).
    Outcome map(const AdifRecord &record, ImportedRow &row);
    // The US states the records gave (a LoTW confirmation carries STATE), for the callsign
    // database; taken once read.
    QList<QPair<QString, QString>> takeStates() { return std::exchange(m_states, {}); }

private:
    ContactLookups &m_lookups;
    QString m_language;
    QList<QPair<QString, QString>> m_states;
};

// The sentences of the operator's message at the end of an import; %1, %2 are the numbers or
// names each one says.
struct AdifImportTexts {
    // The sentences of the configured language ([ADIF] of its language file).
    static AdifImportTexts fromLanguageFile();

    QString file;          // %1 the file's name
    QString imported;      // %1 QSOs imported
    QString skipped;       // %1 records skipped, %2 the reasons joined by ", "
    QString noCall;        // %1 records without a call
    QString badDate;       // %1 records without a readable date
    QString unterminated;  // the last record has no <EOR>
    QString cancelled;     // %1 records read of %2
    QString stopped;       // %1 the error
    QString empty;         // no record in the file
};

// The import of one file into the log, a batch of records at a time (step); each batch is one
// transaction, committed before the step returns (a failure and a cancel included), so what was
// inserted before stays in the log and no write lock is held between steps.
class AdifImport {
public:
    struct Summary {
        QString fileName;
        int records = 0;      // complete records in the file (known after start)
        int imported = 0;
        int skippedNoCall = 0;
        int skippedBadDate = 0;
        bool unterminated = false; // the file ended with a record without "<EOR>"
        bool cancelled = false;
        QString error;        // why the import stopped early; empty when it read the whole file
    };

    AdifImport(const QString &logPath, ContactLookups &lookups, const QString &languageCode);
    ~AdifImport();
    AdifImport(const AdifImport &) = delete;
    AdifImport &operator=(const AdifImport &) = delete;

    // Reads the file. Throws KelvoranError when it cannot be read.
    void start(const QString &filePath);
    // Imports up to `maxRecords` more records in one transaction. Returns false once the file
    // is done or the import stopped on an error (see summary().error).
    bool step(int maxRecords);
    void cancel();
    bool finished() const { return m_finished; }
    int processed() const { return m_processed; }
    const Summary &summary() const { return m_summary; }

    // The operator's message at the end: file, records imported, skipped and why, failure.
    QString summaryText(const AdifImportTexts &texts) const;

private:
    void openDatabase();
    void finish();
    bool commitBatch();

    QString m_logPath;
    AdifRecordMapper m_mapper;
    std::unique_ptr<LogConnection> m_connection;
    std::unique_ptr<QSqlQuery> m_insert;
    std::unique_ptr<AdifReader> m_reader;
    Summary m_summary;
    int m_processed = 0;
    int m_uncommitted = 0;
    bool m_inTransaction = false;
    bool m_finished = false;
};
