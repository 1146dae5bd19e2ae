#pragma once

#include <QList>
#include <QPair>
#include <utility>

#include "log/AdifReader.h"
#include "log/LotwSync.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AdifDuplicateCheck;
class ContactLookups;
class LogConnection;
class LongLogWrite;

// The bytes of a file the operator chose, read a block at a time; std::nullopt once `stopped`
// answered true between two blocks. Throws an operator error when the path names no regular file
// (a device would be read without end, a pipe would wait for a writer: neither is opened), when
// it cannot be read, or when it is larger than `largest` bytes.
std::optional<QByteArray> ReadChosenFile(const QString &path, qint64 largest, const std::function<bool()> &stopped);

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

// What names a record for the operator in the import's message: its place in the file, its call
// and its date as written (both cut short, control characters shown as "?").
struct AdifRecordName {
    int number = 0;
    QString call;
    QString date;
};

// One ADIF record as a row of the log. Call, date, times, band, mode, reports, locator and QSL
// flags come from the record (the first field of each name); country, zones, continent and
// region are worked out from the call; the file's FREQ is kept as written when it is a number of
// megahertz, otherwise the standard frequency of the mode on the band. A value the record does
// not give is stored as empty text, an absent QSL flag as "N" (as a QSO logged by hand).
class AdifRecordMapper {
public:
    // RowWithoutDate: a row all the same, its date left empty (missing or impossible). A record
    // without a call, or with a control character in its call, locator or a report, gives no row.
    enum class Outcome { Row, RowWithoutDate, NoCall, ControlCharacter };

    AdifRecordMapper(ContactLookups &lookups, const QString &languageCode)
        : m_lookups(lookups), m_language(languageCode) {}

    void setEncoding(AdifText::Encoding encoding) { m_encoding = encoding; }
    AdifText::Encoding encoding() const { return m_encoding; }
    // Throws KelvoranError when a look-up fails (a missing callsign database).
    Outcome map(const AdifRecord &record, ImportedRow &row);
    AdifRecordName name(const AdifRecord &record) const;
    // The US states the records gave (a LoTW confirmation carries STATE), for the callsign
    // database; taken once read.
    QList<QPair<QString, QString>> takeStates() { return std::exchange(m_states, {}); }
    QString language() const { return m_language; }

private:
    QString text(const AdifRecord &record, const char *name) const;

    ContactLookups &m_lookups;
    QString m_language;
    AdifText::Encoding m_encoding = AdifText::Encoding::Utf8;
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
    QString control;       // %1 records with a control character in a call, a locator or a report
    QString skippedNames;  // %1 the records skipped
    QString noDate;        // %1 QSOs imported without a date, %2 the records
    QString cutValues;     // %1 records with a length running over their <EOR>, %2 the records
    QString badTags;       // %1 records with an unreadable tag, %2 the records
    QString record;        // %1 a record's number in the file
    QString more;          // %1 records not named
    QString windows1252;   // the file was read as Windows-1252
    QString unterminated;  // the last record has no <EOR>
    QString cancelled;     // %1 records read of %2
    QString stopped;       // %1 the error
    QString empty;         // no record in the file
    QString duplicates;    // %1 records already in the log, not imported
    QString duplicatesTaken; // %1 records already in the log, imported all the same
};

// The import of one file into the log, a batch of records at a time (step). By default each
// batch is one transaction, committed before the step returns (a failure and a cancel included),
// so what was inserted before stays in the log and no write lock is held between steps. With a
// commit interval (an import on a thread of its own), a transaction spans steps and is committed
// once it is that old, when a short write of the program asks for its turn (LogWriteTurn), and at
// the end: each commit writes the index pages its rows touched, so fewer commits cost less.
class AdifImport {
public:
    // Records with one kind of problem: how many, and the first few of them.
    struct Records {
        static constexpr int kNamed = 5;
        int count = 0;
        QList<AdifRecordName> first;
        void add(const AdifRecordName &name);
    };
    struct Summary {
        QString fileName;
        int records = 0;      // complete records in the file (known after start)
        int imported = 0;
        AdifText::Encoding encoding = AdifText::Encoding::Utf8;
        int skippedNoCall = 0;
        int skippedControl = 0;
        Records skipped;      // without a call or with a control character: not imported
        Records noDate;       // imported with an empty date
        Records cutValues;    // a length ran over the record's "<EOR>"
        Records badTags;      // a tag could not be read
        bool unterminated = false; // the file ended with a record without "<EOR>"
        bool cancelled = false;
        int duplicates = 0;   // records already in the log (not imported unless asked for)
        bool duplicatesImported = false;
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
    // Only a regular file is read (a device, a pipe or a folder is refused before it is opened);
    // once `stopped` answers true the reading stops, nothing is imported and the summary says
    // the import was cancelled.
    void start(const QString &filePath, MakeLookups readAheadLookups = {}, const std::function<bool()> &stopped = {});
    // Imports up to `maxRecords` more records in one transaction. Returns false once the file
    // is done or the import stopped on an error (see summary().error).
    bool step(int maxRecords);
    void cancel();
    // 0 (the default): every step commits. Otherwise the age in milliseconds at which an open
    // transaction is committed.
    void setCommitInterval(int ms) { m_commitIntervalMs = ms; }
    // Records already in the log (AdifDuplicateCheck) are counted and, unless this is set,
    // not imported. Before start().
    void setImportDuplicates(bool yes) { m_importDuplicates = yes; }
    bool finished() const { return m_finished; }
    int processed() const { return m_processed; }
    const Summary &summary() const { return m_summary; }

    // The operator's message at the end: file, its encoding when not UTF-8, records imported,
    // skipped and why, the records read with problems (a few of each named), failure.
    QString summaryText(const AdifImportTexts &texts) const { return summaryText(m_summary, m_processed, texts); }
    static QString summaryText(const Summary &summary, int processed, const AdifImportTexts &texts);

    // One record read and worked out, or the end of the file. The values of a row are kept as
    // the UTF-8 bytes the insert binds, in the Chunk that holds the record.
    struct Worked {
        enum class Kind { Row, NoCall, ControlCharacter, End, Error } kind = Kind::End;
        enum Problem : quint8 { NoDate = 1, CutValue = 2, BadTag = 4 };
        quint8 problems = 0;   // of a record read
        AdifRecordName name;   // of a record skipped or with problems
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
            qsizetype size = 0;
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
    bool alreadyInLog(const Chunk &chunk, const Worked &row);
    void noteProblems(const Worked &worked);
    void openDatabase();
    void finish();
    bool beginBatch();
    bool commitBatch();

    QString m_logPath;
    AdifRecordMapper m_mapper;
    std::unique_ptr<LogConnection> m_connection;
    std::unique_ptr<Statement> m_insert;
    std::unique_ptr<AdifDuplicateCheck> m_duplicates;
    bool m_importDuplicates = false;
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
    void setImportDuplicates(bool yes) { m_importDuplicates = yes; } // before run
    void run();
    void cancel() { m_cancel = true; }   // stops after the current record
    int processed() const { return m_processed; }
    int records() const { return m_records; } // -1 until the file is read

    // The file could not be read (nothing imported); empty otherwise.
    QString readError() const { return m_readError; }
    const AdifImport::Summary &summary() const { return m_summary; }
    // A LoTW report is not imported: it confirms the log's rows (lotw::ReportSync); its
    // summary, once run() has returned.
    const std::optional<lotw::SyncSummary> &lotwSync() const { return m_lotw; }
    QString summaryText(const AdifImportTexts &texts) const
    {
        return AdifImport::summaryText(m_summary, m_processed, texts);
    }

private:
    bool runAsLotwSync();

    QString m_logPath, m_filePath, m_language;
    int m_commitIntervalMs = kCommitIntervalMs;
    bool m_importDuplicates = false;
    std::optional<lotw::SyncSummary> m_lotw;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_processed{0};
    std::atomic<int> m_records{-1};
    QString m_readError;
    AdifImport::Summary m_summary;
};
