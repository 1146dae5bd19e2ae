/*
 * Runs the LoTW code against a real SQLite log laid out afresh for each test. Rows go in through a
 * fixture connection, a report built in memory or an ADIF file goes through the sync or the import
 * job, and the result is read back from the summary and from the database. The code under test
 * opens the log by its path, on its own connection, so tests that compare the file byte for byte
 * must close the fixture's connection first. Data-driven tests take their cases from the function
 * of the same name ending in _data.
 */
#include "common/TestDataTree.h"
#include "log/AdifImport.h"
#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "log/LotwReports.h"
#include "log/LotwSync.h"
#include "log/LotwUploads.h"
#include "settings/Captions.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <QFile>
#include <QTest>
#include <memory>

// Confirmations from LoTW matched to the log, never inserted; the log untouched by any failure;
// the uploaded rows kept apart; an ADIF import that skips what the log already holds.
class TestLotw : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init and cleanup around each test and around each data row, so no row or
    // confirmation passes from one case to the next.
    void init();
    void cleanup();
    void matching_data();
    void matching();
    void confirmationFillsOnlyEmptyValues();
    void refusedReportsLeaveTheLogAsItWas_data();
    void refusedReportsLeaveTheLogAsItWas();
    void badRecordsAreSkippedWithTheirReason_data();
    void badRecordsAreSkippedWithTheirReason();
    void aLockedLogIsLeftAsItWas();
    void importingTheSameFileTwiceDoesNotDoubleTheLog();
    void duplicateTimeWindow_data();
    void duplicateTimeWindow();
    void aReportFileImportedConfirmsInsteadOfInserting();
    void uploadedRowsAreKeptApart();

private:
    lotw::SyncSummary sync(const QByteArray &report);
    // Leaves m_db null: a test that needs the fixture again must call reopen() before it touches
    // m_db.
    QByteArray settledLogBytes(); // closes the fixture's connection first
    void reopen();
    // Times are four digits, HHMM, as in "1234", while the confirmations in matching_data carry
    // HHMMSS. The new row starts unconfirmed unless qsl says otherwise.
    qint64 row(const QString &call, const QString &band, const QString &mode, const QString &date,
               const QString &time, const QString &qsl = QStringLiteral("N"));
    AdifImport::Summary import(const QString &path, bool duplicatesToo = false);

    // Declared before m_db, so that even without cleanup() the connection is destroyed before the
    // tree.
    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<FixtureDb> m_db;
};

void TestLotw::init()
{
    m_tree = std::make_unique<TestDataTree>();
    // When this check fails QtTest skips the test itself, so no test body runs with m_db still
    // null.
    QVERIFY(m_tree->layProgramTree({"'K1ABC','MA','Y','N'"}));
    m_db = std::make_unique<FixtureDb>(logDatabasePath());
}

void TestLotw::cleanup()
{
    // Reverse order of init(): the connection to the log is closed before the tree it was opened
    // in goes away.
    m_db.reset();
    m_tree.reset();
}

lotw::SyncSummary TestLotw::sync(const QByteArray &report)
{
    // A new ReportSync for each report: nothing is remembered between two calls but what the log
    // itself holds. The second run in confirmationFillsOnlyEmptyValues relies on this.
    return lotw::ReportSync(logDatabasePath(), lotw::SkipTexts::fromLanguageFile()).run(report);
}

QByteArray TestLotw::settledLogBytes()
{
    m_db.reset();
    {
        // The program's first connection switches the file to WAL: done before the bytes are taken.
        LogConnection connection(QStringLiteral("settle"), logDatabasePath());
        // Opening and closing is enough to bring the file to the state a later sync would give it.
        // Without this, the switch of journal mode alone would change bytes, and a comparison
        // would fail although no row had changed.
        connection.open();
        connection.close();
    }
    QFile f(logDatabasePath());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void TestLotw::reopen() { m_db = std::make_unique<FixtureDb>(logDatabasePath()); }

qint64 TestLotw::row(const QString &call, const QString &band, const QString &mode, const QString &date,
                     const QString &time, const QString &qsl)
{
    // The empty values matter: STATE, CQZ, ITUZ, GRIDSQUARE and DXCC are left for a confirmation
    // to fill.
    return m_db->insert({{"CALL", call}, {"BAND", band}, {"MODE", mode}, {"QSO_DATE", date}, {"TIME_ON", time},
                         {"QSL_RCVD", qsl}, {"RST_SENT", "-10"}, {"STATE", ""}, {"CQZ", ""}, {"ITUZ", ""},
                         {"GRIDSQUARE", ""}, {"DXCC", ""}});
}

void TestLotw::matching_data()
{
    QTest::addColumn<LotwRecord>("confirmation");
    QTest::addColumn<QString>("outcome"); // the row confirmed, "unmatched", "ambiguous" or "already"

    // Without a submode the field stays empty, which is what the case of MFSK alone needs. Fields
    // not set here keep the defaults of LotwRecord.
    auto conf = [](QString call, QString band, QString mode, QString date, QString time, QString submode = {}) {
        LotwRecord r;
        r.call = call;
        r.band = band;
        r.mode = mode;
        r.date = date;
        r.time = time;
        r.submode = submode;
        return r;
    };
    // The log: K1ABC 20m FT8 2026-12-01 12:34; G4XYZ 40m FT4 23:50; W1AW 20m FT8 at 10:00 and
    // 10:20; DL1AA 20m FT8 confirmed already.
    QTest::newRow("same time") << conf("K1ABC", "20M", "FT8", "20261201", "123400") << "K1ABC";
    // The window is 30 minutes either way, the limit included: 12:34 to 13:04 matches, 13:05 does
    // not. The two earlier cases check the same limit at 12:04 and 12:03.
    QTest::newRow("30 min later") << conf("K1ABC", "20M", "FT8", "20261201", "130400") << "K1ABC";
    QTest::newRow("31 min later") << conf("K1ABC", "20M", "FT8", "20261201", "130500") << "unmatched";
    QTest::newRow("30 min earlier") << conf("K1ABC", "20M", "FT8", "20261201", "120400") << "K1ABC";
    QTest::newRow("31 min earlier") << conf("K1ABC", "20M", "FT8", "20261201", "120300") << "unmatched";
    // 13:04:59 is 30 min 59 s after 12:34, yet it matches: the time is cut to 13:04 before it is
    // compared.
    QTest::newRow("seconds ignored") << conf("K1ABC", "20M", "FT8", "20261201", "130459") << "K1ABC";
    QTest::newRow("next day") << conf("K1ABC", "20M", "FT8", "20261202", "123400") << "unmatched";
    // The row is at 23:50 on the 1st and the confirmation at 00:15 on the 2nd, 25 minutes apart.
    // Comparing the dates as text would miss it. The mode comes as MFSK with submode FT4, where
    // the log holds plain FT4.
    QTest::newRow("across midnight") << conf("G4XYZ", "40M", "MFSK", "20261202", "001500", "FT4") << "G4XYZ";
    QTest::newRow("other band") << conf("K1ABC", "40M", "FT8", "20261201", "123400") << "unmatched";
    QTest::newRow("other mode") << conf("K1ABC", "20M", "JT65", "20261201", "123400") << "unmatched";
    QTest::newRow("other call") << conf("K1ABD", "20M", "FT8", "20261201", "123400") << "unmatched";
    // A report may name a mode group in place of the mode: DATA covers the FT8 row, PHONE in the
    // next case does not.
    QTest::newRow("mode group DATA") << conf("K1ABC", "20M", "DATA", "20261201", "123400") << "K1ABC";
    QTest::newRow("mode group PHONE") << conf("K1ABC", "20M", "PHONE", "20261201", "123400") << "unmatched";
    // MFSK alone still matches the FT4 row, as the submode is missing rather than different.
    QTest::newRow("MFSK without submode") << conf("G4XYZ", "40M", "MFSK", "20261201", "235000") << "G4XYZ";
    QTest::newRow("FT4 is not FT8") << conf("G4XYZ", "40M", "FT8", "20261201", "235000") << "unmatched";
    QTest::newRow("lower case call") << conf("k1abc", "20m", "ft8", "20261201", "123400") << "K1ABC";
    // A /P suffix is dropped to find the row, but a prefix such as VE/ is kept as part of the
    // call, so the next case finds nothing.
    QTest::newRow("portable as LoTW writes it") << conf("K1ABC/P", "20M", "FT8", "20261201", "123400") << "K1ABC";
    QTest::newRow("another prefix is another call") << conf("VE/K1ABC", "20M", "FT8", "20261201", "123400")
                                                    << "unmatched";
    // 10:10 is 10 minutes from both W1AW rows, so neither is confirmed, not even one picked at
    // random.
    QTest::newRow("two rows in the window") << conf("W1AW", "20M", "FT8", "20261201", "101000") << "ambiguous";
    // 09:45 is 15 minutes from the 10:00 row but 35 from the 10:20 one, which leaves a single
    // candidate.
    QTest::newRow("one of two rows in the window") << conf("W1AW", "20M", "FT8", "20261201", "094500") << "W1AW";
    QTest::newRow("already confirmed") << conf("DL1AA", "20M", "FT8", "20261201", "080000") << "already";
}

void TestLotw::matching()
{
    QFETCH(LotwRecord, confirmation);
    QFETCH(QString, outcome);
    // Keyed by call so that the outcome column can name the row expected to change. W1AW stands
    // for its 10:00 row; the id of the 10:20 row is not kept, since no case expects it to be
    // confirmed.
    QMap<QString, qint64> ids;
    ids["K1ABC"] = row("K1ABC", "20m", "FT8", "20261201", "1234");
    ids["G4XYZ"] = row("G4XYZ", "40m", "FT4", "20261201", "2350");
    ids["W1AW"] = row("W1AW", "20m", "FT8", "20261201", "1000");
    row("W1AW", "20m", "FT8", "20261201", "1020");
    ids["DL1AA"] = row("DL1AA", "20m", "FT8", "20261201", "0800", "Y");
    // Already 1 because of DL1AA, so the checks below compare with this count and not with zero.
    const int confirmedBefore = m_db->count("QSL_RCVD='Y'");
    const int rowsBefore = m_db->count();

    const lotw::SyncSummary s = sync(lotwReport({confirmation}));
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.refusal, lotw::Refusal::None);
    QCOMPARE(s.received, 1);
    QCOMPARE(m_db->count(), rowsBefore); // nothing inserted, ever
    QVERIFY(s.skipped.isEmpty());
    // These three words are outcomes; another value is a key of ids. Each confirmation must land
    // in exactly one of the three counters, so the other two are checked to be zero.
    if (outcome == "unmatched" || outcome == "ambiguous" || outcome == "already") {
        QCOMPARE(s.confirmed, 0);
        QCOMPARE(m_db->count("QSL_RCVD='Y'"), confirmedBefore);
        QCOMPARE(s.unmatched.size(), outcome == "unmatched" ? 1 : 0);
        QCOMPARE(s.ambiguous.size(), outcome == "ambiguous" ? 1 : 0);
        QCOMPARE(s.alreadyConfirmed, outcome == "already" ? 1 : 0);
        if (outcome == "unmatched")
            QCOMPARE(s.unmatched.first().call, confirmation.call.toUpper());
    } else {
        QCOMPARE(s.confirmed, 1);
        QCOMPARE(m_db->count("QSL_RCVD='Y'"), confirmedBefore + 1);
        // The count alone would also pass if the wrong row had been confirmed.
        QCOMPARE(m_db->value(ids[outcome], "QSL_RCVD"), QString("Y"));
    }
}

void TestLotw::confirmationFillsOnlyEmptyValues()
{
    // Three kinds of columns side by side: empty ones the report can fill, CQZ with a value that
    // differs from the report's, and others such as FREQ or export that a confirmation has no
    // business changing.
    const qint64 id = m_db->insert({{"CALL", "K1ABC"}, {"BAND", "20m"}, {"MODE", "FT8"}, {"QSO_DATE", "20261201"},
                                    {"TIME_ON", "1234"}, {"TIME_OFF", "1236"}, {"QSL_RCVD", "N"}, {"QSL_SENT", "N"},
                                    {"RST_SENT", "-10"}, {"RST_RCVD", "-12"}, {"STATE", ""}, {"CQZ", "05"},
                                    {"ITUZ", ""}, {"GRIDSQUARE", ""}, {"DXCC", "291"}, {"COUNTRY", "Etats-Unis"},
                                    {"FREQ", "14.074"}, {"export", "N"}});
    const QStringList untouched = {"CALL", "BAND", "MODE", "QSO_DATE", "TIME_ON", "TIME_OFF", "QSL_SENT",
                                   "RST_SENT", "RST_RCVD", "CQZ", "DXCC", "COUNTRY", "FREQ", "export"};
    QStringList before;
    for (const QString &c : untouched)
        before << m_db->value(id, c);
    // Band, mode, date and time are left at the defaults of LotwRecord, which match the row above.
    // Changing those defaults would break this test and the others that set only the call.
    LotwRecord r;
    r.call = "K1ABC";
    r.state = "MA";
    r.cqz = "04"; // the row's own 05 stays
    r.ituz = "08";
    r.grid = "fn42ab";
    r.dxcc = "291";
    r.country = "UNITED STATES OF AMERICA";
    const lotw::SyncSummary s = sync(lotwReport({r}));
    QCOMPARE(s.confirmed, 1);
    QCOMPARE(m_db->value(id, "QSL_RCVD"), QString("Y"));
    QCOMPARE(m_db->value(id, "STATE"), QString("MA"));
    QCOMPARE(m_db->value(id, "ITUZ"), QString("08"));
    // The report's fn42ab is stored with its field letters in capitals and its last two letters as
    // they came.
    QCOMPARE(m_db->value(id, "GRIDSQUARE"), QString("FN42ab"));
    QStringList after;
    for (const QString &c : untouched)
        after << m_db->value(id, c);
    // QSL_SENT and COUNTRY are in the list too: the log keeps "Etats-Unis" even though the report
    // spells the country otherwise.
    QCOMPARE(after, before);
    // The first confirmation of the entity, the state and the square.
    QCOMPARE(s.newDxcc, QStringList{"291 UNITED STATES OF AMERICA"});
    QCOMPARE(s.newStates, QStringList{"MA"});
    // Squares are counted by their first four characters, so FN42ab gives FN42.
    QCOMPARE(s.newSquares, QStringList{"FN42"});
    // The same report again: already confirmed, nothing new.
    const lotw::SyncSummary again = sync(lotwReport({r}));
    QCOMPARE(again.confirmed, 0);
    QCOMPARE(again.alreadyConfirmed, 1);
    QVERIFY(again.newDxcc.isEmpty());
}

void TestLotw::refusedReportsLeaveTheLogAsItWas_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<lotw::Refusal>("refusal");
    LotwRecord r;
    r.call = "K1ABC";
    const QByteArray whole = lotwReport({r, r});
    QTest::newRow("login page") << lotwLoginPage() << lotw::Refusal::LoginRefused;
    // The array is 18 bytes plus the closing NUL, hence the minus 1 below. Built from the pointer
    // alone, the QByteArray would stop at the first NUL, after 8 bytes.
    static const char garbage[] = "\x89PNG\r\n\x1a\n\0\0\0garbage"; // NUL bytes inside: its length is its size
    QTest::newRow("garbage") << QByteArray(garbage, sizeof garbage - 1) << lotw::Refusal::NotAReport;
    QTest::newRow("another program's ADIF") << QByteArray("<EOH><CALL:5>K1ABC<BAND:3>20m<MODE:3>FT8<EOR>")
                                            << lotw::Refusal::NotAReport;
    QTest::newRow("cut before its end mark") << lotwReport({r}, false) << lotw::Refusal::CutOff;
    // Two records are built, then everything from the first QSL_RCVD tag on is dropped, end mark
    // included. What is left begins as a true report, so it is refused as cut off and not as
    // something else.
    QTest::newRow("cut inside a record") << whole.left(whole.indexOf("<QSL_RCVD")) << lotw::Refusal::CutOff;
    // A complete report with no records is not refused, yet it goes through the same byte
    // comparison: having nothing to confirm must not write to the log either.
    QTest::newRow("empty report") << lotwReport({}) << lotw::Refusal::None;
}

void TestLotw::refusedReportsLeaveTheLogAsItWas()
{
    QFETCH(QByteArray, report);
    QFETCH(lotw::Refusal, refusal);
    row("K1ABC", "20m", "FT8", "20261201", "1234");
    // m_db is null from here to the end of the test, so the sync has the log to itself and the
    // file can be read directly.
    const QByteArray before = settledLogBytes();
    const lotw::SyncSummary s = sync(report);
    QCOMPARE(s.refusal, refusal);
    QCOMPARE(s.confirmed, 0);
    QVERIFY(!lotw::summaryText(s).isEmpty());
    QFile f(logDatabasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // In WAL mode a committed change may sit in the -wal file while the main file stays the same.
    // The comparison above would miss it, so that file must be absent or empty.
    QVERIFY(!QFile::exists(logDatabasePath() + "-wal") || QFileInfo(logDatabasePath() + "-wal").size() == 0);
}

void TestLotw::badRecordsAreSkippedWithTheirReason_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("reasonKey");
    // Apart from its oversized comment this is a valid confirmation of the W1AW row which the test
    // puts in the log. If the record were not skipped, that row would be confirmed and the test
    // would fail.
    QTest::newRow("huge field") << QByteArray("<CALL:5>W1AW <BAND:3>20M<MODE:3>FT8<QSO_DATE:8>20261201<TIME_ON:4>1234"
                                              "<QSL_RCVD:1>Y<COMMENT:100000>" + QByteArray(100000, 'x') + "<eor>\n")
                                << "LTropLong";
    QTest::newRow("non-UTF-8 call") << QByteArray("<CALL:5>W1\xe9W <BAND:3>20M<MODE:3>FT8<QSO_DATE:8>20261201"
                                                  "<TIME_ON:4>1234<QSL_RCVD:1>Y<eor>\n")
                                    << "LIndicatifInvalide";
    QTest::newRow("garbage values") << QByteArray("<CALL:5>W1AW <BAND:3>\x01\x02\x03<MODE:3>FT8<QSO_DATE:8>2026AB01"
                                                  "<TIME_ON:4>99x9<QSL_RCVD:1>Y<eor>\n")
                                    << "LIncomplet";
    // The call claims 40 bytes when only 20 remain up to the end of <eor>. Trusting the length
    // would swallow the record's end and run into what follows.
    QTest::newRow("length past its record") << QByteArray("<CALL:40>W1AW<BAND:3>20M<eor>\n") << "LAbime";
    // Matches the W1AW row in full, but its QSL_RCVD is N: being listed in a report is not enough
    // to confirm.
    QTest::newRow("not a confirmation") << QByteArray("<CALL:4>W1AW<BAND:3>20M<MODE:3>FT8<QSO_DATE:8>20261201"
                                                      "<TIME_ON:4>1234<QSL_RCVD:1>N<eor>\n")
                                        << "LNonConfirme";
}

void TestLotw::badRecordsAreSkippedWithTheirReason()
{
    QFETCH(QByteArray, bad);
    QFETCH(QString, reasonKey);
    const qint64 good = row("K1ABC", "20m", "FT8", "20261201", "1234");
    const qint64 other = row("W1AW", "20m", "FT8", "20261201", "1234");
    LotwRecord r;
    r.call = "K1ABC";
    QByteArray report = lotwReport({r});
    // The bad record goes after the good one and before the end mark, so the report still counts
    // as complete and only the record is at fault.
    report.insert(report.indexOf("<APP_LoTW_EOF>"), bad);
    const lotw::SyncSummary s = sync(report);
    QCOMPARE(s.received, 2);
    QCOMPARE(s.skipped.size(), 1);
    // The reason is compared with the caption in the language file and not with a fixed text, so
    // rewording the caption does not break the test.
    QCOMPARE(s.skipped.first().reason, Captions(QStringLiteral("LoTW")).text(reasonKey));
    // Two empty strings would also have passed the comparison above.
    QVERIFY(!s.skipped.first().reason.isEmpty());
    QCOMPARE(s.confirmed, 1);
    // One bad record costs only itself: the good one in the same report is still confirmed.
    QCOMPARE(m_db->value(good, "QSL_RCVD"), QString("Y"));
    QCOMPARE(m_db->value(other, "QSL_RCVD"), QString("N"));
}

void TestLotw::aLockedLogIsLeftAsItWas()
{
    row("K1ABC", "20m", "FT8", "20261201", "1234");
    const QByteArray before = settledLogBytes();
    reopen();
    // Another program holds the log's write lock longer than the program waits for it.
    QVERIFY(m_db->exec("BEGIN IMMEDIATE"));
    LotwRecord r;
    r.call = "K1ABC";
    const lotw::SyncSummary s = sync(lotwReport({r}));
    // A lock shows up as an error, apart from the refusal, which speaks of the report's content.
    QVERIFY(!s.error.isEmpty());
    QCOMPARE(s.confirmed, 0);
    QVERIFY(lotw::summaryText(s).contains(s.error));
    // The transaction held the write lock without changing a row, so ending it leaves nothing of
    // its own in the file.
    QVERIFY(m_db->exec("ROLLBACK"));
    // Closed before the file is read, as it was for the first copy, so both are taken in the same
    // state.
    m_db.reset();
    QFile f(logDatabasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

AdifImport::Summary TestLotw::import(const QString &path, bool duplicatesToo)
{
    // run() is called directly on this thread, so the summary is complete when it is read below.
    AdifImportJob job(logDatabasePath(), path, QStringLiteral("FR"));
    job.setImportDuplicates(duplicatesToo);
    job.run();
    return job.summary();
}

void TestLotw::importingTheSameFileTwiceDoesNotDoubleTheLog()
{
    // The second record is in lower case with a time in seconds. It must still be recognised on
    // the second import, so neither the spelling of the call nor the length of the time may hide a
    // duplicate.
    m_tree->writeFile("log.adi", "<EOH>\n<CALL:5>K1ABC<BAND:3>20m<MODE:3>FT8<QSO_DATE:8>20261201<TIME_ON:4>1234<EOR>\n"
                                 "<CALL:5>g4xyz<BAND:3>40m<MODE:3>FT4<QSO_DATE:8>20261201<TIME_ON:6>235930<EOR>\n"
                                 "<CALL:4>W1AW<BAND:3>20m<MODE:3>FT8<QSO_DATE:8>20261201<TIME_ON:4>1234<EOR>\n");
    const QString path = m_tree->file("log.adi");
    AdifImport::Summary first = import(path);
    QCOMPARE(first.imported, 3);
    QCOMPARE(first.duplicates, 0);
    AdifImport::Summary second = import(path);
    QCOMPARE(second.imported, 0);
    QCOMPARE(second.duplicates, 3);
    QCOMPARE(m_db->count(), 3);
    const QString text = AdifImport::summaryText(second, 3, AdifImportTexts::fromLanguageFile());
    QVERIFY2(text.contains(QStringLiteral("3 enregistrement(s) déjà dans le log")), qPrintable(text));
    // The operator's choice: imported all the same, and said so.
    AdifImport::Summary third = import(path, true);
    QCOMPARE(third.imported, 3);
    // Duplicates are counted even when they are imported, so the same three records appear in both
    // figures and the log grows from 3 rows to 6.
    QCOMPARE(third.duplicates, 3);
    QCOMPARE(m_db->count(), 6);
}

void TestLotw::duplicateTimeWindow_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("skipped");
    // In the log: K1ABC 20m FT8 on 2026-12-01 at 23:59.
    auto rec = [](const char *call, const char *band, const char *mode, const char *date, const char *time) {
        // The lengths of call, band and mode are computed from the values, so that a case fails
        // for its content and not for a wrong tag. Date and time have fixed lengths: pass 8 and 4
        // characters.
        return "<CALL:" + QByteArray::number(qstrlen(call)) + '>' + call + "<BAND:" + QByteArray::number(qstrlen(band)) +
               '>' + band + "<MODE:" + QByteArray::number(qstrlen(mode)) + '>' + mode + "<QSO_DATE:8>" + date +
               "<TIME_ON:4>" + time + "<EOR>\n";
    };
    QTest::newRow("same") << rec("K1ABC", "20m", "FT8", "20261201", "2359") << true;
    // Two minutes either way still count as the same QSO, three do not. This window is far
    // narrower than the 30 minutes allowed to a confirmation.
    QTest::newRow("2 min earlier") << rec("K1ABC", "20m", "FT8", "20261201", "2357") << true;
    QTest::newRow("3 min earlier") << rec("K1ABC", "20m", "FT8", "20261201", "2356") << false;
    // 23:59 plus two minutes is 00:01 on the next day, so the date has to be part of the
    // comparison. 00:02 in the next case is one minute too far.
    QTest::newRow("2 min later, next day") << rec("K1ABC", "20m", "FT8", "20261202", "0001") << true;
    QTest::newRow("3 min later, next day") << rec("K1ABC", "20m", "FT8", "20261202", "0002") << false;
    // The same clock time 24 hours apart: comparing the time without the date would skip a real
    // QSO.
    QTest::newRow("same time a day later") << rec("K1ABC", "20m", "FT8", "20261202", "2359") << false;
    QTest::newRow("call in lower case") << rec("k1abc", "20m", "FT8", "20261201", "2359") << true;
    QTest::newRow("other band") << rec("K1ABC", "40m", "FT8", "20261201", "2359") << false;
    QTest::newRow("other mode") << rec("K1ABC", "20m", "FT4", "20261201", "2359") << false;
    QTest::newRow("other call") << rec("K1ABD", "20m", "FT8", "20261201", "2359") << false;
}

void TestLotw::duplicateTimeWindow()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, skipped);
    row("K1ABC", "20m", "FT8", "20261201", "2359");
    m_tree->writeFile("one.adi", "<EOH>\n" + record);
    const AdifImport::Summary s = import(m_tree->file("one.adi"));
    QCOMPARE(s.duplicates, skipped ? 1 : 0);
    QCOMPARE(s.imported, skipped ? 0 : 1);
    QCOMPARE(m_db->count(), skipped ? 1 : 2);
}

void TestLotw::aReportFileImportedConfirmsInsteadOfInserting()
{
    // 40 QSOs logged by WSJT-X, then their report imported as an ADIF file.
    QList<LotwRecord> records;
    QList<qint64> ids;
    for (int i = 0; i < 40; ++i) {
        // Gives 40 distinct calls, the digit from i % 10 and the last letter from i / 10: i = 37
        // makes K7ABD. Distinct calls are needed because the QSOs are only 10 minutes apart and
        // would otherwise fall into one another's window.
        const QString call = QStringLiteral("K%1AB").arg(i % 10) + QChar('A' + i / 10);
        // Six QSOs an hour from 10:00 on: i = 37 gives hour 10 + 6 and minute 1 * 10, so "1610".
        // The last one is at 16:30, well within the day.
        const QString time = QStringLiteral("%1%2").arg(10 + i / 6, 2, 10, QChar('0')).arg(i % 6 * 10, 2, 10, QChar('0'));
        ids << row(call, "20m", "FT8", "20261201", time);
        LotwRecord r;
        r.call = call;
        r.time = time + "00";
        records << r;
    }
    m_tree->writeFile("lotwreport.adi", lotwReport(records));
    // Built here and not through import(), which returns only the summary and would lose the
    // result of lotwSync().
    AdifImportJob job(logDatabasePath(), m_tree->file("lotwreport.adi"), QStringLiteral("FR"));
    job.run();
    // The value is present when the job took the file for a report and ran the sync. It must be
    // checked first, as the lines below read through it.
    QVERIFY(job.lotwSync().has_value());
    QCOMPARE(job.summary().imported, 0);
    QCOMPARE(job.lotwSync()->confirmed, 40);
    QCOMPARE(m_db->count(), 40);
    QCOMPARE(m_db->count("QSL_RCVD='Y'"), 40);
    // Told apart by their header: WSJT-X's log is imported as before.
    QVERIFY(lotw::fileIsLotwReport(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/log/adif/lotw_confirmations.adi")));
    QVERIFY(!lotw::fileIsLotwReport(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/log/adif/wsjtx_log.adi")));
}

void TestLotw::uploadedRowsAreKeptApart()
{
    const qint64 a = row("K1ABC", "20m", "FT8", "20261201", "1234");
    const qint64 b = row("G4XYZ", "40m", "FT4", "20261201", "2350");
    row("", "20m", "FT8", "20261201", "1234"); // incomplete: never sent
    QStringList columnsBefore;
    {
        // The query lives in its own block so that no statement is left open on the log when the
        // upload functions open it. Column 1 of table_info is the column's name.
        QSqlQuery q(m_db->db());
        q.exec("PRAGMA table_info(adif)");
        while (q.next())
            columnsBefore << q.value(1).toString();
    }
    lotw::PendingUpload pending = lotw::pendingUploads(logDatabasePath());
    // The row without a call is left out here and adds no record to the ADIF text, which holds
    // two.
    QCOMPARE(pending.ids, (QList<qint64>{a, b}));
    QVERIFY(pending.adif.contains("<CALL:5>K1ABC "));
    // FT4 is a mode of its own in the log but goes out as a submode of MFSK, the form in which a
    // confirmation of it comes back in matching_data.
    QVERIFY(pending.adif.contains("<MODE:4>MFSK <SUBMODE:3>FT4 "));
    QCOMPARE(pending.adif.count("<EOR>"), 2);

    // Only the first row is marked, which shows that the mark belongs to single rows and not to
    // the whole batch.
    lotw::markUploaded(logDatabasePath(), {a}, QDate(2026, 12, 18));
    QCOMPARE(lotw::uploadedCount(logDatabasePath()), 1);
    pending = lotw::pendingUploads(logDatabasePath());
    QCOMPARE(pending.ids, QList<qint64>{b});
    // The table other programs read keeps its columns.
    QStringList columnsAfter;
    {
        QSqlQuery q(m_db->db());
        q.exec("PRAGMA table_info(adif)");
        while (q.next())
            columnsAfter << q.value(1).toString();
    }
    QCOMPARE(columnsAfter, columnsBefore);
    // A row deleted and its id used again by another QSO is not taken as uploaded.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM adif WHERE id=%1").arg(a)));
    // The id is set explicitly to that of the deleted row, while the call, date and time differ.
    // The mark left by the old QSO must not hide this one.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO adif (id, CALL, BAND, MODE, QSO_DATE, TIME_ON) VALUES "
                                      "(%1, 'W1AW', '20m', 'FT8', '20261203', '0101')")
                           .arg(a)));
    pending = lotw::pendingUploads(logDatabasePath());
    // The old id is pending again, so an upload mark has to be tied to more than the id.
    QCOMPARE(pending.ids, (QList<qint64>{a, b}));
}

// Starts a QCoreApplication without a GUI, so the tests run without a display. Code tested here
// must not create widgets.
QTEST_GUILESS_MAIN(TestLotw)
#include "TestLotw.moc"
