/*
 * Reads a LoTW report, marks the log's matching rows as confirmed and words the outcome for the
 * operator. ReportSync::run() first judges the report as a whole, then sorts its records into
 * confirmations and skipped entries, and opens the log only when there are confirmations. Rows are
 * read, matched and updated in one transaction, so a stop or an error before the commit leaves
 * them as they were. A row is written only when it is the single candidate and not yet confirmed.
 * The SyncSummary filled on the way is what summaryText() turns into lines.
 */
#include "log/LotwSync.h"

#include "log/AdifReader.h"
#include "log/LogDatabase.h"
#include "log/LogHealth.h"
#include "log/LotwMatch.h"
#include "refdata/Locator.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <sqlite3.h>
#include <map>

namespace lotw {

namespace {
constexpr qsizetype kLongestValue = 64; // no field the matcher reads is longer in a real report

bool containsNoCase(QByteArrayView data, QByteArrayView what)
{
    return QByteArrayView(data).toByteArray().toLower().contains(what.toByteArray().toLower());
}

// Gives the offset of the end-of-header tag, or -1. Lower-casing a byte array keeps its length, so
// an offset found in the copy also fits data.
qsizetype headerEnd(QByteArrayView data)
{
    return QByteArray::fromRawData(data.data(), data.size()).toLower().indexOf("<eoh>");
}
} // namespace

bool isLotwReport(QByteArrayView data)
{
    const qsizetype eoh = headerEnd(data);
    if (eoh >= 0 && containsNoCase(data.first(eoh), "Logbook of the World"))
        return true;
    return containsNoCase(data, "<APP_LoTW_");
}

bool fileIsLotwReport(const QString &path)
{
    // Only a regular file is looked into: opening a pipe would wait for its writer.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 64 KiB are read, so a large file is not loaded whole; the marks of a report
    // have to lie within them.
    return isLotwReport(file.read(64 * 1024));
}

// The order of the tests matters: without a header end the data is a log-in page or something
// foreign, with one it must still carry LoTW's marks, and only then does a missing closing tag
// mean that the report was cut off.
Refusal checkReport(QByteArrayView data)
{
    if (headerEnd(data) < 0) {
        // The service answers a failed log-in with a page of its own.
        if (containsNoCase(data, "password") || containsNoCase(data, "<html"))
            return Refusal::LoginRefused;
        return Refusal::NotAReport;
    }
    if (!isLotwReport(data))
        return Refusal::NotAReport;
    if (!containsNoCase(data, "<APP_LoTW_EOF>"))
        return Refusal::CutOff;
    return Refusal::None;
}

// parse() signals an accepted record by an empty reason, so none of these texts may be empty.
SkipTexts SkipTexts::fromLanguageFile()
{
    const Captions captions(QStringLiteral("LoTW"));
    SkipTexts t;
    t.damaged = captions.text(QStringLiteral("LAbime"));
    t.incomplete = captions.text(QStringLiteral("LIncomplet"));
    t.badCall = captions.text(QStringLiteral("LIndicatifInvalide"));
    t.tooLong = captions.text(QStringLiteral("LTropLong"));
    t.notConfirmed = captions.text(QStringLiteral("LNonConfirme"));
    return t;
}

namespace {

struct Parsed {
    Confirmation match;
    ListedConfirmation listed;
    QString state, cqz, ituz, gridsquare, dxcc, country;
};

// Expects upper case, which parse() supplies. The test against 128 is needed because isDigit()
// also accepts the digits of other scripts.
bool isCallsign(const QString &call)
{
    if (call.size() < 3 || call.size() > 15)
        return false;
    for (QChar c : call)
        if (!(c.isDigit() && c.unicode() < 128) && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) &&
            c != QLatin1Char('/'))
            return false;
    return true;
}

bool digits(const QString &v, int most)
{
    if (v.isEmpty() || v.size() > most)
        return false;
    for (QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool stateShape(const QString &v)
{
    if (v.isEmpty() || v.size() > 5)
        return false;
    for (QChar c : v)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    return true;
}

// The record as a confirmation, or the reason it is skipped.
QString parse(const AdifRecord &record, AdifText::Encoding encoding, const SkipTexts &texts, Parsed &p)
{
    auto value = [&](const char *name) {
        const AdifField *f = record.find(name);
        return f ? AdifText::decode(f->value, encoding).trimmed() : QString();
    };
    // Filled before the first test, so a skipped record can still be listed with what it held. A
    // call cut at 20 characters is still longer than the 15 isCallsign() allows, so the cut does
    // not make an overlong call pass.
    p.listed.number = record.number;
    p.listed.call = value("CALL").left(20).toUpper();
    p.listed.date = value("QSO_DATE").left(8);
    p.listed.timeOn = value("TIME_ON").left(6);
    p.listed.band = value("BAND").left(10).toLower();
    const QString submode = value("SUBMODE");
    // SUBMODE is the more exact name: a record with MODE "MFSK" and SUBMODE "FT4" is matched as
    // FT4.
    p.listed.mode = (submode.isEmpty() ? value("MODE") : submode).left(12).toUpper();
    if (record.cutValues > 0 || record.badTags > 0)
        return texts.damaged;
    for (const AdifField &f : record.fields)
        if (f.value.size() > kLongestValue)
            return texts.tooLong;
    if (p.listed.call.isEmpty() || p.listed.date.isEmpty() || p.listed.timeOn.isEmpty() || p.listed.band.isEmpty() ||
        p.listed.mode.isEmpty())
        return texts.incomplete;
    if (!isCallsign(p.listed.call))
        return texts.badCall;
    if (value("QSL_RCVD").compare(QLatin1String("Y"), Qt::CaseInsensitive) != 0)
        return texts.notConfirmed;
    // A date or time that is present but impossible, such as 30 February or a time of five digits,
    // counts as incomplete too.
    if (minutesOf(p.listed.date, p.listed.timeOn) < 0)
        return texts.incomplete;
    p.match = {record.number, p.listed.call, p.listed.band, p.listed.mode, p.listed.date, p.listed.timeOn.left(4)};
    // What the row may take where it has nothing: only values of the shape its columns hold.
    p.state = value("STATE").toUpper();
    if (!stateShape(p.state))
        p.state.clear();
    p.cqz = value("CQZ");
    // digits() comes first so that toInt() sees a plain number. A zone outside 1 to 40 is dropped
    // but the record is still used, as these extra values play no part in the matching.
    if (!digits(p.cqz, 2) || p.cqz.toInt() < 1 || p.cqz.toInt() > 40)
        p.cqz.clear();
    p.ituz = value("ITUZ");
    if (!digits(p.ituz, 2) || p.ituz.toInt() < 1 || p.ituz.toInt() > 90)
        p.ituz.clear();
    p.gridsquare = CanonicalLocator(value("GRIDSQUARE").left(6));
    p.dxcc = value("DXCC");
    // Going through a number drops leading zeros, "006" becoming "6", so that codes can be
    // compared as text in isUsEntity() and in the sets of Confirmed.
    if (!digits(p.dxcc, 4))
        p.dxcc.clear();
    else
        p.dxcc = QString::number(p.dxcc.toInt());
    p.country = value("COUNTRY").left(40);
    return {};
}

bool isUsEntity(const QString &dxcc)
{
    return dxcc == QLatin1String("291") || dxcc == QLatin1String("6") || dxcc == QLatin1String("110");
}

QString square(const QString &grid) { return grid.left(4).toUpper(); }

bool emptyValue(const QString &v) { return v.trimmed().isEmpty(); }

// The values already confirmed, first those of the log, then those of each row this run confirms.
// States count only for the entities isUsEntity() accepts; squares are cut to four characters, so
// "JN18AB" and "jn18cd" are one.
struct Confirmed {
    QSet<QString> dxcc, states, squares;
    void add(const LogRow &r)
    {
        if (!emptyValue(r.dxcc))
            dxcc.insert(r.dxcc.trimmed());
        if (isUsEntity(r.dxcc.trimmed()) && !emptyValue(r.state))
            states.insert(r.state.trimmed().toUpper());
        if (r.gridsquare.trimmed().size() >= 4)
            squares.insert(square(r.gridsquare.trimmed()));
    }
};

// The transaction, rolled back unless committed; the program's short writes wait for its end.
class SyncTransaction {
public:
    explicit SyncTransaction(const QSqlDatabase &db) : m_db(db) {}
    // This body runs before the members are destroyed, so the rollback is over before m_turn goes.
    ~SyncTransaction()
    {
        if (m_open)
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    }
    // BEGIN IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would ask for it at the
    // first update, which could then fail after all rows had been read and matched.
    QString begin()
    {
        QSqlQuery q(m_db);
        m_open = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        return m_open ? QString() : sqlErrorText(q.lastError());
    }
    // The engine's text when the commit fails (the transaction is then rolled back).
    QString commit()
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("COMMIT")))
            return sqlErrorText(q.lastError());
        m_open = false;
        return {};
    }

private:
    LongLogWrite m_turn; // first: waits while a short write holds its turn
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace

// Refusals come back in s.refusal, and a KelvoranError raised while the log is in use ends in
// s.error instead of leaving this method. An empty stopped means that the run cannot be cancelled.
SyncSummary ReportSync::run(const QByteArray &report, const std::function<bool()> &stopped)
{
    SyncSummary s;
    s.refusal = checkReport(report);
    if (s.refusal != Refusal::None)
        return s;
    // Every record read and checked before the log is opened: a report refused whole never
    // touches it.
    const AdifText::Encoding encoding = AdifText::encodingOf(report);
    AdifReader reader(report);
    AdifRecord record;
    std::vector<Parsed> confirmations;
    while (reader.next(record) == AdifReader::Status::Record) {
        ++s.received;
        Parsed p;
        const QString reason = parse(record, encoding, m_texts, p);
        if (!reason.isEmpty()) {
            p.listed.reason = reason;
            s.skipped.append(p.listed);
        } else {
            confirmations.push_back(std::move(p));
        }
    }
    // checkReport() only looked for the closing tag somewhere in the data; a record left open at
    // the end still refuses the whole report.
    if (reader.unterminatedRecord()) {
        s.refusal = Refusal::CutOff;
        return s;
    }
    if (confirmations.empty())
        return s;

    try {
        LogHealth::requireWritable(m_logPath); // a damaged log is never written
        const QString owner =
            QStringLiteral("lotw-sync-%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
        LogConnection connection(owner, m_logPath);
        connection.open();
        QSqlDatabase db = connection.database();
        // The indexes rewritten by the updates stay in memory until the commit.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size=-32768"));
        {
            // The queries of this block are declared after the transaction and so destroyed before
            // it; its destructor then rolls back unless commit() succeeded.
            SyncTransaction transaction(db);
            if (const QString failed = transaction.begin(); !failed.isEmpty())
                throw KelvoranError(failed);
            // Read inside the transaction: what is matched is what is written.
            RowIndex index;
            Confirmed before;
            // Only the rows of the report's calls are kept; read through the engine's own calls,
            // the values of the others are never converted.
            QSet<QString> calls;
            for (const Parsed &p : confirmations)
                calls.insert(callKey(p.match.call));
            {
                sqlite3 *handle = nativeLogHandle(db);
                sqlite3_stmt *read = nullptr;
                const char *sql = "SELECT id, CALL, BAND, MODE, QSO_DATE, TIME_ON, QSL_RCVD, STATE, CQZ, ITUZ, "
                                  "GRIDSQUARE, DXCC FROM adif";
                if (sqlite3_prepare_v2(handle, sql, -1, &read, nullptr) != SQLITE_OK)
                    throw KelvoranError(QString::fromUtf8(sqlite3_errmsg(handle)));
                // A NULL column becomes an empty string, so emptyValue() treats it like a blank
                // one and it can be filled.
                const auto text = [read](int column) {
                    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, column)),
                                             sqlite3_column_bytes(read, column));
                };
                int status = SQLITE_ROW;
                while ((status = sqlite3_step(read)) == SQLITE_ROW) {
                    const QString call = text(1);
                    if (!calls.contains(callKey(call)))
                        continue;
                    LogRow row;
                    row.id = sqlite3_column_int64(read, 0);
                    row.call = call;
                    row.band = text(2);
                    row.mode = text(3);
                    row.date = text(4);
                    row.timeOn = text(5);
                    row.qslRcvd = text(6);
                    row.state = text(7);
                    row.cqz = text(8);
                    row.ituz = text(9);
                    row.gridsquare = text(10);
                    row.dxcc = text(11);
                    index.add(std::move(row));
                }
                // Finalised before the status is judged, so a failed read does not leave the
                // statement open. An early end has to throw: with rows missing, an ambiguous
                // confirmation could pass for a single match.
                sqlite3_finalize(read);
                if (status != SQLITE_DONE)
                    throw KelvoranError(QString::fromUtf8(sqlite3_errmsg(handle)));
            }
            // What the log had confirmed before: the new DXCC, states and squares are told apart.
            {
                QSqlQuery confirmed(db);
                confirmed.setForwardOnly(true);
                if (!confirmed.exec(QStringLiteral("SELECT DISTINCT DXCC, STATE, SUBSTR(GRIDSQUARE, 1, 4) FROM adif "
                                                   "WHERE QSL_RCVD IN ('Y', 'y')")))
                    throw KelvoranError(sqlErrorText(confirmed.lastError()));
                while (confirmed.next()) {
                    LogRow row;
                    row.dxcc = confirmed.value(0).toString();
                    row.state = confirmed.value(1).toString();
                    row.gridsquare = confirmed.value(2).toString();
                    before.add(row);
                }
            }
            // Only the columns a row takes are set: the indexes of the others are not rewritten.
            static const char *const kFilled[] = {"STATE", "CQZ", "ITUZ", "GRIDSQUARE", "DXCC"};
            // One prepared statement for each combination of filled columns, keyed by its bits in
            // the order of kFilled. For 9, bits 0 and 3, the text is "UPDATE adif SET
            // QSL_RCVD='Y', STATE=?, GRIDSQUARE=? WHERE id=?". References into a std::map stay
            // valid as it grows, so updateOf() may return one.
            std::map<int, QSqlQuery> updates;
            auto updateOf = [&](int filled) -> QSqlQuery & {
                auto it = updates.find(filled);
                if (it == updates.end()) {
                    QString sql = QStringLiteral("UPDATE adif SET QSL_RCVD='Y'");
                    for (int i = 0; i < 5; ++i)
                        if (filled & (1 << i))
                            sql += QStringLiteral(", %1=?").arg(QLatin1String(kFilled[i]));
                    it = updates.emplace(filled, QSqlQuery(db)).first;
                    if (!it->second.prepare(sql + QStringLiteral(" WHERE id=?")))
                        throw KelvoranError(sqlErrorText(it->second.lastError()));
                }
                return it->second;
            };
            for (const Parsed &p : confirmations) {
                // Asked before each confirmation. Returning destroys the uncommitted transaction,
                // which takes back the updates already made, so their count is reset.
                if (stopped && stopped()) {
                    s.cancelled = true;
                    s.confirmed = 0;
                    return s;
                }
                // No row is added after this point, so the pointers into the index stay valid, and
                // a change made through one is seen by later confirmations.
                const std::vector<LogRow *> rows = index.candidates(p.match);
                if (rows.empty()) {
                    s.unmatched.append(p.listed);
                    continue;
                }
                // No choice by nearest time is made: when two rows fit, neither is written, even
                // if one of them is already confirmed.
                if (rows.size() > 1) {
                    s.ambiguous.append(p.listed);
                    continue;
                }
                LogRow &row = *rows.front();
                if (row.qslRcvd.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0) {
                    ++s.alreadyConfirmed;
                    continue;
                }
                // The order must be that of kFilled, because bit i stands for both the column and
                // its value. Only blank values of the row are filled below; one the log already
                // holds is kept even if the report differs.
                const std::pair<QString *, const QString *> fills[] = {{&row.state, &p.state},
                                                                      {&row.cqz, &p.cqz},
                                                                      {&row.ituz, &p.ituz},
                                                                      {&row.gridsquare, &p.gridsquare},
                                                                      {&row.dxcc, &p.dxcc}};
                int filled = 0;
                for (int i = 0; i < 5; ++i)
                    if (emptyValue(*fills[i].first) && !fills[i].second->isEmpty()) {
                        *fills[i].first = *fills[i].second;
                        filled |= 1 << i;
                    }
                // Marked in memory as well, so a second confirmation of the same row in this
                // report counts as already confirmed and is not written again.
                row.qslRcvd = QStringLiteral("Y");
                QSqlQuery &update = updateOf(filled);
                // Values are bound in the rising bit order in which updateOf() wrote the question
                // marks, and place ends at the one for the id. With filled at 9, the state goes to
                // 0, the square to 1 and the id to 2.
                int place = 0;
                for (int i = 0; i < 5; ++i)
                    if (filled & (1 << i))
                        update.bindValue(place++, *fills[i].first);
                update.bindValue(place, row.id);
                if (!update.exec())
                    throw KelvoranError(sqlErrorText(update.lastError()));
                ++s.confirmed;
                // Judged on the row after filling, so a code the log already held counts before
                // the report's; the country only labels it.
                const QString dxcc = row.dxcc.trimmed();
                if (!dxcc.isEmpty() && !before.dxcc.contains(dxcc))
                    s.newDxcc << (p.country.isEmpty() ? dxcc : dxcc + QLatin1Char(' ') + p.country);
                const QString state = row.state.trimmed().toUpper();
                if (isUsEntity(dxcc) && !state.isEmpty() && !before.states.contains(state))
                    s.newStates << state;
                if (row.gridsquare.trimmed().size() >= 4 && !before.squares.contains(square(row.gridsquare.trimmed())))
                    s.newSquares << square(row.gridsquare.trimmed());
                // Comes after the three comparisons, since the row's own values would otherwise
                // look known already. Without it, a new square would be listed once for each of
                // its rows.
                before.add(row);
            }
            if (const QString failed = transaction.commit(); !failed.isEmpty())
                throw KelvoranError(failed);
        }
        connection.close();
    } catch (const KelvoranError &e) {
        // Leaving the block has already rolled back an uncommitted transaction, so the counts and
        // the new values are emptied. The unmatched, ambiguous and skipped lists stay, as they
        // describe the report.
        s.error = e.message();
        s.confirmed = 0;
        s.alreadyConfirmed = 0;
        s.newDxcc.clear();
        s.newStates.clear();
        s.newSquares.clear();
    }
    return s;
}

} // namespace lotw

namespace lotw {

// Refusal::None has no caption and gives an empty string.
QString refusalText(Refusal refusal)
{
    const Captions c(QStringLiteral("LoTW"));
    switch (refusal) {
    case Refusal::LoginRefused:
        return c.text(QStringLiteral("LRefusIdentifiants"));
    case Refusal::NotAReport:
        return c.text(QStringLiteral("LPasUnRapport"));
    case Refusal::CutOff:
        return c.text(QStringLiteral("LCoupe"));
    case Refusal::None:
        break;
    }
    return {};
}

// A refusal is the whole text, as no row was touched. Otherwise the number received comes first,
// then one outcome: cancelled, failed, or the two counts of confirmed rows. The lists below add a
// line only when they hold something.
QString summaryText(const SyncSummary &s)
{
    const Captions c(QStringLiteral("LoTW"));
    if (s.refusal != Refusal::None)
        return refusalText(s.refusal);
    QStringList lines;
    lines << c.text(QStringLiteral("LRecues")).arg(s.received);
    if (s.cancelled)
        lines << c.text(QStringLiteral("LAnnule"));
    else if (!s.error.isEmpty())
        lines << c.text(QStringLiteral("LErreurLog")).arg(s.error);
    else
        lines << c.text(QStringLiteral("LConfirmees")).arg(s.confirmed)
              << c.text(QStringLiteral("LDejaConfirmees")).arg(s.alreadyConfirmed);
    if (!s.unmatched.isEmpty())
        lines << c.text(QStringLiteral("LNonTrouvees")).arg(s.unmatched.size());
    if (!s.ambiguous.isEmpty())
        lines << c.text(QStringLiteral("LAmbigues")).arg(s.ambiguous.size());
    if (!s.skipped.isEmpty())
        lines << c.text(QStringLiteral("LIgnorees")).arg(s.skipped.size());
    // Pairs each list with its caption key, so the three lines are built alike; the entries are
    // joined first and fill the caption as one argument.
    const std::pair<const QStringList *, const char *> news[] = {
        {&s.newDxcc, "LNouveauxDxcc"}, {&s.newStates, "LNouveauxEtats"}, {&s.newSquares, "LNouveauxCarres"}};
    for (const auto &[list, key] : news)
        if (!list->isEmpty())
            lines << c.text(QLatin1String(key)).arg(list->join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

} // namespace lotw
