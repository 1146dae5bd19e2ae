#include "log/AdifImport.h"

#include "log/ContactUpdate.h"
#include "log/LogDatabase.h"
#include "log/LogHealth.h"
#include "refdata/CallsignDb.h"
#include "refdata/TextFields.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace AdifImportColumns {
const std::array<const char *, Count> &names()
{
    static const std::array<const char *, Count> n = {"QSO_DATE", "CALL",      "MODE",       "BAND",     "TIME_ON",
                                                      "TIME_OFF", "FREQ",      "RST_SENT",   "RST_RCVD", "QSL_SENT",
                                                      "QSL_RCVD", "GRIDSQUARE", "DXCC",      "COUNTRY",  "ITUZ",
                                                      "CQZ",      "CONT",      "STATE",      "export"};
    return n;
}
} // namespace AdifImportColumns

namespace {
using namespace AdifImportColumns;

struct StandardRow {
    const char *band;
    const char *jt65;
    const char *jt9;
};
constexpr StandardRow kStandard[] = {
    {"160m", "1.838", "1.840"},   {"80m", "3.576", "3.578"},     {"60m", "5.357", "5.359"},
    {"40m", "7.076", "7.078"},    {"30m", "10.138", "10.140"},   {"20m", "14.076", "14.078"},
    {"17m", "18.102", "18.104"},  {"15m", "21.076", "21.078"},   {"12m", "24.917", "24.919"},
    {"10m", "28.076", "28.078"},  {"6m", "50.276", "50.278"},    {"4m", "70.091", "70.093"},
    {"2m", "144.489", "144.489"},
};

bool allDigits(QByteArrayView v)
{
    for (char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}

QString text(const AdifRecord &record, const char *name, bool *found = nullptr)
{
    const AdifField *f = record.find(name);
    if (found)
        *found = f != nullptr;
    return f ? QString::fromUtf8(f->value) : QString();
}

// The first `count` characters of the value when they are digits; empty otherwise.
QString leadingDigits(const AdifRecord &record, const char *name, qsizetype count)
{
    const AdifField *f = record.find(name);
    if (!f || f->value.size() < count || !allDigits(f->value.first(count)))
        return {};
    return QString::fromLatin1(f->value.first(count));
}

// A decimal number of megahertz, written as the log writes frequencies: three decimals, the
// digits beyond the kilohertz dropped. Empty when the value is not such a number.
QString megahertz(QByteArrayView v)
{
    const qsizetype dot = v.indexOf('.');
    const QByteArrayView whole = dot < 0 ? v : v.first(dot);
    const QByteArrayView decimals = dot < 0 ? QByteArrayView() : v.sliced(dot + 1);
    if (whole.isEmpty() || whole.size() > 6 || !allDigits(whole) || !allDigits(decimals))
        return {};
    QByteArray kilohertz = decimals.first(qMin<qsizetype>(3, decimals.size())).toByteArray();
    while (kilohertz.size() < 3)
        kilohertz.append('0');
    return QString::number(whole.toByteArray().toInt()) + QLatin1Char('.') + QString::fromLatin1(kilohertz);
}

QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}
} // namespace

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

AdifRecordMapper::Outcome AdifRecordMapper::map(const AdifRecord &record, ImportedRow &row)
{
    for (QString &v : row)
        v.clear();
    row[Call] = text(record, "CALL");
    if (row[Call].trimmed().isEmpty())
        return Outcome::NoCall;
    row[QsoDate] = leadingDigits(record, "QSO_DATE", 8);
    if (row[QsoDate].isEmpty())
        return Outcome::BadDate;

    const QStringList entity = SplitRecord(m_lookups.entity(row[Call]));
    if (!entity.isEmpty()) {
        if (m_language == QLatin1String("FR"))
            row[Country] = entity.value(0);
        else if (m_language == QLatin1String("EN"))
            row[Country] = entity.value(1);
        row[Dxcc] = entity.value(2);
        row[Cqz] = entity.value(4);
        row[Ituz] = entity.value(5);
        row[Cont] = entity.value(6);
        row[State] = entity.value(7);
        if (row[Dxcc] == QLatin1String("291") || row[Dxcc] == QLatin1String("110")) {
            // The record's own STATE, when it is a US state, is the operator's data: the row
            // keeps it and the callsign database learns it.
            const QString given = CallsignFacts::usStateCode(text(record, "STATE"));
            if (!given.isEmpty())
                m_states.append({row[Call].trimmed().toUpper(), given});
            row[State] = given.isEmpty() ? m_lookups.dataState(row[Call]) : given;
            const QStringList parts = SplitStateValue(m_lookups.stateName(row[Dxcc], row[State]));
            row[Ituz] = parts.isEmpty() ? QString() : parts.value(2);
            row[Cqz] = parts.isEmpty() ? QString() : parts.value(3);
        }
    }

    row[Mode] = text(record, "MODE");
    row[Band] = asciiLower(text(record, "BAND"));
    row[TimeOn] = leadingDigits(record, "TIME_ON", 4);
    row[TimeOff] = leadingDigits(record, "TIME_OFF", 4);
    row[RstSent] = text(record, "RST_SENT");
    row[RstRcvd] = text(record, "RST_RCVD");
    row[QslSent] = text(record, "QSL_SENT");
    row[QslRcvd] = text(record, "QSL_RCVD");
    row[Gridsquare] = text(record, "GRIDSQUARE");
    if (const AdifField *dxcc = record.find("DXCC"); dxcc && !dxcc->value.isEmpty())
        row[Dxcc] = QString::fromUtf8(dxcc->value);

    const AdifField *freq = record.find("FREQ");
    row[Freq] = freq ? megahertz(freq->value) : QString();
    if (row[Freq].isEmpty())
        row[Freq] = StandardFrequency(row[Mode], row[Band]);
    row[Export] = QStringLiteral("Y");
    return Outcome::Row;
}

AdifImport::AdifImport(const QString &logPath, ContactLookups &lookups, const QString &languageCode)
    : m_logPath(logPath), m_mapper(lookups, languageCode)
{
}

AdifImport::~AdifImport()
{
    if (!m_finished)
        cancel();
    m_insert.reset();
    m_connection.reset();
}

void AdifImport::start(const QString &filePath)
{
    // The file is read whole; beyond this it would not fit in memory on every machine.
    constexpr qint64 kLargest = qint64(1) << 30;
    m_summary = Summary();
    m_summary.fileName = filePath;
    m_processed = 0;
    m_finished = false;
    LogHealth::requireWritable(m_logPath); // a damaged log is never written
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw operatorError(QStringLiteral("FileRead"), QStringLiteral("Cannot read \"%1\": %2"), {filePath, file.errorString()});
    if (file.size() > kLargest)
        throw KelvoranError(QStringLiteral("\"%1\" is larger than 1 GB: it is not read.").arg(filePath));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw operatorError(QStringLiteral("FileRead"), QStringLiteral("Cannot read \"%1\": %2"), {filePath, file.errorString()});
    m_summary.records = AdifReader::countRecords(data);
    m_reader = std::make_unique<AdifReader>(std::move(data));
}

void AdifImport::openDatabase()
{
    if (m_insert)
        return;
    m_connection = std::make_unique<LogConnection>(QStringLiteral("adif-import"), m_logPath);
    m_connection->open();
    // The log's indexes are updated at every insert: a page cache of 32 MB keeps them in memory.
    QSqlQuery(m_connection->database()).exec(QStringLiteral("PRAGMA cache_size=-32768"));
    QStringList marks;
    QStringList columns;
    for (const char *c : names()) {
        columns << QLatin1String(c);
        marks << QStringLiteral("?");
    }
    m_insert = std::make_unique<QSqlQuery>(m_connection->database());
    if (!m_insert->prepare(
            QStringLiteral("INSERT INTO adif (%1) VALUES (%2)").arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))))) {
        const QString error = sqlErrorText(m_insert->lastError());
        m_insert.reset();
        throw KelvoranError(error);
    }
}

void AdifImport::cancel()
{
    if (m_finished)
        return;
    m_summary.cancelled = true;
    finish();
}

bool AdifImport::commitBatch()
{
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    QSqlDatabase db = m_connection->database();
    if (db.commit()) {
        m_summary.imported += m_uncommitted;
        m_uncommitted = 0;
        // The states of the QSOs now in the log; a callsign database that cannot learn them
        // costs the import nothing.
        try {
            CallsignFacts::learnStates(m_mapper.takeStates(), CallsignFacts::Source::Log);
        } catch (const KelvoranError &) {
        }
        return true;
    }
    m_mapper.takeStates();
    const QString error = sqlErrorText(db.lastError());
    db.rollback();
    m_uncommitted = 0;
    if (m_summary.error.isEmpty())
        m_summary.error = error;
    return false;
}

void AdifImport::finish()
{
    commitBatch();
    m_finished = true;
    m_insert.reset();
    if (m_connection)
        m_connection->close();
    if (m_reader && m_reader->unterminatedRecord())
        m_summary.unterminated = true;
}

bool AdifImport::step(int maxRecords)
{
    if (m_finished || !m_reader)
        return false;
    try {
        openDatabase();
    } catch (const KelvoranError &e) {
        m_summary.error = e.message();
        finish();
        return false;
    }
    QSqlDatabase db = m_connection->database();
    if (!m_inTransaction) {
        if (!db.transaction()) {
            m_summary.error = sqlErrorText(db.lastError());
            finish();
            return false;
        }
        m_inTransaction = true;
    }
    AdifRecord record;
    ImportedRow row;
    bool done = false;
    for (int i = 0; i < maxRecords; ++i) {
        const AdifReader::Status status = m_reader->next(record);
        if (status == AdifReader::Status::End) {
            done = true;
            break;
        }
        if (status == AdifReader::Status::Error) {
            m_summary.error = m_reader->errorText();
            done = true;
            break;
        }
        ++m_processed;
        AdifRecordMapper::Outcome outcome;
        try {
            outcome = m_mapper.map(record, row);
        } catch (const KelvoranError &e) {
            m_summary.error = e.message();
            done = true;
            break;
        }
        if (outcome == AdifRecordMapper::Outcome::NoCall) {
            ++m_summary.skippedNoCall;
            continue;
        }
        if (outcome == AdifRecordMapper::Outcome::BadDate) {
            ++m_summary.skippedBadDate;
            continue;
        }
        for (int c = 0; c < Count; ++c)
            m_insert->bindValue(c, row[c]);
        if (!m_insert->exec()) {
            m_summary.error = sqlErrorText(m_insert->lastError());
            done = true;
            break;
        }
        ++m_uncommitted;
    }
    // Records inserted before a failure stay: they are committed with the rest of the batch.
    // No transaction outlives a step: between steps another window of the program may write.
    if (!commitBatch())
        done = true;
    if (done)
        finish();
    return !done;
}

AdifImportTexts AdifImportTexts::fromLanguageFile()
{
    const Captions captions(QStringLiteral("ADIF"));
    AdifImportTexts t;
    t.file = captions.text(QStringLiteral("LFichier"));
    t.imported = captions.text(QStringLiteral("LImportes"));
    t.skipped = captions.text(QStringLiteral("LIgnores"));
    t.noCall = captions.text(QStringLiteral("LSansIndicatif"));
    t.badDate = captions.text(QStringLiteral("LSansDate"));
    t.unterminated = captions.text(QStringLiteral("LSansEOR"));
    t.cancelled = captions.text(QStringLiteral("LAnnule"));
    t.stopped = captions.text(QStringLiteral("LArrete"));
    t.empty = captions.text(QStringLiteral("LVide"));
    return t;
}

QString AdifImport::summaryText(const AdifImportTexts &texts) const
{
    const Summary &s = m_summary;
    QStringList lines;
    lines << QString(texts.file).arg(QFileInfo(s.fileName).fileName());
    lines << QString(texts.imported).arg(s.imported);
    const int skipped = s.skippedNoCall + s.skippedBadDate;
    if (skipped > 0) {
        QStringList why;
        if (s.skippedNoCall)
            why << QString(texts.noCall).arg(s.skippedNoCall);
        if (s.skippedBadDate)
            why << QString(texts.badDate).arg(s.skippedBadDate);
        lines << QString(texts.skipped).arg(QString::number(skipped), why.join(QStringLiteral(", ")));
    }
    if (s.unterminated)
        lines << texts.unterminated;
    if (s.cancelled)
        lines << QString(texts.cancelled).arg(m_processed).arg(s.records);
    if (!s.error.isEmpty())
        lines << QString(texts.stopped).arg(s.error);
    if (s.records == 0 && s.error.isEmpty())
        lines << texts.empty;
    return lines.join(QLatin1Char('\n'));
}
