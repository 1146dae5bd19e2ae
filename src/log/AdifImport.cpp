/*
 * Turns the records of an ADIF file into rows of the log and inserts them through SQLite, noting
 * what was skipped, shortened, undated or already present. A record goes from AdifReader through
 * AdifRecordMapper into an ImportedRow, then as UTF-8 bytes into a Chunk, from which insert()
 * binds its values. start() must come first, then step() until it returns false, or cancel(); both
 * ways end in finish(), which commits what is pending. Given a factory of lookups, start() moves
 * reading and mapping to the ReadAhead thread, while the inserts stay with the caller of step().
 * AdifImportJob runs the whole sequence, except for LoTW reports, which go to lotw::ReportSync.
 */
#include "log/AdifImport.h"

#include "log/AdifDuplicates.h"

#include "log/ContactUpdate.h"
#include "log/LogDatabase.h"
#include "log/LogHealth.h"
#include "log/ModeNames.h"
#include "refdata/CallsignDb.h"
#include "refdata/EntityRecord.h"
#include "refdata/TextFields.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <deque>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

namespace AdifImportColumns {
const std::array<const char *, Count> &names()
{
    // The order is a contract: a name's place is the index of its value in ImportedRow and, plus
    // one, the number of its parameter in the INSERT. Moving a name without its column constant
    // would put values in the wrong column.
    static const std::array<const char *, Count> n = {"QSO_DATE", "CALL",      "MODE",       "BAND",     "TIME_ON",
                                                      "TIME_OFF", "FREQ",      "RST_SENT",   "RST_RCVD", "QSL_SENT",
                                                      "QSL_RCVD", "GRIDSQUARE", "DXCC",      "COUNTRY",  "ITUZ",
                                                      "CQZ",      "CONT",      "STATE",      "export"};
    return n;
}
} // namespace AdifImportColumns

namespace {
using namespace AdifImportColumns;

// Frequencies are kept as text in megahertz because they go into the FREQ column exactly as
// written here.
struct StandardRow {
    const char *band;
    const char *jt65;
    const char *jt9;
};
// Band names are in lower case, the form map() gives to BAND before looking here; the comparison
// is case-sensitive.
constexpr StandardRow kStandard[] = {
    {"160m", "1.838", "1.840"},   {"80m", "3.576", "3.578"},     {"60m", "5.357", "5.359"},
    {"40m", "7.076", "7.078"},    {"30m", "10.138", "10.140"},   {"20m", "14.076", "14.078"},
    {"17m", "18.102", "18.104"},  {"15m", "21.076", "21.078"},   {"12m", "24.917", "24.919"},
    {"10m", "28.076", "28.078"},  {"6m", "50.276", "50.278"},    {"4m", "70.091", "70.093"},
    {"2m", "144.489", "144.489"},
};

// True for an empty value too, so callers that need at least one digit test for that themselves.
bool allDigits(QByteArrayView v)
{
    for (char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The first `count` characters of the value when they are digits; empty otherwise.
QString leadingDigits(const AdifRecord &record, const char *name, qsizetype count)
{
    const AdifField *f = record.find(name);
    // The size is tested before first(), which must not be asked for more than the value holds.
    // With a count of 4, "123456" gives "1234", while "123" and "12:34" give nothing.
    if (!f || f->value.size() < count || !allDigits(f->value.first(count)))
        return {};
    return QString::fromLatin1(f->value.first(count));
}

// The date of the record, "YYYYMMDD", when it is a day of the calendar; empty otherwise.
QString qsoDate(const AdifRecord &record)
{
    const QString date = leadingDigits(record, "QSO_DATE", 8);
    if (date.isEmpty())
        return {};
    const QStringView digits(date);
    const int year = digits.first(4).toInt();
    // QDate rejects days that do not exist: "20250230" passes the digit test but comes back empty,
    // as does any year before 1900.
    if (year < 1900 || !QDate(year, digits.sliced(4, 2).toInt(), digits.sliced(6, 2).toInt()).isValid())
        return {};
    return date;
}

// The log's FREQ column holds ten characters.
constexpr qsizetype kFreqWidth = 10;

// A decimal number of megahertz as the file writes it (so that an export gives it back); when it
// is longer than the log's column, its trailing zeros dropped and then rounded to what fits.
// Empty when the value is not such a number.
QString megahertz(QByteArrayView v)
{
    v = v.trimmed();
    const qsizetype dot = v.indexOf('.');
    const QByteArrayView whole = dot < 0 ? v : v.first(dot);
    QByteArrayView decimals = dot < 0 ? QByteArrayView() : v.sliced(dot + 1);
    // Only the first dot separates, so "14.07.6" leaves "07.6" as decimals and fails the digit
    // test. The limit of six whole digits leaves room for the dot and three decimals in a column
    // of ten.
    if (whole.isEmpty() || whole.size() > 6 || !allDigits(whole) || !allDigits(decimals))
        return {};
    // Short enough values are returned untouched, trailing zeros included: "14.0760" stays
    // "14.0760".
    if (v.size() <= kFreqWidth)
        return QString::fromLatin1(v);
    // Zeros go before any rounding, so "14.0760000000" becomes "14.076" without passing through a
    // double.
    while (!decimals.isEmpty() && decimals.back() == '0')
        decimals.chop(1);
    if (decimals.isEmpty())
        return QString::fromLatin1(whole);
    if (whole.size() + 1 + decimals.size() <= kFreqWidth)
        return QString::fromLatin1(whole) + QLatin1Char('.') + QString::fromLatin1(decimals);
    // The places are what the whole part and the dot leave of the ten: "14.07612345678" has 10 - 2
    // - 1 = 7 and becomes "14.0761235".
    const int places = int(kFreqWidth - whole.size() - 1);
    // Rounding can carry into one more whole digit: "999999.9999" becomes "1000000.000", eleven
    // characters, and left() brings it back to ten.
    return QString::number(QByteArray(v.data(), v.size()).toDouble(), 'f', qMax(0, places)).left(kFreqWidth);
}

// A value shown to the operator: cut short, control characters as "?".
QString shownValue(const QString &value)
{
    return AdifText::withoutControlCharacters(value.trimmed().left(20), QLatin1Char('?'));
}

// Changes A to Z alone, so "20M" becomes "20m" and letters outside ASCII stay as the file has
// them.
QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}
} // namespace

// Stands in for a record's missing or unusable FREQ. JT65 on "20m" gives "14.076" and JT9 gives
// "14.078"; another mode or an unlisted band gives an empty text, and FREQ then stays empty.
QString StandardFrequency(const QString &mode, const QString &band)
{
    const bool jt65 = mode == QLatin1String("JT65");
    if (!jt65 && mode != QLatin1String("JT9"))
        return {};
    for (const StandardRow &r : kStandard)
        if (band == QLatin1String(r.band))
            return QLatin1String(jt65 ? r.jt65 : r.jt9);
    return {};
}

// An absent field reads as an empty text, so callers need no separate test for a missing tag.
QString AdifRecordMapper::text(const AdifRecord &record, const char *name) const
{
    const AdifField *f = record.find(name);
    return f ? AdifText::decode(f->value, m_encoding) : QString();
}

AdifRecordName AdifRecordMapper::name(const AdifRecord &record) const
{
    const AdifField *date = record.find("QSO_DATE");
    // Takes the date as written, valid or not, since this name serves to find a faulty record in
    // the file. The qMin keeps first() within a value shorter than eight characters.
    const QByteArrayView written = date ? date->value.first(qMin<qsizetype>(8, date->value.size())) : QByteArrayView();
    return {record.number, shownValue(text(record, "CALL")), shownValue(QString::fromLatin1(written))};
}

// Fills `row` from one record, with gaps completed from the callsign lookups. For NoCall and
// ControlCharacter the row is left half filled and must not be used; both return before any state
// is queued in m_states.
AdifRecordMapper::Outcome AdifRecordMapper::map(const AdifRecord &record, ImportedRow &row)
{
    // The same row is reused from record to record, so a value left over would pass into the next
    // QSO.
    for (QString &v : row)
        v.clear();
    row[Call] = text(record, "CALL");
    if (row[Call].trimmed().isEmpty())
        return Outcome::NoCall;
    row[Gridsquare] = text(record, "GRIDSQUARE");
    row[RstSent] = text(record, "RST_SENT");
    row[RstRcvd] = text(record, "RST_RCVD");
    for (const int column : {Call, Gridsquare, RstSent, RstRcvd})
        if (AdifText::hasControlCharacter(row[column]))
            return Outcome::ControlCharacter;
    row[QsoDate] = qsoDate(record);

    // The entity comes from the callsign, not from the record. Its fields are read by position,
    // and the CQ zone (4) comes before the ITU zone (5), the reverse of the column order.
    const QStringList entity = SplitRecord(m_lookups.entity(row[Call]));
    if (!entity.isEmpty()) {
        // In the interface's language, as the board names it; empty for a language it has no names in.
        if (const int name = EntityRecord::nameField(m_language); name >= 0)
            row[Country] = entity.value(name);
        row[Dxcc] = entity.value(2);
        row[Cqz] = entity.value(4);
        row[Ituz] = entity.value(5);
        row[Cont] = entity.value(6);
        row[State] = entity.value(7);
        // At this point the column still holds the DXCC of the callsign's entity; the record's own
        // DXCC is applied further down and does not decide this branch.
        if (row[Dxcc] == QLatin1String("291") || row[Dxcc] == QLatin1String("110")) {
            // The record's own STATE, when it is a US state, is the operator's data: the row
            // keeps it and the callsign database learns it.
            const QString given = CallsignFacts::usStateCode(text(record, "STATE"));
            // Queued with the callsign in its trimmed, upper-case form, while the row keeps it as
            // the file wrote it. The queue is passed on with the row and learned only after the
            // row's batch is committed.
            if (!given.isEmpty())
                m_states.append({row[Call].trimmed().toUpper(), given});
            row[State] = given.isEmpty() ? m_lookups.dataState(row[Call]) : given;
            const QStringList parts = SplitStateValue(m_lookups.stateName(row[Dxcc], row[State]));
            // The state's zones replace those of the entity. When the state is unknown both are
            // emptied, rather than keeping zones that hold for the entity as a whole.
            row[Ituz] = parts.isEmpty() ? QString() : parts.value(2);
            row[Cqz] = parts.isEmpty() ? QString() : parts.value(3);
        }
    }

    // Mode and band must be settled before FREQ, because StandardFrequency() below looks the
    // frequency up by both.
    row[Mode] = LogModeFromAdif(text(record, "MODE"), text(record, "SUBMODE"));
    row[Band] = asciiLower(text(record, "BAND"));
    row[TimeOn] = leadingDigits(record, "TIME_ON", 4);
    row[TimeOff] = leadingDigits(record, "TIME_OFF", 4);
    // Absent, the flags say "not yet", as for a QSO logged by hand: the QSL filters list it.
    row[QslSent] = text(record, "QSL_SENT");
    row[QslRcvd] = text(record, "QSL_RCVD");
    for (const int column : {QslSent, QslRcvd})
        if (row[column].trimmed().isEmpty())
            row[column] = QStringLiteral("N");
    // A DXCC given in the file wins over the one found from the callsign; country, zones and
    // continent remain those of the lookup.
    if (const AdifField *dxcc = record.find("DXCC"); dxcc && !dxcc->value.isEmpty())
        row[Dxcc] = text(record, "DXCC");

    const AdifField *freq = record.find("FREQ");
    row[Freq] = freq ? megahertz(freq->value) : QString();
    if (row[Freq].isEmpty())
        row[Freq] = StandardFrequency(row[Mode], row[Band]);
    // The row goes in flagged as exported, so a QSO that came from a file does not wait for the
    // next export.
    row[Export] = QStringLiteral("Y");
    // A row without a usable date is still imported, with an empty QSO_DATE; the outcome only
    // makes the summary mention it.
    return row[QsoDate].isEmpty() ? Outcome::RowWithoutDate : Outcome::Row;
}

AdifImport::AdifImport(const QString &logPath, ContactLookups &lookups, const QString &languageCode)
    : m_logPath(logPath), m_mapper(lookups, languageCode)
{
}

AdifImport::~AdifImport()
{
    // Destroying an unfinished import counts as a cancel: rows already inserted in the open batch
    // are committed, not rolled back.
    if (!m_finished)
        cancel();
    // The duplicate check and the prepared statement use the connection's SQLite handle, so they
    // must go before the connection does.
    m_duplicates.reset();
    m_insert.reset();
    m_connection.reset();
}

void AdifImport::Chunk::clear()
{
    items.clear();
    values.clear();
    bytes.clear();
}

// Appends the row's values as one run of bytes and adds an item pointing at the first of them. The
// returned reference holds only until another item is added to the chunk.
AdifImport::Worked &AdifImport::Chunk::addRow(const ImportedRow &row)
{
    Worked &item = items.emplace_back();
    item.kind = Worked::Kind::Row;
    item.firstValue = values.size();
    // Stateless, so that an incomplete character at the end of one value cannot carry over into
    // the next.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    for (const QString &v : row) {
        // Every value is a text, an empty one included (never NULL), as the program's other writes.
        Value &value = values.emplace_back();
        // An offset is stored rather than a pointer because the buffer may move when it grows for
        // the next value.
        value.offset = bytes.size();
        // requiredSpace() is an upper bound: the buffer is enlarged to it, the text encoded, and
        // the buffer then cut back to the bytes really used, so that values lie end to end.
        bytes.resize(bytes.size() + utf8.requiredSpace(v.size()));
        char *end = utf8.appendToBuffer(bytes.data() + value.offset, v);
        value.size = end - (bytes.data() + value.offset);
        bytes.resize(value.offset + value.size);
    }
    return item;
}

namespace {
// Reads the next record of `reader` and works it out into `chunk` (a Row, a record skipped, the
// end or an error).
void workNext(AdifReader &reader, AdifRecordMapper &mapper, ImportedRow &row, AdifImport::Chunk &chunk)
{
    using Kind = AdifImport::Worked::Kind;
    AdifRecord record;
    const AdifReader::Status status = reader.next(record);
    if (status == AdifReader::Status::End) {
        AdifImport::Worked &item = chunk.items.emplace_back();
        item.kind = Kind::End;
        // The flag travels with the End item because the reader may belong to the ReadAhead
        // thread, where the importing side cannot ask it.
        item.unterminated = reader.unterminatedRecord();
        return;
    }
    using Outcome = AdifRecordMapper::Outcome;
    // A mapping failure becomes an Error item instead of an exception, so it reaches step() in
    // file order, after the records that precede it, whichever thread did the mapping.
    try {
        const Outcome outcome = mapper.map(record, row);
        AdifImport::Worked *item = nullptr;
        if (outcome == Outcome::Row || outcome == Outcome::RowWithoutDate) {
            item = &chunk.addRow(row);
            item->states = mapper.takeStates();
        } else {
            item = &chunk.items.emplace_back();
            item->kind = outcome == Outcome::NoCall ? Kind::NoCall : Kind::ControlCharacter;
        }
        using Worked = AdifImport::Worked;
        // The problems are bits and can combine: one record may lack a date and also have a bad
        // tag, and is then counted under both.
        item->problems = quint8((outcome == Outcome::RowWithoutDate ? Worked::NoDate : 0) |
                                (record.cutValues > 0 ? Worked::CutValue : 0) |
                                (record.badTags > 0 ? Worked::BadTag : 0));
        // The name is decoded only for records that the summary may have to mention; for the
        // others it stays empty.
        if (item->problems != 0 || item->kind != Kind::Row)
            item->name = mapper.name(record);
    } catch (const KelvoranError &e) {
        AdifImport::Worked &item = chunk.items.emplace_back();
        item.kind = Kind::Error;
        item.error = e.message();
    }
}
} // namespace

void AdifImport::work(Chunk &chunk)
{
    // Without the thread a chunk holds a single item, replaced at each call, which is why next()
    // can take the front one.
    chunk.clear();
    ImportedRow row;
    workNext(*m_reader, m_mapper, row, chunk);
}

// The reading and working out of the records on a thread of its own, a chunk of records ahead of
// the inserts (a few chunks at most, so memory stays small whatever the file). Inserted chunks
// come back to be filled again.
class AdifImport::ReadAhead {
public:
    ReadAhead(std::unique_ptr<AdifReader> reader, std::function<std::unique_ptr<ContactLookups>()> makeLookups,
              const QString &language, AdifText::Encoding encoding)
        : m_thread([this, reader = std::move(reader), makeLookups = std::move(makeLookups), language,
                    encoding]() mutable { produce(*reader, makeLookups, language, encoding); })
    {
    }

    ~ReadAhead()
    {
        {
            // The flag is set under the mutex so that push() cannot miss it between testing its
            // condition and going to sleep. The thread looks at it only in push(), so the join may
            // wait until the chunk in hand is filled.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next record in file order, valid until the next take; End or Error repeats once
    // reached.
    const Worked &take(const Chunk *&chunk)
    {
        if (m_next >= m_current.items.size()) {
            std::unique_lock lock(m_mutex);
            // Before the first chunk arrives m_current has no storage worth recycling. Afterwards
            // the used chunk goes back to the producer, and references into it end here.
            if (m_current.items.capacity() > 0)
                m_free.push_back(std::move(m_current));
            // This wait needs no stop condition: the producer's last chunk ends in End or Error,
            // and as those do not advance m_next, nothing is awaited after them.
            m_changed.wait(lock, [this] { return !m_chunks.empty(); });
            m_current = std::move(m_chunks.front());
            m_chunks.pop_front();
            lock.unlock();
            m_changed.notify_all();
            m_next = 0;
        }
        chunk = &m_current;
        const Worked &worked = m_current.items[m_next];
        if (worked.kind != Worked::Kind::End && worked.kind != Worked::Kind::Error)
            ++m_next;
        return worked;
    }

private:
    // These bound the memory: 8 chunks queued, one being filled and one being inserted make at
    // most 10 x 256 = 2560 records worked out at a time.
    static constexpr size_t kChunk = 256;
    static constexpr size_t kChunksAhead = 8;

    void produce(AdifReader &reader, const std::function<std::unique_ptr<ContactLookups>()> &makeLookups,
                 const QString &language, AdifText::Encoding encoding)
    {
        Chunk chunk;
        try {
            // Made and destroyed on this thread, with its connections.
            const std::unique_ptr<ContactLookups> lookups = makeLookups();
            AdifRecordMapper mapper(*lookups, language);
            mapper.setEncoding(encoding);
            ImportedRow row;
            for (;;) {
                workNext(reader, mapper, row, chunk);
                const Worked::Kind kind = chunk.items.back().kind;
                const bool last = kind == Worked::Kind::End || kind == Worked::Kind::Error;
                if (last || chunk.items.size() >= kChunk) {
                    // The last chunk is handed over even when it is not full; otherwise End or
                    // Error would never reach take().
                    if (!push(chunk) || last)
                        return;
                }
            }
        } catch (const KelvoranError &e) {
            // Reached when the lookups cannot be made, for example. The failure has to be pushed
            // as an item, since an exception cannot leave the thread and take() would wait without
            // end.
            chunk.clear();
            Worked &failed = chunk.items.emplace_back();
            failed.kind = Worked::Kind::Error;
            failed.error = e.message();
            push(chunk);
        }
    }

    // Hands `chunk` over and gives an empty one back. False once the import stopped taking.
    bool push(Chunk &chunk)
    {
        std::unique_lock lock(m_mutex);
        // Holds the producer back while eight chunks are waiting, so a slow log slows the reading
        // instead of filling memory.
        m_changed.wait(lock, [this] { return m_stop || m_chunks.size() < kChunksAhead; });
        if (m_stop)
            return false;
        m_chunks.push_back(std::move(chunk));
        // The moved-from chunk is given a defined state again, then replaced by a used one if
        // there is one, which saves allocating its storage anew.
        chunk = Chunk();
        if (!m_free.empty()) {
            chunk = std::move(m_free.back());
            m_free.pop_back();
        }
        lock.unlock();
        m_changed.notify_all();
        // A recycled chunk still holds the records already inserted; without this they would be
        // imported a second time.
        chunk.clear();
        return true;
    }

    // Guards m_chunks, m_free and m_stop. m_current and m_next belong to the thread calling take()
    // and are not shared. One condition variable serves both directions, hence notify_all.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_chunks;
    std::vector<Chunk> m_free;
    bool m_stop = false;
    Chunk m_current;
    size_t m_next = 0;
    std::thread m_thread; // last: started once everything above is made
};

namespace {
// The file's descriptor, closed when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

OperatorError cannotRead(const QString &path, int error)
{
    return operatorError(QStringLiteral("FileRead"), QStringLiteral("Cannot read \"%1\": %2"),
                         {path, QString::fromLocal8Bit(std::strerror(error))});
}

OperatorError notAFile(const QString &path)
{
    return operatorError(QStringLiteral("AdifNotAFile"),
                         QStringLiteral("\"%1\" is not a file but a device, a pipe or a folder: it is not read."), {path});
}

OperatorError tooLarge(const QString &path)
{
    return operatorError(QStringLiteral("AdifTooLarge"), QStringLiteral("\"%1\" is larger than 1 GB: it is not read."),
                         {path});
}
} // namespace

// Reads the whole file or nothing: an empty optional means that `stopped` answered true, and every
// failure is thrown as an OperatorError. `stopped` may be left empty, and the reading then runs to
// its end.
std::optional<QByteArray> ReadChosenFile(const QString &path, qint64 largest, const std::function<bool()> &stopped)
{
    // A block at a time, so that a cancel is seen between two of them.
    constexpr qint64 kBlock = qint64(1) << 20;
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // A device would be read without end and a pipe would wait for a writer: neither is opened.
    if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw notAFile(path);
    Descriptor file;
    // Without blocking: what took the name's place meanwhile is not waited for either.
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        throw cannotRead(path, errno);
    // The checks are repeated on the open descriptor because the name may point to something else
    // since stat(); the descriptor stays with what was opened.
    if (::fstat(file.fd, &status) != 0)
        throw cannotRead(path, errno);
    if (!S_ISREG(status.st_mode))
        throw notAFile(path);
    if (status.st_size > largest)
        throw tooLarge(path);
    QByteArray data;
    data.reserve(qsizetype(status.st_size) + 1);
    for (;;) {
        if (stopped && stopped())
            return std::nullopt;
        const qsizetype had = data.size();
        // A file that grows while it is read is read up to one byte over the largest size.
        const qsizetype want = qsizetype(qMin<qint64>(kBlock, largest + 1 - had));
        data.resize(had + want);
        const ssize_t got = ::read(file.fd, data.data() + had, size_t(want));
        if (got < 0) {
            // errno is saved first because the resize that follows could change it.
            const int error = errno;
            data.resize(had);
            if (error == EINTR)
                continue;
            throw cannotRead(path, error);
        }
        data.resize(had + qsizetype(got));
        if (got == 0)
            return data;
        if (data.size() > largest)
            throw tooLarge(path);
    }
}

void AdifImport::start(const QString &filePath, MakeLookups readAheadLookups, const std::function<bool()> &stopped)
{
    // The file is read whole; beyond this it would not fit in memory on every machine.
    constexpr qint64 kLargest = qint64(1) << 30;
    m_summary = Summary();
    m_summary.fileName = filePath;
    m_summary.duplicatesImported = m_importDuplicates;
    m_processed = 0;
    m_finished = false;
    LogHealth::requireWritable(m_logPath); // a damaged log is never written
    std::optional<QByteArray> read = ReadChosenFile(filePath, kLargest, stopped);
    // Stopped during the reading: no connection or transaction exists yet, so the import is marked
    // finished without going through finish().
    if (!read) {
        m_summary.cancelled = true;
        m_finished = true;
        return;
    }
    QByteArray data = std::move(*read);
    m_summary.encoding = AdifText::encodingOf(data);
    m_mapper.setEncoding(m_summary.encoding);
    // The thread starts before the records are counted, so the first chunks are prepared while
    // countRecords() goes through the data. Exactly one of m_readAhead and m_reader is set, and
    // next() chooses its source by that.
    if (readAheadLookups)
        m_readAhead = std::make_unique<ReadAhead>(std::make_unique<AdifReader>(data), std::move(readAheadLookups),
                                                  m_mapper.language(), m_summary.encoding);
    m_summary.records = AdifReader::countRecords(data);
    if (!m_readAhead)
        m_reader = std::make_unique<AdifReader>(std::move(data));
}

const AdifImport::Worked &AdifImport::next(const Chunk *&chunk)
{
    if (m_readAhead)
        return m_readAhead->take(chunk);
    work(m_chunk);
    chunk = &m_chunk;
    return m_chunk.items.front();
}

// The insert, prepared once and stepped through the engine's own calls: the values are bound
// as the UTF-8 bytes the reading prepared.
struct AdifImport::Statement {
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
    // The database handle belongs to the connection and is not closed here. Finalizing a null
    // statement does nothing, which covers a failed prepare.
    ~Statement() { sqlite3_finalize(insert); }
};

void AdifImport::openDatabase()
{
    // Called at every step but works only once. m_insert is set last, so it being there means that
    // the connection and the duplicate check are ready too.
    if (m_insert)
        return;
    m_connection = std::make_unique<LogConnection>(QStringLiteral("adif-import"), m_logPath);
    m_connection->open();
    auto statement = std::make_unique<Statement>();
    statement->db = nativeLogHandle(m_connection->database());
    // The log's indexes are updated at every insert: a page cache of 32 MB keeps them in memory.
    sqlite3_exec(statement->db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    QByteArray columns, marks;
    for (const char *c : names()) {
        columns += (columns.isEmpty() ? "" : ",") + QByteArray(c);
        marks += marks.isEmpty() ? "?" : ",?";
    }
    // Gives "INSERT INTO adif (QSO_DATE,CALL,...) VALUES (?,?,...)" with one mark for each name.
    // Only the fixed column names are put into the text; the values of the file are bound.
    const QByteArray sql = "INSERT INTO adif (" + columns + ") VALUES (" + marks + ")";
    if (sqlite3_prepare_v3(statement->db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement->insert, nullptr) != SQLITE_OK)
        throw KelvoranError(QString::fromUtf8(sqlite3_errmsg(statement->db)));
    m_duplicates = std::make_unique<AdifDuplicateCheck>(statement->db);
    m_insert = std::move(statement);
}

// A QSO is recognised by callsign, band, mode, date and start time, compared as the bytes that
// would be stored, hence after map() has converted them.
bool AdifImport::alreadyInLog(const Chunk &chunk, const Worked &row)
{
    const Chunk::Value *values = chunk.values.data() + row.firstValue;
    const auto value = [&](int column) {
        return QByteArrayView(chunk.bytes.data() + values[column].offset, values[column].size);
    };
    return m_duplicates->inLog(value(Call), value(Band), value(Mode), value(QsoDate), value(TimeOn));
}

bool AdifImport::insert(const Chunk &chunk, const Worked &row)
{
    sqlite3_stmt *insert = m_insert->insert;
    const Chunk::Value *values = chunk.values.data() + row.firstValue;
    const char *bytes = chunk.bytes.data();
    for (int c = 0; c < Count; ++c) {
        const Chunk::Value &v = values[c];
        // SQLITE_STATIC makes SQLite use the chunk's bytes without copying them, so the chunk must
        // stay unchanged until the reset below. Parameters count from 1, columns from 0.
        sqlite3_bind_text(insert, c + 1, bytes + v.offset, int(v.size), SQLITE_STATIC);
    }
    const bool done = sqlite3_step(insert) == SQLITE_DONE;
    // The message is fetched before the reset, as a later call on the connection can replace it.
    if (!done)
        m_summary.error = QString::fromUtf8(sqlite3_errmsg(m_insert->db));
    sqlite3_reset(insert);
    return done;
}

void AdifImport::cancel()
{
    if (m_finished)
        return;
    // A cancel keeps what was imported: finish() commits the open batch, and the summary counts
    // those rows.
    m_summary.cancelled = true;
    finish();
}

bool AdifImport::beginBatch()
{
    // The transaction opens at the first row to insert, not at the start of a step, so a run of
    // skipped records or duplicates does not hold the log.
    if (m_inTransaction)
        return true;
    // Waits while a short write of the program takes its turn.
    m_longWrite = std::make_unique<LongLogWrite>();
    QSqlDatabase db = m_connection->database();
    if (!db.transaction()) {
        m_longWrite.reset();
        m_summary.error = sqlErrorText(db.lastError());
        return false;
    }
    m_inTransaction = true;
    m_transactionAge.start();
    return true;
}

bool AdifImport::commitBatch()
{
    if (!m_inTransaction)
        return true;
    // Cleared whether or not the commit succeeds, because a failed one is rolled back; the next
    // beginBatch() then starts afresh.
    m_inTransaction = false;
    QSqlDatabase db = m_connection->database();
    const bool committed = db.commit();
    // The error is read before the rollback, which could overwrite it.
    const QString error = committed ? QString() : sqlErrorText(db.lastError());
    if (!committed)
        db.rollback();
    m_longWrite.reset();
    if (committed) {
        // Rows enter the imported count only here, once they are committed; those of a failed
        // batch are dropped from the count.
        m_summary.imported += m_uncommitted;
        m_uncommitted = 0;
        // The states of the QSOs now in the log; a callsign database that cannot learn them
        // costs the import nothing.
        try {
            CallsignFacts::learnStates(std::exchange(m_states, {}), CallsignFacts::Source::Log);
        } catch (const KelvoranError &) {
        }
        return true;
    }
    // The QSOs these states came from were rolled back, so the callsign database must not learn
    // them.
    m_states.clear();
    m_uncommitted = 0;
    // An error already noted, such as that of a failed insert, is the earlier cause and is kept.
    if (m_summary.error.isEmpty())
        m_summary.error = error;
    return false;
}

void AdifImport::finish()
{
    // The result can be ignored: a failed commit has left its message in the summary.
    commitBatch();
    m_finished = true;
    m_duplicates.reset();
    m_insert.reset();
    // There is no connection when the import ends before its first step.
    if (m_connection)
        m_connection->close();
    if (m_reader && m_reader->unterminatedRecord())
        m_summary.unterminated = true;
}

void AdifImport::Records::add(const AdifRecordName &name)
{
    // Every record is counted, but only the first kNamed are kept by name, so the summary stays
    // small for a file full of faults.
    ++count;
    if (first.size() < kNamed)
        first.append(name);
}

void AdifImport::noteProblems(const Worked &worked)
{
    if (worked.problems & Worked::NoDate)
        m_summary.noDate.add(worked.name);
    if (worked.problems & Worked::CutValue)
        m_summary.cutValues.add(worked.name);
    if (worked.problems & Worked::BadTag)
        m_summary.badTags.add(worked.name);
}

// Handles up to `maxRecords` records and returns true while more may follow. Once it has returned
// false the import is finished and further calls do nothing.
bool AdifImport::step(int maxRecords)
{
    if (m_finished || (!m_reader && !m_readAhead))
        return false;
    try {
        openDatabase();
    } catch (const KelvoranError &e) {
        m_summary.error = e.message();
        finish();
        return false;
    }
    bool done = false;
    for (int i = 0; i < maxRecords; ++i) {
        const Chunk *chunk = nullptr;
        const Worked &worked = next(chunk);
        if (worked.kind == Worked::Kind::End) {
            m_summary.unterminated = m_summary.unterminated || worked.unterminated;
            done = true;
            break;
        }
        if (worked.kind == Worked::Kind::Error) {
            m_summary.error = worked.error;
            done = true;
            break;
        }
        // Counts every record taken, skipped ones and duplicates included, so progress can be
        // compared with the number of records in the file.
        ++m_processed;
        if (worked.problems != 0)
            noteProblems(worked);
        if (worked.kind == Worked::Kind::NoCall || worked.kind == Worked::Kind::ControlCharacter) {
            ++(worked.kind == Worked::Kind::NoCall ? m_summary.skippedNoCall : m_summary.skippedControl);
            m_summary.skipped.add(worked.name);
            continue;
        }
        if (alreadyInLog(*chunk, worked)) {
            // Duplicates are counted whether they are imported or left out; the summary chooses
            // its wording by m_importDuplicates.
            ++m_summary.duplicates;
            if (!m_importDuplicates)
                continue;
        }
        if (!beginBatch() || !insert(*chunk, worked)) {
            done = true;
            break;
        }
        ++m_uncommitted;
        if (!worked.states.isEmpty())
            m_states += worked.states;
        // With an interval, a batch may span several steps. It is committed early when another
        // write of the program wants its turn, and commitBatch() is called here only if one of the
        // two conditions holds.
        if (m_commitIntervalMs > 0 &&
            (LongLogWrite::turnWanted() || m_transactionAge.elapsed() >= m_commitIntervalMs) && !commitBatch()) {
            done = true;
            break;
        }
    }
    // Records inserted before a failure stay: they are committed with the rest of the batch.
    // Without a commit interval no transaction outlives a step: between steps another window of
    // the program may write.
    if ((done || m_commitIntervalMs <= 0) && !commitBatch())
        done = true;
    if (done)
        finish();
    return !done;
}

AdifImportTexts AdifImportTexts::fromLanguageFile()
{
    // All texts are read into plain strings at once, so that building a summary later needs no
    // access to the language file.
    const Captions captions(QStringLiteral("ADIF"));
    AdifImportTexts t;
    t.file = captions.text(QStringLiteral("LFichier"));
    t.imported = captions.text(QStringLiteral("LImportes"));
    t.skipped = captions.text(QStringLiteral("LIgnores"));
    t.noCall = captions.text(QStringLiteral("LSansIndicatif"));
    t.control = captions.text(QStringLiteral("LControle"));
    t.skippedNames = captions.text(QStringLiteral("LIgnoresListe"));
    t.noDate = captions.text(QStringLiteral("LDateVide"));
    t.cutValues = captions.text(QStringLiteral("LLongueurs"));
    t.badTags = captions.text(QStringLiteral("LBalises"));
    t.record = captions.text(QStringLiteral("LEnregistrement"));
    t.more = captions.text(QStringLiteral("LEtAutres"));
    t.windows1252 = captions.text(QStringLiteral("LWindows1252"));
    t.unterminated = captions.text(QStringLiteral("LSansEOR"));
    t.cancelled = captions.text(QStringLiteral("LAnnule"));
    t.stopped = captions.text(QStringLiteral("LArrete"));
    t.empty = captions.text(QStringLiteral("LVide"));
    const Captions lotwCaptions(QStringLiteral("LoTW")); // the texts about duplicates live beside LoTW's
    t.duplicates = lotwCaptions.text(QStringLiteral("LDoublons"));
    t.duplicatesTaken = lotwCaptions.text(QStringLiteral("LDoublonsImportes"));
    return t;
}

namespace {
// "record 12 G4ABC 20260101, record 40 F5XYZ and 3 more": the first few records, then how many
// are not named, so that a file with thousands of bad records still gives a short message.
QString recordNames(const AdifImport::Records &records, const AdifImportTexts &texts)
{
    QStringList names;
    for (const AdifRecordName &r : records.first) {
        QStringList parts{QString(texts.record).arg(r.number)};
        if (!r.call.isEmpty())
            parts << r.call;
        if (!r.date.isEmpty())
            parts << r.date;
        names << parts.join(QLatin1Char(' '));
    }
    QString text = names.join(QStringLiteral(", "));
    // With 3 names kept out of 10 records, the text ends with the "and others" wording for 7.
    if (records.count > records.first.size())
        text += QLatin1Char(' ') + QString(texts.more).arg(records.count - records.first.size());
    return text;
}
} // namespace

QString AdifImport::summaryText(const Summary &s, int processed, const AdifImportTexts &texts)
{
    QStringList lines;
    lines << QString(texts.file).arg(QFileInfo(s.fileName).fileName());
    if (s.encoding == AdifText::Encoding::Windows1252)
        lines << texts.windows1252;
    lines << QString(texts.imported).arg(s.imported);
    if (s.duplicates > 0)
        lines << QString(s.duplicatesImported ? texts.duplicatesTaken : texts.duplicates).arg(s.duplicates);
    if (s.skipped.count > 0) {
        QStringList why;
        if (s.skippedNoCall)
            why << QString(texts.noCall).arg(s.skippedNoCall);
        if (s.skippedControl)
            why << QString(texts.control).arg(s.skippedControl);
        // The two-argument arg() replaces both markers in one pass. Chained calls would take a
        // "%1" or "%2" inside an inserted text for a marker; this matters below, where callsigns
        // from the file are inserted.
        lines << QString(texts.skipped).arg(QString::number(s.skipped.count), why.join(QStringLiteral(", ")));
        lines << QString(texts.skippedNames).arg(recordNames(s.skipped, texts));
    }
    const std::pair<const Records *, const QString *> listed[] = {
        {&s.noDate, &texts.noDate}, {&s.cutValues, &texts.cutValues}, {&s.badTags, &texts.badTags}};
    for (const auto &[records, text] : listed)
        if (records->count > 0)
            lines << QString(*text).arg(QString::number(records->count), recordNames(*records, texts));
    if (s.unterminated)
        lines << texts.unterminated;
    if (s.cancelled)
        lines << QString(texts.cancelled).arg(processed).arg(s.records);
    if (!s.error.isEmpty())
        lines << QString(texts.stopped).arg(s.error);
    if (s.records == 0 && s.error.isEmpty())
        lines << texts.empty;
    return lines.join(QLatin1Char('\n'));
}

AdifImportJob::AdifImportJob(const QString &logPath, const QString &filePath, const QString &languageCode)
    : m_logPath(logPath), m_filePath(filePath), m_language(languageCode)
{
}

bool AdifImportJob::runAsLotwSync()
{
    // False means that the file is not a LoTW report and is still to be imported. True means that
    // it has been dealt with, even if by a cancel or an error, and run() then stops.
    if (!lotw::fileIsLotwReport(m_filePath))
        return false;
    m_records = 0;
    try {
        constexpr qint64 kLargest = qint64(1) << 30;
        const std::optional<QByteArray> data = ReadChosenFile(m_filePath, kLargest, [this] { return m_cancel.load(); });
        if (!data) {
            m_summary.cancelled = true;
            return true;
        }
        lotw::ReportSync sync(m_logPath, lotw::SkipTexts::fromLanguageFile());
        m_lotw = sync.run(*data, [this] { return m_cancel.load(); });
    } catch (const KelvoranError &e) {
        m_readError = e.message();
    }
    return true;
}

void AdifImportJob::run()
{
    if (runAsLotwSync())
        return;
    // Everything that holds a connection is made and destroyed on this thread.
    ProgramContactLookups lookups(ProgramContactLookups::Tables::Own);
    AdifImport import(m_logPath, lookups, m_language);
    import.setCommitInterval(m_commitIntervalMs);
    import.setImportDuplicates(m_importDuplicates);
    // The factory makes a second set of lookups on the reading thread, because connections must
    // stay on the thread that opened them. The set made above serves the import's own mapper.
    try {
        import.start(
            m_filePath, [] { return std::make_unique<ProgramContactLookups>(ProgramContactLookups::Tables::Own); },
            [this] { return m_cancel.load(); });
    } catch (const KelvoranError &e) {
        m_readError = e.message();
        // Nothing was imported, but the summary still carries the file's name for the message
        // shown with the error.
        m_summary = import.summary();
        m_records = 0;
        return;
    }
    m_records = import.summary().records;
    // Small steps: a cancel is seen after at most this many records.
    constexpr int kStep = 64;
    while (!m_cancel && import.step(kStep))
        m_processed = import.processed();
    // Reached unfinished only when the loop ended on m_cancel. An import that completed in the
    // same moment is not reported as cancelled.
    if (!import.finished())
        import.cancel();
    // Read again because the loop does not update the count after the last step, the one that
    // returns false.
    m_processed = import.processed();
    m_summary = import.summary();
}
