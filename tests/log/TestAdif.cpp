#include "common/TestDataTree.h"
#include "log/AdifExport.h"
#include "log/AdifImport.h"
#include "refdata/CallsignDb.h"
#include "log/AdifReader.h"
#include "log/ContactUpdate.h"
#include "log/CurrentQso.h"
#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "settings/AppPaths.h"
#include "settings/Clock.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"

#include <QDir>
#include <QTimeZone>
#include <QFile>
#include <QTest>
#include <QThread>
#include <memory>

namespace {
const QString kFixtures = QStringLiteral(KELVORAN_SOURCE_DIR "/tests/log/adif/");

QByteArray fixture(const QString &name)
{
    QFile f(kFixtures + name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The operator's message at the end, in the configured language (French here).
QString summaryOf(const AdifImport &import)
{
    return import.summaryText(AdifImportTexts::fromLanguageFile());
}

// Every record of the bytes as "NAME=value;NAME=value", records joined by " | ".
QString readAll(const QByteArray &bytes, AdifReader::Status *last = nullptr, bool *unterminated = nullptr)
{
    AdifReader reader(bytes);
    AdifRecord record;
    QStringList records;
    AdifReader::Status status;
    while ((status = reader.next(record)) == AdifReader::Status::Record) {
        QStringList fields;
        for (const AdifField &f : record.fields)
            fields << QString::fromLatin1(f.name.toByteArray().toUpper()) + QLatin1Char('=') + QString::fromUtf8(f.value);
        records << fields.join(QLatin1Char(';'));
    }
    if (last)
        *last = status;
    if (unterminated)
        *unterminated = reader.unterminatedRecord();
    return records.join(QStringLiteral(" | "));
}

// The columns the tests compare, in this order.
const QStringList kShown = {"CALL", "QSO_DATE", "TIME_ON", "TIME_OFF", "BAND", "MODE", "FREQ", "RST_SENT",
                            "RST_RCVD", "QSL_SENT", "QSL_RCVD", "GRIDSQUARE", "DXCC", "COUNTRY", "CQZ",
                            "ITUZ", "CONT", "STATE", "export"};

QStringList rows(FixtureDb &db, const QStringList &columns = kShown)
{
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT %1 FROM adif ORDER BY id").arg(columns.join(',')));
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values << q.value(i).toString();
        out << values.join(QLatin1Char(','));
    }
    return out;
}
} // namespace

class TestAdif : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reader_data();
    void reader();
    void importFiles_data();
    void importFiles();
    void recordMapping_data();
    void recordMapping();
    void missingValuesStayApartFromEmptyOnes();
    void badFiles_data();
    void badFiles();
    void unreadableFile();
    void cancelKeepsWhatWasInserted();
    void qsoLoggedDuringAnImportIsKept();
    void exportLine_data();
    void exportLine();
    void exportFileBytes();
    void exportCountryAndState_data();
    void exportCountryAndState();
    void exportLastMarksExactlyTheWrittenRows();
    void exportFailureKeepsTheOldFileAndMarksNothing();
    void roundTrip();
    void importLearnsUsStates();

private:
    AdifImport::Summary import(const QString &path, const QString &language = QStringLiteral("FR"));
    void setExportKeys(const QMap<QString, QString> &keys);

    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<FixtureDb> m_db;
    std::unique_ptr<ProgramContactLookups> m_lookups;
};

void TestAdif::init()
{
    m_tree = std::make_unique<TestDataTree>();
    QVERIFY(m_tree->layProgramTree({"'K1ABC','MA','Y','N'"}));
    QDir().mkpath(m_tree->file("adif"));
    m_db = std::make_unique<FixtureDb>(logDatabasePath());
    m_lookups = std::make_unique<ProgramContactLookups>();
}

void TestAdif::cleanup()
{
    m_lookups.reset();
    m_db.reset();
    m_tree.reset();
}

AdifImport::Summary TestAdif::import(const QString &path, const QString &language)
{
    AdifImport import(logDatabasePath(), *m_lookups, language);
    import.start(path);
    while (import.step(2)) {
    }
    return import.summary();
}

void TestAdif::setExportKeys(const QMap<QString, QString> &keys)
{
    IniFile config(AppPaths::configFile());
    for (const char *name : AdifExportFields::names())
        config.writeText("LogADIF", name, keys.value(name, "0"));
    config.writeText("LogADIF", "ExportQSL", keys.value("ExportQSL", "0"));
}

void TestAdif::reader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("records");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("unterminated");

    QTest::newRow("plain") << QByteArray("<CALL:5>Q1ABC<BAND:3>20m<EOR>") << "CALL=Q1ABC;BAND=20m" << false << false;
    QTest::newRow("lower case, blanks, line per record")
        << QByteArray("<call:5>Q1ABC <band:3>20M <eor>\n<call:4>Q2AB <eor>\n") << "CALL=Q1ABC;BAND=20M | CALL=Q2AB" << false
        << false;
    QTest::newRow("header text and fields are no record")
        << QByteArray("Some log\n<ADIF_VER:5>3.0.4\n<EOH>\n<CALL:5>Q1ABC<EOR>") << "CALL=Q1ABC" << false << false;
    QTest::newRow("header text with a < in it")
        << QByteArray("Export <by> me: 1 < 2\n<EOH><CALL:5>Q1ABC<EOR>") << "CALL=Q1ABC" << false << false;
    QTest::newRow("no header") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:5>Q2ABC<EOR>") << "CALL=Q1ABC | CALL=Q2ABC"
                               << false << false;
    QTest::newRow("type indicators") << QByteArray("<CALL:5:S>Q1ABC<QSO_DATE:8:d>20260101<EOR>")
                                     << "CALL=Q1ABC;QSO_DATE=20260101" << false << false;
    QTest::newRow("value holding <EOR> and <")
        << QByteArray("<COMMENT:13>a <EOR> b < c<CALL:5>Q1ABC<EOR>") << "COMMENT=a <EOR> b < c;CALL=Q1ABC" << false
        << false;
    QTest::newRow("comments after values, CR LF")
        << QByteArray("<eoh>\r\n<QSO_DATE:8>20260210 // QSO Date\r\n<CALL:5>Q1ABC\r\n<eor>\r\n")
        << "QSO_DATE=20260210;CALL=Q1ABC" << false << false;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<CALL:5>Q1ABC<EOR>") << "CALL=Q1ABC" << false << false;
    QTest::newRow("UTF-8 value taken by bytes")
        << QByteArray("<COUNTRY:11>Guin\xC3\xA9" "e-Bis<EOR>") << QString::fromUtf8("COUNTRY=Guinée-Bis") << false << false;
    QTest::newRow("empty value and empty record") << QByteArray("<STATE:0><EOR><EOR>") << "STATE= | " << false << false;
    QTest::newRow("no <EOR>") << QByteArray("<CALL:5>Q1ABC<BAND:3>20m") << "" << false << true;
    QTest::newRow("last record without <EOR>") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:5>Q2ABC")
                                               << "CALL=Q1ABC" << false << true;
    QTest::newRow("empty file") << QByteArray() << "" << false << false;
    QTest::newRow("a lone < at the end") << QByteArray("<CALL:5>Q1ABC<EOR><") << "CALL=Q1ABC" << false << false;
    QTest::newRow("truncated inside a value") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:5>Q2") << "CALL=Q1ABC" << true
                                              << false;
    QTest::newRow("truncated inside a tag") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:") << "CALL=Q1ABC" << true << false;
    QTest::newRow("truncated in a name") << QByteArray("<CALL:5>Q1ABC<EOR><CAL") << "CALL=Q1ABC" << true << false;
    QTest::newRow("length larger than the rest") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:50>Q2ABC<EOR>")
                                                 << "CALL=Q1ABC" << true << false;
    QTest::newRow("negative length") << QByteArray("<CALL:-5>Q1ABC<EOR>") << "" << true << false;
    QTest::newRow("huge length") << QByteArray("<CALL:99999999999999999999999>Q1ABC<EOR>") << "" << true << false;
    QTest::newRow("tag not closed") << QByteArray("<CALL:5 >Q1ABC<EOR>") << "" << true << false;
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\xff\xfe<<<\x80\x81>>\x00 \x7f", 15) << "" << false << false;
}

void TestAdif::reader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, records);
    QFETCH(bool, error);
    QFETCH(bool, unterminated);
    AdifReader::Status last;
    bool open = false;
    QCOMPARE(readAll(bytes, &last, &open), records);
    QCOMPARE(last == AdifReader::Status::Error, error);
    QCOMPARE(open, unterminated);
    QCOMPARE(AdifReader::countRecords(bytes), int(records.isEmpty() ? 0 : records.count(QStringLiteral(" | ")) + 1));
}

void TestAdif::importFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("summary");

    // CALL,QSO_DATE,TIME_ON,TIME_OFF,BAND,MODE,FREQ,RST_SENT,RST_RCVD,QSL_SENT,QSL_RCVD,GRIDSQUARE,DXCC,COUNTRY,CQZ,ITUZ,CONT,STATE,export
    QTest::newRow("wsjtx_log.adi")
        << "wsjtx_log.adi"
        << QStringList{QString::fromUtf8("K1ABC,20260301,1200,1201,20m,FT8,14.075,-10,-12,,,FN42,291,États-Unis,5,8,NA,MA,Y"),
                       "JA1XYZ,20260302,0815,0816,40m,MFSK,7.047,-05,+02,,,PM95,339,Japon,25,45,AS,-,Y",
                       "F5ABC,20260303,1900,1903,30m,JT65,10.138,-15,-18,,,JN03,227,France,14,27,EU,-,Y"}
        << "3 QSO";
    // Written by WSJT-X 2.6.1 itself through "Log QSO" (its header, FT4 as MFSK, a comment whose
    // length counts characters, not bytes).
    QTest::newRow("genuine wsjtx_log.adi")
        << "wsjtx_log_genuine.adi"
        << QStringList{QString::fromUtf8("K1ABC,20261215,2059,2059,20m,FT8,14.075,-15,-12,,,FN42,291,États-Unis,5,8,NA,MA,Y"),
                       "JA1XYZ,20261215,2059,2059,20m,MFSK,14.081,+02,-05,,,PM95,339,Japon,25,45,AS,-,Y"}
        << "2 QSO";
    QTest::newRow("LoTW confirmations")
        << "lotw_confirmations.adi"
        << QStringList{"JA1XYZ,20260210,0830,,20m,FT8,14.076,,,,Y,,339,Japon,25,45,AS,-,Y",
                       QString::fromUtf8("K1ABC,20260215,2015,,20m,JT65,14.074,,,,Y,,291,États-Unis,5,8,NA,MA,Y")}
        << "2 QSO";
    // Type indicators are read; DXCC of length 0 keeps the entity's number; no call and an
    // unreadable date are skipped and counted; the last record has no <EOR>.
    QTest::newRow("type indicators, byte order mark")
        << "typed_bom.adi"
        << QStringList{"G4ABC,20250101,0930,,15m,JT9,21.078,-07,,,,,223,Angleterre,14,27,EU,-,Y",
                       "G3AAA,20250104,,,,FT8,,,,,,,223,Angleterre,14,27,EU,-,Y"}
        << QString::fromUtf8("2 QSO importé(s).\n2 enregistrement(s) ignoré(s) : 1 sans indicatif, 1 sans date lisible.\n"
                             "Le fichier se termine par un enregistrement sans <EOR> : il n'est pas importé.");
}

void TestAdif::importFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QFETCH(QString, summary);
    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    import.start(kFixtures + file);
    while (import.step(1)) {
    }
    QVERIFY2(import.summary().error.isEmpty(), qPrintable(import.summary().error));
    QCOMPARE(rows(*m_db), expected);
    QVERIFY2(summaryOf(import).contains(summary), qPrintable(summaryOf(import)));
    QVERIFY(summaryOf(import).contains(file));
    // No duplicate check: a second import doubles the QSOs. The window's way (on a thread, the
    // records worked out ahead on another) gives the same rows and the same message.
    AdifImportJob job(logDatabasePath(), kFixtures + file, "FR");
    job.run();
    QVERIFY2(job.summary().error.isEmpty(), qPrintable(job.summary().error));
    QCOMPARE(job.summary().imported, expected.size());
    QCOMPARE(rows(*m_db), expected + expected);
    QCOMPARE(job.summaryText(AdifImportTexts::fromLanguageFile()), summaryOf(import));
}

void TestAdif::recordMapping_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    const QByteArray lower = "<call:6>JA1XYZ<band:3>20M<mode:3>FT8<qso_date:8>20260301<time_on:6>123456";
    QTest::newRow("lower-case tags, FT8 without FREQ")
        << lower + "<eor>" << "FR" << "JA1XYZ,20260301,1234,,20m,FT8,,,,,,,339,Japon,25,45,AS,-,Y";
    QTest::newRow("JT65 gets the standard frequency")
        << QByteArray(lower).replace("<mode:3>FT8", "<mode:4>JT65") + "<eor>" << "EN"
        << "JA1XYZ,20260301,1234,,20m,JT65,14.076,,,,,,339,Japan,25,45,AS,-,Y";
    QTest::newRow("JT9 on 2 m, German names the country in English")
        << QByteArray("<CALL:6>JA1XYZ<BAND:2>2m<MODE:3>JT9<QSO_DATE:8>20260301<EOR>") << "DE"
        << "JA1XYZ,20260301,,,2m,JT9,144.489,,,,,,339,Japan,25,45,AS,-,Y";
    QTest::newRow("a language without names leaves the country empty")
        << QByteArray("<CALL:6>JA1XYZ<BAND:2>2m<MODE:3>JT9<QSO_DATE:8>20260301<EOR>") << "IT"
        << "JA1XYZ,20260301,,,2m,JT9,144.489,,,,,,339,,25,45,AS,-,Y";
    QTest::newRow("FREQ kept when it is a number of megahertz")
        << QByteArray("<CALL:6>JA1XYZ<BAND:3>20m<MODE:4>JT65<QSO_DATE:8>20260301<FREQ:2>14<EOR>") << "FR"
        << "JA1XYZ,20260301,,,20m,JT65,14.000,,,,,,339,Japon,25,45,AS,-,Y";
    QTest::newRow("FREQ not a number")
        << QByteArray("<CALL:6>JA1XYZ<BAND:3>20m<MODE:4>JT65<QSO_DATE:8>20260301<FREQ:5>14MHz<EOR>") << "FR"
        << "JA1XYZ,20260301,,,20m,JT65,14.076,,,,,,339,Japon,25,45,AS,-,Y";
    QTest::newRow("first occurrence counts, DXCC of length 3")
        << QByteArray("<CALL:6>JA1XYZ<CALL:5>K1ABC<QSO_DATE:8>20260301<QSO_DATE:8>20270101<DXCC:3>291<EOR>") << "FR"
        << "JA1XYZ,20260301,,,,,,,,,,,291,Japon,25,45,AS,-,Y";
    QTest::newRow("US station unknown to the callsign database")
        << QByteArray("<CALL:5>W9ZZZ<QSO_DATE:8>20260301<EOR>") << "FR"
        << QString::fromUtf8("W9ZZZ,20260301,,,,,,,,,,,291,États-Unis,,,NA,,Y");
    QTest::newRow("unknown call keeps the entity values empty")
        << QByteArray("<CALL:3>???<QSO_DATE:8>20260301<QSL_SENT:1>N<QSL_RCVD:1>Y<EOR>") << "FR"
        << "???,20260301,,,,,,,,N,Y,,,,,,,,Y";
    QTest::newRow("short time and date are unreadable")
        << QByteArray("<CALL:6>JA1XYZ<QSO_DATE:8>20260301<TIME_ON:3>123<TIME_OFF:4>12ab<EOR>") << "FR"
        << "JA1XYZ,20260301,,,,,,,,,,,339,Japon,25,45,AS,-,Y";
}

void TestAdif::recordMapping()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    AdifReader reader(record);
    AdifRecord r;
    QCOMPARE(reader.next(r), AdifReader::Status::Record);
    AdifRecordMapper mapper(*m_lookups, language);
    ImportedRow row;
    QCOMPARE(mapper.map(r, row), AdifRecordMapper::Outcome::Row);
    QStringList values;
    for (const QString &column : kShown) {
        const auto &names = AdifImportColumns::names();
        const auto at = std::find_if(names.begin(), names.end(), [&](const char *n) { return column == QLatin1String(n); });
        values << row[at - names.begin()];
    }
    QCOMPARE(values.join(','), expected);
}

void TestAdif::missingValuesStayApartFromEmptyOnes()
{
    // A value the record does not give is stored as NULL, an empty one as an empty text, the
    // window's way (on threads) as the plain one.
    m_tree->writeFile("one.adi", "<CALL:5>G3AAA<QSO_DATE:8>20250104<BAND:0><MODE:3>FT8<RST_SENT:0><EOR>\n");
    import(m_tree->file("one.adi"));
    AdifImportJob job(logDatabasePath(), m_tree->file("one.adi"), "FR");
    job.run();
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec("SELECT quote(CALL), quote(BAND), quote(RST_SENT), quote(TIME_ON), quote(FREQ), quote(GRIDSQUARE), "
                   "quote(COUNTRY) FROM adif ORDER BY id"));
    QStringList stored;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 7; ++i)
            values << q.value(i).toString();
        stored << values.join(',');
    }
    const QString expected = QStringLiteral("'G3AAA','','',NULL,NULL,NULL,'Angleterre'");
    QCOMPARE(stored, QStringList({expected, expected}));
}

void TestAdif::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("imported");
    QTest::addColumn<QString>("message");

    const QByteArray good = "<CALL:5>Q1ABC<QSO_DATE:8>20260101<EOR>\n<CALL:5>Q2ABC<QSO_DATE:8>20260102<EOR>\n";
    QTest::newRow("truncated") << good + "<CALL:5>Q3A" << 2 << "runs past the end";
    QTest::newRow("length larger than the rest") << good + "<CALL:900>Q3ABC<EOR>" << 2 << "runs past the end";
    QTest::newRow("negative length") << good + "<CALL:-5>Q3ABC<EOR>" << 2 << "no valid length";
    QTest::newRow("huge length") << good + "<CALL:18446744073709551621>Q3ABC<EOR>" << 2 << "runs past the end";
    QTest::newRow("no <EOR> at all") << QByteArray("<CALL:5>Q1ABC<QSO_DATE:8>20260101") << 0 << "sans <EOR>";
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 251));
    QTest::newRow("binary garbage") << garbage << 0 << "";
}

void TestAdif::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, imported);
    QFETCH(QString, message);
    m_tree->writeFile("bad.adi", bytes);
    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    import.start(m_tree->file("bad.adi"));
    while (import.step(1)) {
    }
    QCOMPARE(import.summary().imported, imported);
    QCOMPARE(m_db->count(), imported);
    QVERIFY2(summaryOf(import).contains(message), qPrintable(summaryOf(import)));
    QVERIFY(summaryOf(import).contains(QStringLiteral("%1 QSO").arg(imported)));
    // The same through the window's way.
    AdifImportJob job(logDatabasePath(), m_tree->file("bad.adi"), "FR");
    job.run();
    QCOMPARE(job.summaryText(AdifImportTexts::fromLanguageFile()), summaryOf(import));
    QCOMPARE(m_db->count(), 2 * imported);
}

void TestAdif::qsoLoggedDuringAnImportIsKept()
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += QStringLiteral("<CALL:6>JA%1<QSO_DATE:8>20260101<BAND:3>20m<MODE:3>FT8<EOR>\n")
                     .arg(i % 10000, 4, 10, QLatin1Char('0')).toLatin1();
    m_tree->writeFile("many.adi", bytes);
    AdifImportJob job(logDatabasePath(), m_tree->file("many.adi"), "FR");
    std::unique_ptr<QThread> thread(QThread::create([&job] { job.run(); }));
    thread->start();
    // Logged while the import holds the log (or after it, on a fast machine): the import lets it
    // in between two of its transactions and both keep every row.
    QTRY_VERIFY_WITH_TIMEOUT(job.processed() > 0 || thread->isFinished(), 60000);
    LogConnection connection(QStringLiteral("qso"), logDatabasePath());
    QsoEntry entry;
    entry.dateExport = "20261216";
    entry.call = "F4XYZ";
    entry.band = "20m";
    entry.mode = "FT8";
    InsertQso(connection, entry, CurrentQso());
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 120000);
    QVERIFY2(job.summary().error.isEmpty(), qPrintable(job.summary().error));
    QCOMPARE(job.summary().imported, 20000);
    QCOMPARE(m_db->count(), 20001);
    QCOMPARE(rows(*m_db, {"CALL"}).count("F4XYZ"), 1);
}

void TestAdif::unreadableFile()
{
    for (const QString &path : {m_tree->file("missing.adi"), m_tree->file("adif")}) {
        AdifImport import(logDatabasePath(), *m_lookups, "FR");
        try {
            import.start(path);
            QVERIFY(!import.step(10) || import.summary().error.isEmpty());
            // A folder reads as nothing on some systems: then nothing is imported either.
            QCOMPARE(import.summary().imported, 0);
        } catch (const KelvoranError &e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
    }
    QCOMPARE(m_db->count(), 0);
}

void TestAdif::cancelKeepsWhatWasInserted()
{
    QByteArray bytes;
    for (int i = 0; i < 10; ++i)
        bytes += QStringLiteral("<CALL:5>Q%1ABC<QSO_DATE:8>20260101<EOR>\n").arg(i).toLatin1();
    m_tree->writeFile("ten.adi", bytes);
    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    import.start(m_tree->file("ten.adi"));
    QCOMPARE(import.summary().records, 10);
    QVERIFY(import.step(3));
    // Each step is committed: between steps the log is free for the other windows' writes.
    QCOMPARE(m_db->count(), 3);
    QVERIFY(m_db->exec("UPDATE adif SET QSL_SENT='Y' WHERE CALL='Q0ABC'"));
    import.cancel();
    QVERIFY(!import.step(3));
    QCOMPARE(m_db->count(), 3);
    QVERIFY2(summaryOf(import).contains(QString::fromUtf8("annulé après 3 enregistrement(s) sur 10")),
             qPrintable(summaryOf(import)));
}

void TestAdif::exportLine_data()
{
    QTest::addColumn<QStringList>("enabledKeys"); // key=value
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("no key at 1") << QStringList{} << QByteArray("<EOR>");
    QTest::newRow("date before call whatever the order")
        << QStringList{"CALL=1", "QSO_DATE=1"} << QByteArray("<QSO_DATE:8>20260101<CALL:5>Q1ABC<EOR>");
    QTest::newRow("only exactly 1 enables")
        << QStringList{"CALL=2", "QSO_DATE=true", "BAND=1", "MODE=01"} << QByteArray("<BAND:3>20m<MODE:4>JT65<EOR>");
    QTest::newRow("lengths in bytes, empty value")
        << QStringList{"COUNTRY=1", "STATE=1"} << QByteArray("<COUNTRY:11>Guin\xC3\xA9" "e-Bis<STATE:0><EOR>");
    QTest::newRow("value cut to the column's length")
        << QStringList{"GRIDSQUARE=1"} << QByteArray("<GRIDSQUARE:6>JN05AB<EOR>");
}

void TestAdif::exportLine()
{
    QFETCH(QStringList, enabledKeys);
    QFETCH(QByteArray, line);
    QMap<QString, QString> keys;
    for (const QString &k : enabledKeys)
        keys[k.section('=', 0, 0)] = k.section('=', 1);
    setExportKeys(keys);
    m_db->insert({{"CALL", "Q1ABC"}, {"QSO_DATE", "20260101"}, {"TIME_ON", "1200"}, {"BAND", "20m"},
                  {"MODE", "JT65"}, {"COUNTRY", QString::fromUtf8("Guinée-Bis")}, {"STATE", ""},
                  {"GRIDSQUARE", "JN05AB12"}, {"export", "N"}});
    const AdifExportResult result = ExportADIF(false);
    QCOMPARE(result.written, 1);
    QCOMPARE(result.path, m_tree->file("adif/KelvoranExport.adi"));
    const QByteArray file = m_tree->readFile("adif/KelvoranExport.adi");
    QCOMPARE(file.mid(file.indexOf("<EOH>\n") + 6), line + '\n');
}

void TestAdif::exportFileBytes()
{
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    Clock::install(&clock);
    QMap<QString, QString> all;
    for (const char *name : AdifExportFields::names())
        all[name] = "1";
    setExportKeys(all);
    m_db->insert({{"CALL", "JA1XYZ"}, {"QSO_DATE", "20260302"}, {"TIME_ON", "0815"}, {"TIME_OFF", "0816"},
                  {"BAND", "40m"}, {"FREQ", "7.047"}, {"RST_SENT", "-05"}, {"RST_RCVD", "+02"}, {"MODE", "FT8"},
                  {"GRIDSQUARE", "PM95"}, {"CQZ", "25"}, {"ITUZ", "45"}, {"DXCC", "339"}, {"COUNTRY", "Japon"},
                  {"STATE", "-"}, {"CONT", "AS"}, {"QSL_SENT", "N"}, {"QSL_RCVD", "Y"}, {"export", "N"}});
    m_db->insert({{"CALL", "F5ABC"}, {"QSO_DATE", "20260101"}, {"TIME_ON", "1900"}, {"BAND", "30m"},
                  {"MODE", "JT65"}, {"COUNTRY", QString::fromUtf8("Réunion")}, {"export", "Y"}});
    const AdifExportResult result = ExportADIF(false);
    Clock::install(nullptr);
    QCOMPARE(result.written, 2);
    QByteArray expected = fixture("expected_export.adi");
    const QByteArray version = VersionText().toUtf8();
    expected.replace("@VERSION@", "<PROGRAMVERSION:" + QByteArray::number(version.size()) + ">" + version);
    QCOMPARE(m_tree->readFile("adif/KelvoranExport.adi"), expected);
    // The full export marks nothing.
    QCOMPARE(m_db->count("export='N'"), 1);
}

void TestAdif::exportCountryAndState_data()
{
    QTest::addColumn<QString>("dxcc");
    QTest::addColumn<QString>("country"); // as the log holds it
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("exported"); // the record read back from the file

    QTest::newRow("French name, no state") << "462" << "Afrique du Sud" << "-" << "COUNTRY=South Africa";
    QTest::newRow("US state kept") << "291" << QString::fromUtf8("États-Unis") << "MA"
                                   << "COUNTRY=United States;STATE=MA";
    QTest::newRow("Canadian province kept") << "1" << "Canada" << "QC" << "COUNTRY=Canada;STATE=QC";
    QTest::newRow("English name shorter in bytes") << "517" << QString::fromUtf8("Curaçao") << "-"
                                                   << "COUNTRY=Curacao";
    QTest::newRow("unknown entity keeps the row's name")
        << "999" << QString::fromUtf8("Guinée-Bis") << "-" << QString::fromUtf8("COUNTRY=Guinée-Bis");
    QTest::newRow("no entity number keeps the row's name")
        << "" << QString::fromUtf8("Réunion") << "" << QString::fromUtf8("COUNTRY=Réunion;STATE=");
    QTest::newRow("entity number that is no number") << "46 2" << "Afrique du Sud" << "-"
                                                     << "COUNTRY=Afrique du Sud";
}

void TestAdif::exportCountryAndState()
{
    QFETCH(QString, dxcc);
    QFETCH(QString, country);
    QFETCH(QString, state);
    QFETCH(QString, exported);
    setExportKeys({{"COUNTRY", "1"}, {"STATE", "1"}}); // COUNTRY follows DXCC even when DXCC is not written
    const qint64 id = m_db->insert({{"CALL", "Q1ABC"}, {"QSO_DATE", "20260101"}, {"DXCC", dxcc},
                                    {"COUNTRY", country}, {"STATE", state}, {"export", "N"}});
    QCOMPARE(ExportADIF(true).written, 1);
    // Read back: the lengths are the values' bytes, or the record would not read as written.
    QCOMPARE(readAll(m_tree->readFile("adif/KelvoranExport.adi")), exported);
    // The log keeps its own columns.
    QCOMPARE(m_db->value(id, "COUNTRY") + '|' + m_db->value(id, "STATE"), country + '|' + state);
}

void TestAdif::exportLastMarksExactlyTheWrittenRows()
{
    setExportKeys({{"CALL", "1"}, {"ExportQSL", "1"}});
    const qint64 sentY = m_db->insert({{"CALL", "Q1AAA"}, {"QSO_DATE", "20260101"}, {"QSL_SENT", "Y"}, {"export", "N"}});
    const qint64 sentN = m_db->insert({{"CALL", "Q2BBB"}, {"QSO_DATE", "20260102"}, {"QSL_SENT", "N"}, {"export", "N"}});
    const qint64 done = m_db->insert({{"CALL", "Q3CCC"}, {"QSO_DATE", "20260103"}, {"QSL_SENT", "N"}, {"export", "Y"}});

    QCOMPARE(ExportADIF(true).written, 2);
    QByteArray file = m_tree->readFile("adif/KelvoranExport.adi");
    QVERIFY(file.endsWith("<EOH>\n<CALL:5>Q1AAA<EOR>\n<CALL:5>Q2BBB<EOR>\n"));
    // Both written rows are marked; QSL_SENT goes from N to Y, a Y stays.
    QCOMPARE(m_db->value(sentY, "export") + m_db->value(sentY, "QSL_SENT"), QString("YY"));
    QCOMPARE(m_db->value(sentN, "export") + m_db->value(sentN, "QSL_SENT"), QString("YY"));
    QCOMPARE(m_db->value(done, "QSL_SENT"), QString("N"));

    // The second time only the header.
    QCOMPARE(ExportADIF(true).written, 0);
    QVERIFY(m_tree->readFile("adif/KelvoranExport.adi").endsWith("<EOH>\n"));

    // Without ExportQSL, QSL_SENT is left alone.
    setExportKeys({{"CALL", "1"}});
    const qint64 later = m_db->insert({{"CALL", "Q4DDD"}, {"QSO_DATE", "20260104"}, {"QSL_SENT", "N"}, {"export", "N"}});
    QCOMPARE(ExportADIF(true).written, 1);
    QCOMPARE(m_db->value(later, "export") + m_db->value(later, "QSL_SENT"), QString("YN"));
}

void TestAdif::exportFailureKeepsTheOldFileAndMarksNothing()
{
    setExportKeys({{"CALL", "1"}});
    m_db->insert({{"CALL", "Q1AAA"}, {"QSO_DATE", "20260101"}, {"export", "N"}});
    m_tree->writeFile("adif/KelvoranExport.adi", "the last good export\n");
    // The folder is missing.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, ExportADIF(true, logDatabasePath(), m_tree->file("gone/KelvoranExport.adi")));
    // The target is a folder: nothing can be written in its place.
    QDir().mkpath(m_tree->file("adif/folder.adi"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, ExportADIF(true, logDatabasePath(), m_tree->file("adif/folder.adi")));
    QCOMPARE(m_db->count("export='N'"), 1);
    QCOMPARE(m_tree->readFile("adif/KelvoranExport.adi"), QByteArray("the last good export\n"));
}

void TestAdif::roundTrip()
{
    QMap<QString, QString> all;
    for (const char *name : AdifExportFields::names())
        all[name] = "1";
    setExportKeys(all);
    QCOMPARE(import(kFixtures + "wsjtx_log.adi").imported, 3);
    QCOMPARE(import(kFixtures + "lotw_confirmations.adi").imported, 2);
    m_db->exec("UPDATE adif SET QSL_SENT='N' WHERE CALL='F5ABC'");
    m_db->exec("UPDATE adif SET QSL_SENT='Y' WHERE CALL='JA1XYZ'");
    const QStringList before = rows(*m_db);
    QCOMPARE(ExportADIF(false).written, 5);

    m_db->exec("DELETE FROM adif");
    QCOMPARE(import(m_tree->file("adif/KelvoranExport.adi")).imported, 5);
    // Exported in date order: compare as sets of rows.
    QStringList after = rows(*m_db);
    QStringList sortedBefore = before;
    sortedBefore.sort();
    after.sort();
    QCOMPARE(after, sortedBefore);
}

// A LoTW confirmation's STATE for a US station is kept for the call: the row has it with its
// zones, and the board's look-up knows it afterwards. An online state gives way; a STATE that
// is no US state, or a station outside the US, teaches nothing.
void TestAdif::importLearnsUsStates()
{
    QVERIFY(CallsignFacts::learnState("W6XYZ", "NV", CallsignFacts::Source::Online));
    QCOMPARE(LookupDataState("W6XYZ"), QStringLiteral("NV"));
    const QString path = m_tree->file("adif/states.adi");
    m_tree->writeFile("adif/states.adi",
                      "ARRL Logbook of the World Status Report\r\n<eoh>\r\n"
                      "<CALL:5>W6XYZ\r\n<BAND:3>20M\r\n<MODE:3>FT8\r\n<QSO_DATE:8>20260210\r\n<STATE:2>CA // California\r\n<eor>\r\n"
                      "<CALL:5>N7ABC\r\n<BAND:3>20M\r\n<MODE:3>FT8\r\n<QSO_DATE:8>20260211\r\n<STATE:2>ZZ\r\n<eor>\r\n"
                      "<CALL:6>VE3ABC\r\n<BAND:3>20M\r\n<MODE:3>FT8\r\n<QSO_DATE:8>20260212\r\n<STATE:2>ON\r\n<eor>\r\n");
    QCOMPARE(import(path).imported, 3);
    QCOMPARE(rows(*m_db, {"CALL", "STATE", "ITUZ", "CQZ"}),
             QStringList({"W6XYZ,CA,6,3", "N7ABC,,,", "VE3ABC,ON,4,4"}));
    QCOMPARE(LookupDataState("W6XYZ"), QStringLiteral("CA"));
    QCOMPARE(LookupDataState("N7ABC"), QString());
    QCOMPARE(LookupDataState("VE3ABC"), QString());
    // The operator's state stays when an online look-up says otherwise.
    QVERIFY(!CallsignFacts::learnState("W6XYZ", "NV", CallsignFacts::Source::Online));
    QCOMPARE(LookupDataState("W6XYZ"), QStringLiteral("CA"));
}

QTEST_GUILESS_MAIN(TestAdif)
#include "TestAdif.moc"
