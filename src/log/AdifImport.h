#pragma once

#include <QList>
#include <QPair>
#include <utility>

#include "log/AdifReader.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class ContactLookups;
class LogConnection;
class LongLogWrite;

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
    QString language() const { return m_language; }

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

// The import of one file into the log, a batch of records at a time (step). By default each
// batch is one transaction, committed before the step returns (a failure and a cancel included),
// so what was inserted before stays in the log and no write lock is held between steps. With a
// commit interval (an import on a thread of its own), a transaction spans steps and is committed
// once it is that old, when a short write of the program asks for its turn (LogWriteTurn), and at
// the end: each commit writes the index pages its rows touched, so fewer commits cost less.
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

    using MakeLookups = std::function<std::unique_ptr<ContactLookups>()>;
    // Reads the file. Throws KelvoranError when it cannot be read. With `readAheadLookups`, the
    // records are read and worked out ahead on a thread of their own, with the look-ups it makes
    // there, while this object's thread inserts the rows (a machine's second processor shares
    // the work; that thread starts while the records are being counted). The answers are the same.
    void start(const QString &filePath, MakeLookups readAheadLookups = {});
    // Imports up to `maxRecords` more records in one transaction. Returns false once the file
    // is done or the import stopped on an error (see summary().error).
    bool step(int maxRecords);
    void cancel();
    // 0 (the default): every step commits. Otherwise the age in milliseconds at which an open
    // transaction is committed.
    void setCommitInterval(int ms) { m_commitIntervalMs = ms; }
    bool finished() const { return m_finished; }
    int processed() const { return m_processed; }
    const Summary &summary() const { return m_summary; }

    // The operator's message at the end: file, records imported, skipped and why, failure.
    QString summaryText(const AdifImportTexts &texts) const { return summaryText(m_summary, m_processed, texts); }
    static QString summaryText(const Summary &summary, int processed, const AdifImportTexts &texts);

    // One record read and worked out, or the end of the file. The values of a row are kept as
    // the UTF-8 bytes the insert binds, in the Chunk that holds the record.
    struct Worked {
        enum class Kind { Row, NoCall, BadDate, End, Error } kind = Kind::End;
        size_t firstValue = 0; // with Row: its first value in the chunk's values
        QString error;
        bool unterminated = false; // with End
        QList<QPair<QString, QString>> states; // US states the record gave
    };
    // Records in file order, with the values of their rows side by side in one buffer, so that
    // a chunk costs a few allocations whatever its size and is used again once inserted.
    struct Chunk {
        struct Value {
            qsizetype offset = 0;
            qsizetype size = -1; // -1: NULL
        };
        std::vector<Worked> items;
        std::vector<Value> values;
        std::string bytes;

        void clear();
        // Adds a Row item holding `row`'s values.
        Worked &addRow(const ImportedRow &row);
    };
    class ReadAhead;

private:
    struct Statement;
    // The next record, from the reading ahead or read here; valid until the next call.
    const Worked &next(const Chunk *&chunk);
    void work(Chunk &chunk);
    bool insert(const Chunk &chunk, const Worked &row);
    void openDatabase();
    void finish();
    bool beginBatch();
    bool commitBatch();

    QString m_logPath;
    AdifRecordMapper m_mapper;
    std::unique_ptr<LogConnection> m_connection;
    std::unique_ptr<Statement> m_insert;
    std::unique_ptr<AdifReader> m_reader;
    std::unique_ptr<ReadAhead> m_readAhead;
    Chunk m_chunk; // the record read here, without reading ahead
    QList<QPair<QString, QString>> m_states; // of the rows not yet committed
    Summary m_summary;
    int m_processed = 0;
    int m_uncommitted = 0;
    int m_commitIntervalMs = 0;
    QElapsedTimer m_transactionAge;
    std::unique_ptr<LongLogWrite> m_longWrite; // held while a transaction is open
    bool m_inTransaction = false;
    bool m_finished = false;
};

// An import run whole on a thread of its own (run), so that the window and the program's other
// work go on meanwhile: the file is read, each record worked out with look-up tables of the
// thread's own, and the rows inserted in transactions of about kCommitIntervalMs, each ended
// early when another writer of the program asks for its turn (the program's writes never wait for
// the interval; each commit rewrites the index pages its rows touched and syncs them to disk, so a
// longer interval saves that work). processed(), records() and cancel() may be called from any
// thread; the results once run() has returned.
class AdifImportJob {
public:
    static constexpr int kCommitIntervalMs = 5000;

    AdifImportJob(const QString &logPath, const QString &filePath, const QString &languageCode);

    void setCommitInterval(int ms) { m_commitIntervalMs = ms; } // before run
    void run();
    void cancel() { m_cancel = true; }   // stops after the current record
    int processed() const { return m_processed; }
    int records() const { return m_records; } // -1 until the file is read

    // The file could not be read (nothing imported); empty otherwise.
    QString readError() const { return m_readError; }
    const AdifImport::Summary &summary() const { return m_summary; }
    QString summaryText(const AdifImportTexts &texts) const
    {
        return AdifImport::summaryText(m_summary, m_processed, texts);
    }

private:
    QString m_logPath, m_filePath, m_language;
    int m_commitIntervalMs = kCommitIntervalMs;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_processed{0};
    std::atomic<int> m_records{-1};
    QString m_readError;
    AdifImport::Summary m_summary;
};
