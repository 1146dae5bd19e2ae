/*
 * Checks how ADIF logs are read, imported into the SQLite log and exported again. Each test gets a
 * scratch program tree with an empty log; files from the fixture folder or bytes built in the test
 * go in through AdifImport, stepped by hand, or through AdifImportJob, run as a whole. The results
 * are read back over a separate connection and compared as comma-joined rows, while exported files
 * are compared as bytes or parsed again with the reader. The tree sets the program's base
 * directory, so it has to exist before any path is asked for and outlive the connections into it.
 */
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
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <memory>
#include <sys/stat.h>

namespace {
// These files are read where they lie in the source tree, not copied into the scratch tree, so no
// test may write to them.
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

// Every record of the bytes as "NAME=value;NAME=value", with "cut=n" for the values cut at the
// record's <EOR> and "bad=n" for the tags skipped; records joined by " | ".
QString readAll(const QByteArray &bytes, bool *unterminated = nullptr)
{
    // One record object is reused for the whole file; next() fills it again at each call. The
    // question about an unterminated record comes after the loop, once the reader has reached the
    // end.
    AdifReader reader(bytes);
    AdifRecord record;
    QStringList records;
    while (reader.next(record) == AdifReader::Status::Record) {
        QStringList fields;
        // Names are put in capitals so that the expected texts do not depend on the letter case of
        // the tags; values stay as they were read.
        for (const AdifField &f : record.fields)
            fields << QString::fromLatin1(f.name.toByteArray().toUpper()) + QLatin1Char('=') + QString::fromUtf8(f.value);
        if (record.cutValues)
            fields << QStringLiteral("cut=%1").arg(record.cutValues);
        if (record.badTags)
            fields << QStringLiteral("bad=%1").arg(record.badTags);
        // The number shows up only when it differs from the record's position, counted from 1.
        // Expected texts without number= therefore also check the numbering.
        if (record.number != records.size() + 1)
            fields << QStringLiteral("number=%1").arg(record.number);
        records << fields.join(QLatin1Char(';'));
    }
    if (unterminated)
        *unterminated = reader.unterminatedRecord();
    return records.join(QStringLiteral(" | "));
}

// The columns the tests compare, in this order.
const QStringList kShown = {"CALL", "QSO_DATE", "TIME_ON", "TIME_OFF", "BAND", "MODE", "FREQ", "RST_SENT",
                            "RST_RCVD", "QSL_SENT", "QSL_RCVD", "GRIDSQUARE", "DXCC", "COUNTRY", "CQZ",
                            "ITUZ", "CONT", "STATE", "export"};

// Rows come in the order they were inserted. A NULL and an empty text both read as nothing here,
// so this function cannot tell them apart; missingValuesAreEmptyTexts() uses quote() for that.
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

// Qt Test calls init() and cleanup() around each test function and around each data row of it, so
// a row never sees the log left by the row before.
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
    void missingValuesAreEmptyTexts();
    void invisibleCharactersAreRefused_data();
    void invisibleCharactersAreRefused();
    void handEditedFile_data();
    void handEditedFile();
    void thousandsOfBadRecordsKeepTheMessageShort();
    void encodings_data();
    void encodings();
    void frequenciesComeBackFromAnExport();
    void badFiles_data();
    void badFiles();
    void unreadableFile();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void cancelStopsTheReading();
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
    void modesThroughImportAndExport_data();
    void modesThroughImportAndExport();
    void importLearnsUsStates();

private:
    AdifImport::Summary import(const QString &path, const QString &language = QStringLiteral("FR"));
    void setExportKeys(const QMap<QString, QString> &keys);

    // The three depend on one another in this order: the connection and the look-ups use files
    // inside the tree.
    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<FixtureDb> m_db;
    std::unique_ptr<ProgramContactLookups> m_lookups;
};

// The tree comes first: its constructor sets the base directory from which logDatabasePath() is
// worked out, and layProgramTree() creates the log that the fixture connection then opens.
void TestAdif::init()
{
    m_tree = std::make_unique<TestDataTree>();
    // K1ABC in MA is the one call the callsign database holds. Rows that expect MA without a STATE
    // in the file get it from here.
    QVERIFY(m_tree->layProgramTree({"'K1ABC','MA','Y','N'"}));
    // The export does not create its folder, as exportFailureKeepsTheOldFileAndMarksNothing()
    // shows, so the default one is made here.
    QDir().mkpath(m_tree->file("adif"));
    m_db = std::make_unique<FixtureDb>(logDatabasePath());
    m_lookups = std::make_unique<ProgramContactLookups>();
}

// Reverse order of init(): the connection has to be closed before the tree removes the folder that
// holds its database file.
void TestAdif::cleanup()
{
    m_lookups.reset();
    m_db.reset();
    m_tree.reset();
}

// Imports a whole file with the plain stepped class and returns its counts. An error from start()
// is not caught here and leaves as an exception.
AdifImport::Summary TestAdif::import(const QString &path, const QString &language)
{
    AdifImport import(logDatabasePath(), *m_lookups, language);
    import.start(path);
    // step() takes the number of records to insert and answers true while there is more to do. Two
    // at a time makes even a file of three records pass through more than one transaction.
    while (import.step(2)) {
    }
    return import.summary();
}

// Sets the export's choice of fields from scratch. Names missing from keys are written as 0, so
// nothing stays switched on from an earlier call in the same test.
void TestAdif::setExportKeys(const QMap<QString, QString> &keys)
{
    IniFile config(AppPaths::configFile());
    for (const char *name : AdifExportFields::names())
        config.writeText("LogADIF", name, keys.value(name, "0"));
    // ExportQSL chooses no field: with it at 1, an export that marks its rows also sets their
    // QSL_SENT to Y.
    config.writeText("LogADIF", "ExportQSL", keys.value("ExportQSL", "0"));
}

// Each row gives the bytes of a file, the text readAll() should make of them, and whether the file
// ends inside a record.
void TestAdif::reader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("records");
    QTest::addColumn<bool>("unterminated");

    QTest::newRow("plain") << QByteArray("<CALL:5>Q1ABC<BAND:3>20m<EOR>") << "CALL=Q1ABC;BAND=20m" << false;
    QTest::newRow("lower case, blanks, line per record")
        << QByteArray("<call:5>Q1ABC <band:3>20M <eor>\n<call:4>Q2AB <eor>\n") << "CALL=Q1ABC;BAND=20M | CALL=Q2AB"
        << false;
    // The header holds a well-formed field, ADIF_VER. It must not turn up in the first record, so
    // reading of fields starts after EOH.
    QTest::newRow("header text and fields are no record")
        << QByteArray("Some log\n<ADIF_VER:5>3.0.4\n<EOH>\n<CALL:5>Q1ABC<EOR>") << "CALL=Q1ABC" << false;
    QTest::newRow("header text with a < in it")
        << QByteArray("Export <by> me: 1 < 2\n<EOH><CALL:5>Q1ABC<EOR>") << "CALL=Q1ABC" << false;
    QTest::newRow("no header") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:5>Q2ABC<EOR>") << "CALL=Q1ABC | CALL=Q2ABC"
                               << false;
    QTest::newRow("type indicators") << QByteArray("<CALL:5:S>Q1ABC<QSO_DATE:8:d>20260101<EOR>")
                                     << "CALL=Q1ABC;QSO_DATE=20260101" << false;
    // The 14 bytes of the comment are taken by length alone. The EOH inside them neither ends a
    // header nor counts as a tag, and the CALL tag starts right behind the value's last <.
    QTest::newRow("value holding < and a tag")
        << QByteArray("<COMMENT:14>a <EOH> b < c<<CALL:5>Q1ABC<EOR>") << "COMMENT=a <EOH> b < c<;CALL=Q1ABC" << false;
    QTest::newRow("comments after values, CR LF")
        << QByteArray("<eoh>\r\n<QSO_DATE:8>20260210 // QSO Date\r\n<CALL:5>Q1ABC\r\n<eor>\r\n")
        << "QSO_DATE=20260210;CALL=Q1ABC" << false;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<CALL:5>Q1ABC<EOR>") << "CALL=Q1ABC" << false;
    // The name has 10 characters but 11 bytes, as é takes two. The literal is split after xA9
    // because the e that follows is a hex digit and would be taken into the escape.
    QTest::newRow("UTF-8 value taken by bytes")
        << QByteArray("<COUNTRY:11>Guin\xC3\xA9" "e-Bis<EOR>") << QString::fromUtf8("COUNTRY=Guinée-Bis") << false;
    // The second EOR closes a record without fields. It still counts as a record, which is why the
    // expected text ends with a separator and nothing behind it.
    QTest::newRow("empty value and empty record") << QByteArray("<STATE:0><EOR><EOR>") << "STATE= | " << false;
    // Fields without an EOR give no record at all; only the flag reports them.
    QTest::newRow("no <EOR>") << QByteArray("<CALL:5>Q1ABC<BAND:3>20m") << "" << true;
    QTest::newRow("last record without <EOR>") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:5>Q2ABC") << "CALL=Q1ABC"
                                               << true;
    QTest::newRow("empty file") << QByteArray() << "" << false;
    // A single < with nothing behind it does not count as a record left open, whereas the cut tag
    // name in a row further down does.
    QTest::newRow("a lone < at the end") << QByteArray("<CALL:5>Q1ABC<EOR><") << "CALL=Q1ABC" << false;
    // A value shortened by hand, its length not: the value ends at the record's <EOR> and the
    // next record stays whole, whatever the length and the <EOR>'s letter case.
    QTest::newRow("length running into <EOR>")
        << QByteArray("<CALL:5>Q1ABC<NAME:6>Joe<EOR>\n<CALL:5>Q2ABC<EOR>") << "CALL=Q1ABC;NAME=Joe;cut=1 | CALL=Q2ABC"
        << false;
    // Twelve bytes from Joe would run over the eor and into the next tag as far as CAL. Cutting at
    // the eor keeps Q2ABC a record of its own.
    QTest::newRow("length running over <eor> into the next record")
        << QByteArray("<NAME:12>Joe<eor><CALL:5>Q2ABC<EOR><CALL:5>Q3ABC<EOR>")
        << "NAME=Joe;cut=1 | CALL=Q2ABC | CALL=Q3ABC" << false;
    QTest::newRow("length larger than the rest")
        << QByteArray("<CALL:5>Q1ABC<EOR><CALL:50>Q2ABC<EOR>") << "CALL=Q1ABC | CALL=Q2ABC;cut=1" << false;
    // The number does not fit in 64 bits. It is handled as a length that is too large, giving
    // cut=1 and the call, not as an unreadable tag.
    QTest::newRow("huge length") << QByteArray("<CALL:99999999999999999999999>Q1ABC<EOR>") << "CALL=Q1ABC;cut=1"
                                 << false;
    // A tag that cannot be read is skipped; the record and the file go on.
    QTest::newRow("letters for a length")
        << QByteArray("<CALL:5>Q1ABC<NAME:abc>Joe<BAND:3>20m<EOR><CALL:5>Q2ABC<EOR>")
        << "CALL=Q1ABC;BAND=20m;bad=1 | CALL=Q2ABC" << false;
    // A negative length makes the tag unreadable, and the text behind it is passed over like any
    // text between fields. The record remains, with no field but with its number.
    QTest::newRow("negative length") << QByteArray("<CALL:-5>Q1ABC<EOR><CALL:5>Q2ABC<EOR>") << "bad=1 | CALL=Q2ABC"
                                     << false;
    // The blank before the > is enough to make the length unreadable.
    QTest::newRow("tag not closed") << QByteArray("<CALL:5 >Q1ABC<BAND:3>20m<EOR>") << "BAND=20m;bad=1" << false;
    // The < of the next tag ends the broken one, so the broken tag does not take CALL down with
    // it.
    QTest::newRow("tag cut by the next tag") << QByteArray("<NAME:3<CALL:5>Q1ABC<EOR>") << "CALL=Q1ABC;bad=1" << false;
    // There is no EOR to cut the value at, so the whole last record is dropped, its good CALL
    // included, and reported as unterminated.
    QTest::newRow("length past the end, no <EOR> after")
        << QByteArray("<CALL:5>Q1ABC<EOR><CALL:5>Q2ABC<NAME:50>Joe") << "CALL=Q1ABC" << true;
    QTest::newRow("truncated inside a value") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:5>Q2") << "CALL=Q1ABC" << true;
    QTest::newRow("truncated inside a tag") << QByteArray("<CALL:5>Q1ABC<EOR><CALL:") << "CALL=Q1ABC" << true;
    QTest::newRow("truncated in a name") << QByteArray("<CALL:5>Q1ABC<EOR><CAL") << "CALL=Q1ABC" << true;
    // The size is passed because the bytes start with a zero, where a constructor taking only the
    // pointer would stop and leave nothing to test.
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\xff\xfe<<<\x80\x81>>\x00 \x7f", 15) << "" << false;
}

void TestAdif::reader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, records);
    QFETCH(bool, unterminated);
    bool open = false;
    QCOMPARE(readAll(bytes, &open), records);
    QCOMPARE(open, unterminated);
    // countRecords() has to agree with next(). The expected number comes from the joined text: one
    // separator means two records, and an empty text none. For this reason no row may hold just
    // one empty record, which would also give an empty text.
    QCOMPARE(AdifReader::countRecords(bytes), int(records.isEmpty() ? 0 : records.count(QStringLiteral(" | ")) + 1));
}

void TestAdif::importFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("summary");

    // CALL,QSO_DATE,TIME_ON,TIME_OFF,BAND,MODE,FREQ,RST_SENT,RST_RCVD,QSL_SENT,QSL_RCVD,GRIDSQUARE,DXCC,COUNTRY,CQZ,ITUZ,CONT,STATE,export
    // The file's frequency is kept as written; QSL flags the file does not give are "N", as for a
    // QSO logged by hand (WSJT-X never writes them).
    QTest::newRow("wsjtx_log.adi")
        << "wsjtx_log.adi"
        << QStringList{QString::fromUtf8("K1ABC,20260301,1200,1201,20m,FT8,14.075500,-10,-12,N,N,FN42,291,États-Unis,5,8,NA,MA,Y"),
                       "JA1XYZ,20260302,0815,0816,40m,FT4,7.047500,-05,+02,N,N,PM95,339,Japon,25,45,AS,-,Y",
                       "F5ABC,20260303,1900,1903,30m,JT65,10.138000,-15,-18,N,N,JN03,227,France,14,27,EU,-,Y"}
        << "3 QSO";
    // Written by WSJT-X 2.6.1 itself through "Log QSO" (its header, FT4 as MFSK, a comment whose
    // length counts characters, not bytes).
    QTest::newRow("genuine wsjtx_log.adi")
        << "wsjtx_log_genuine.adi"
        << QStringList{QString::fromUtf8("K1ABC,20261215,2059,2059,20m,FT8,14.075500,-15,-12,N,N,FN42,291,États-Unis,5,8,NA,MA,Y"),
                       "JA1XYZ,20261215,2059,2059,20m,FT4,14.081500,+02,-05,N,N,PM95,339,Japon,25,45,AS,-,Y"}
        << "2 QSO";
    // To the plain AdifImport a LoTW report is a file like any other: its records become new rows,
    // with QSL_RCVD at Y as the file says.
    QTest::newRow("LoTW confirmations")
        << "lotw_confirmations.adi"
        << QStringList{"JA1XYZ,20260210,0830,,20m,FT8,14.07600,,,N,Y,,339,Japon,25,45,AS,-,Y",
                       QString::fromUtf8("K1ABC,20260215,2015,,20m,JT65,14.07400,,,N,Y,,291,États-Unis,5,8,NA,MA,Y")}
        << "2 QSO";
    // Type indicators are read; DXCC of length 0 keeps the entity's number; a record without a
    // call is skipped and named, one with an unreadable date imported with the date empty and
    // named; the last record has no <EOR>.
    QTest::newRow("type indicators, byte order mark")
        << "typed_bom.adi"
        << QStringList{"G4ABC,20250101,0930,,15m,JT9,21.078,-07,,N,N,,223,Angleterre,14,27,EU,-,Y",
                       "G4XYZ,,,,,FT8,,,,N,N,,223,Angleterre,14,27,EU,-,Y",
                       "G3AAA,20250104,,,,FT8,,,,N,N,,223,Angleterre,14,27,EU,-,Y"}
        << QString::fromUtf8("3 QSO importé(s).\n1 enregistrement(s) ignoré(s) : 1 sans indicatif.\n"
                             "Enregistrements ignorés : n° 2 20250102.\n"
                             "1 QSO importé(s) avec la date vide (absente ou impossible dans le fichier), à corriger "
                             "dans la fenêtre du log : n° 3 G4XYZ 2025-1-3.\n"
                             "Le fichier se termine par un enregistrement sans <EOR> : il n'est pas importé.");
}

// Runs the same file through both ways of importing, so a difference between the stepped class and
// the job shows as a differing row or message.
void TestAdif::importFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QFETCH(QString, summary);
    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    import.start(kFixtures + file);
    // One record per step, so each record is committed by itself.
    while (import.step(1)) {
    }
    // The error is looked at before the rows, so that a failure prints its text and not just a row
    // mismatch.
    QVERIFY2(import.summary().error.isEmpty(), qPrintable(import.summary().error));
    QCOMPARE(rows(*m_db), expected);
    QVERIFY2(summaryOf(import).contains(summary), qPrintable(summaryOf(import)));
    QVERIFY(summaryOf(import).contains(file));
    // The window's way (on a thread, the records worked out ahead on another) gives the same rows
    // and the same message, into the emptied log (a second import skips the records already in
    // it: TestLotw). A LoTW report chosen there confirms the log's rows instead (TestLotw).
    QVERIFY(m_db->exec("DELETE FROM adif"));
    // run() is called on the test's own thread and returns when the import is over, so the summary
    // can be read right after it.
    AdifImportJob job(logDatabasePath(), kFixtures + file, "FR");
    job.run();
    // The job recognises the report and confirms existing rows where the plain class inserts. The
    // log was emptied just above, so there is nothing to confirm and the count must stay 0.
    if (file == QLatin1String("lotw_confirmations.adi")) {
        QVERIFY(job.lotwSync().has_value());
        QCOMPARE(m_db->count(), 0);
        return;
    }
    QVERIFY2(job.summary().error.isEmpty(), qPrintable(job.summary().error));
    QCOMPARE(job.summary().imported, expected.size());
    QCOMPARE(rows(*m_db), expected);
    QCOMPARE(job.summaryText(AdifImportTexts::fromLanguageFile()), summaryOf(import));
}

// Each row maps one record without touching the log. The expected text follows the column order of
// kShown, and its last value is Y because an imported contact counts as already exported.
void TestAdif::recordMapping_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    // This record also checks the normal forms: the band 20M is stored as 20m and the time 123456
    // as 1234. FREQ stays empty because the file gives none and FT8 gets no standard value here.
    const QByteArray lower = "<call:6>JA1XYZ<band:3>20M<mode:3>FT8<qso_date:8>20260301<time_on:6>123456";
    QTest::newRow("lower-case tags, FT8 without FREQ")
        << lower + "<eor>" << "FR" << "JA1XYZ,20260301,1234,,20m,FT8,,,,N,N,,339,Japon,25,45,AS,-,Y";
    // The replacement works on a copy, since lower is shared with the row above, and changes the
    // length together with the mode name.
    QTest::newRow("JT65 gets the standard frequency")
        << QByteArray(lower).replace("<mode:3>FT8", "<mode:4>JT65") + "<eor>" << "EN"
        << "JA1XYZ,20260301,1234,,20m,JT65,14.076,,,N,N,,339,Japan,25,45,AS,-,Y";
    // The language decides only the country's name. German gives Japan as English does, and
    // Italian in the next row gives nothing, while number, zones and continent stay the same.
    QTest::newRow("JT9 on 2 m, German names the country in English")
        << QByteArray("<CALL:6>JA1XYZ<BAND:2>2m<MODE:3>JT9<QSO_DATE:8>20260301<EOR>") << "DE"
        << "JA1XYZ,20260301,,,2m,JT9,144.489,,,N,N,,339,Japan,25,45,AS,-,Y";
    QTest::newRow("a language without names leaves the country empty")
        << QByteArray("<CALL:6>JA1XYZ<BAND:2>2m<MODE:3>JT9<QSO_DATE:8>20260301<EOR>") << "IT"
        << "JA1XYZ,20260301,,,2m,JT9,144.489,,,N,N,,339,,25,45,AS,-,Y";
    // FREQ is kept as written when it is a number of megahertz (an export gives it back); beyond
    // the log's ten characters, its trailing zeros go, then it is rounded.
    const QByteArray jt65 = "<CALL:6>JA1XYZ<BAND:3>20m<MODE:4>JT65<QSO_DATE:8>20260301";
    const QString jt65Row = "JA1XYZ,20260301,,,20m,JT65,%1,,,N,N,,339,Japon,25,45,AS,-,Y";
    // Pairs of the tag in the file and the text stored. 144.1740006789 is rounded to 144.174001,
    // which is exactly ten characters. 14MHz and 14,074 are not numbers, so they end up like the
    // empty FREQ, with JT65's standard 14.076 for the band.
    const QList<QPair<QByteArray, QString>> frequencies = {
        {"<FREQ:2>14", "14"}, {"<FREQ:8>7.079439", "7.079439"}, {"<FREQ:8>10.13790", "10.13790"},
        {"<FREQ:8> 14.076 ", "14.076"}, {"<FREQ:13>14.0740000000", "14.074"}, {"<FREQ:14>144.1740006789", "144.174001"},
        {"<FREQ:5>14MHz", "14.076"}, {"<FREQ:6>14,074", "14.076"}, {"<FREQ:0>", "14.076"}};
    for (const auto &[freq, stored] : frequencies)
        QTest::addRow("FREQ %s", freq.constData()) << jt65 + freq + "<EOR>" << "FR" << jt65Row.arg(stored);
    // The second CALL and the second date are ignored. The file's DXCC 291 wins over the number of
    // the call's own entity, 339, but the country, zones and continent still come from the call,
    // hence Japon beside 291.
    QTest::newRow("first occurrence counts, DXCC of length 3")
        << QByteArray("<CALL:6>JA1XYZ<CALL:5>K1ABC<QSO_DATE:8>20260301<QSO_DATE:8>20270101<DXCC:3>291<EOR>") << "FR"
        << "JA1XYZ,20260301,,,,,,,,N,N,,291,Japon,25,45,AS,-,Y";
    // Entity and continent are known from the call, but a US station's zones depend on its state.
    // With no state known, state and zones are left empty, not filled with a dash or a guess.
    QTest::newRow("US station unknown to the callsign database")
        << QByteArray("<CALL:5>W9ZZZ<QSO_DATE:8>20260301<EOR>") << "FR"
        << QString::fromUtf8("W9ZZZ,20260301,,,,,,,,N,N,,291,États-Unis,,,NA,,Y");
    // The backslash before the third question mark stops two question marks and the < behind them
    // from forming a trigraph, which some language modes turn into a brace.
    QTest::newRow("unknown call keeps the entity values empty")
        << QByteArray("<CALL:3>??\?<QSO_DATE:8>20260301<QSL_SENT:1>N<QSL_RCVD:1>Y<EOR>") << "FR"
        << "???,20260301,,,,,,,,N,Y,,,,,,,,Y";
    // A time of three digits and one with letters are stored empty, and the record is still
    // imported with its good date.
    QTest::newRow("short time and date are unreadable")
        << QByteArray("<CALL:6>JA1XYZ<QSO_DATE:8>20260301<TIME_ON:3>123<TIME_OFF:4>12ab<EOR>") << "FR"
        << "JA1XYZ,20260301,,,,,,,,N,N,,339,Japon,25,45,AS,-,Y";
    // A length of 0 and a value of one blank are both taken as no flag and become N.
    QTest::newRow("empty QSL flags are not yet sent nor received")
        << QByteArray("<CALL:6>JA1XYZ<QSO_DATE:8>20260301<QSL_SENT:0><QSL_RCVD:1> <EOR>") << "FR"
        << "JA1XYZ,20260301,,,,,,,,N,N,,339,Japon,25,45,AS,-,Y";
}

// Feeds one record straight to the mapper, so a failure here points at the mapping and not at the
// database or the stepping.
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
        // The mapped row is indexed by position in AdifImportColumns::names(). Looking the
        // position up by name keeps the test independent of that order, but each name in kShown
        // has to exist there, or the index would lie past the end.
        const auto &names = AdifImportColumns::names();
        const auto at = std::find_if(names.begin(), names.end(), [&](const char *n) { return column == QLatin1String(n); });
        values << row[at - names.begin()];
    }
    QCOMPARE(values.join(','), expected);
}

void TestAdif::missingValuesAreEmptyTexts()
{
    // A value the record does not give is stored as an empty text, as every other write of the
    // program does (other programs reading the log compare with ''), the window's way (on
    // threads) as the plain one; absent QSL flags are "N".
    m_tree->writeFile("one.adi", "<CALL:5>G3AAA<QSO_DATE:8>20250104<BAND:0><MODE:3>FT8<RST_SENT:0><EOR>\n"
                                 "<CALL:5>G3BBB<QSO_DATE:8>20250230<EOR>\n");
    import(m_tree->file("one.adi"));
    // The same file goes in a second time through the job, which is why the expected rows appear
    // twice below.
    AdifImportJob job(logDatabasePath(), m_tree->file("one.adi"), "FR");
    job.run();
    // quote() writes an empty text as two quote marks and a NULL as the word NULL. Read directly,
    // both would give the same empty QString and the test could not fail.
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec("SELECT quote(CALL), quote(QSO_DATE), quote(BAND), quote(RST_SENT), quote(TIME_ON), quote(FREQ), "
                   "quote(GRIDSQUARE), quote(QSL_SENT), quote(QSL_RCVD), quote(COUNTRY) FROM adif ORDER BY id"));
    QStringList stored;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 10; ++i)
            values << q.value(i).toString();
        stored << values.join(',');
    }
    // 20250230 names a day that does not exist, so the second contact is stored with an empty
    // date.
    const QStringList expected = {"'G3AAA','20250104','','','','','','N','N','Angleterre'",
                                  "'G3BBB','','','','','','','N','N','Angleterre'"};
    QCOMPARE(stored, expected + expected);
    QCOMPARE(m_db->count("QSL_SENT='N' AND QSL_RCVD='N'"), 4);
}

// Format characters are invisible: a call, a locator or a report holding one (a right-to-left
// override, an isolate, a zero-width character, a tag character) is refused as a control
// character is, and the message shows it as "?".
void TestAdif::invisibleCharactersAreRefused_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("shownCall");
    // qstrlen() counts bytes, as ADIF lengths do: K1AB with a right-to-left override inside is 7
    // long, four letters and three bytes for the mark.
    const auto record = [](const char *call, const char *grid, const char *report) {
        return QByteArray("<CALL:") + QByteArray::number(qstrlen(call)) + ">" + call + "<GRIDSQUARE:"
            + QByteArray::number(qstrlen(grid)) + ">" + grid + "<RST_SENT:" + QByteArray::number(qstrlen(report))
            + ">" + report + "<QSO_DATE:8>20260301<EOR>";
    };
    QTest::newRow("right-to-left override in the call") << record("K1\u202EAB", "FN42", "-10") << "K1?AB";
    // Here the call itself is fine and is shown unchanged; it is the locator that gets the record
    // refused.
    QTest::newRow("isolate in the locator") << record("K1AB", "FN\u206642", "-10") << "K1AB";
    QTest::newRow("left-to-right mark in a report") << record("K1AB", "FN42", "-\u200E10") << "K1AB";
    QTest::newRow("zero width space in the call") << record("K1\u200BAB", "FN42", "-10") << "K1?AB";
    QTest::newRow("byte order mark in the call") << record("K1AB\uFEFF", "FN42", "-10") << "K1AB?";
    // This character lies above U+FFFF and takes two UTF-16 units, each replaced by itself, hence
    // two question marks.
    QTest::newRow("tag character in the call") << record("K1\U000E0041AB", "FN42", "-10") << "K1??AB";
}

// map() only reports the refusal. The text for the operator comes from name(), so it is checked
// separately that the invisible character does not reach the message.
void TestAdif::invisibleCharactersAreRefused()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, shownCall);
    AdifReader reader(record);
    AdifRecord r;
    QCOMPARE(reader.next(r), AdifReader::Status::Record);
    AdifRecordMapper mapper(*m_lookups, "EN");
    ImportedRow row;
    QCOMPARE(mapper.map(r, row), AdifRecordMapper::Outcome::ControlCharacter);
    QCOMPARE(mapper.name(r).call, shownCall);
}

// A log edited by hand: lengths not updated after a value was shortened, tags with no readable
// length, impossible dates, a line feed and a tab inside values, control characters in a call, a
// locator and a report. Every QSO that can be is imported, and the message names the records
// the operator should look at, in the interface's language.
void TestAdif::handEditedFile_data()
{
    // The file has 13 records: ten are imported and three skipped. Numbers in the message are
    // positions in the file, with skipped records counted, and the same records must be named in
    // all four languages.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("summary");
    QTest::newRow("FR") << "FR"
                        << QString::fromUtf8(
                               "Import de hand_edited.adi\n"
                               "10 QSO importé(s).\n"
                               "3 enregistrement(s) ignoré(s) : 3 avec un caractère de contrôle dans l'indicatif, le "
                               "locator ou un report.\n"
                               "Enregistrements ignorés : n° 10 M0?AB 20260305, n° 11 M0CDE 20260305, n° 12 M0EFG 20260305.\n"
                               "5 QSO importé(s) avec la date vide (absente ou impossible dans le fichier), à corriger "
                               "dans la fenêtre du log : n° 4 G4ABC 99999999, n° 5 G4ABD 20261399, n° 6 G4ABE 00000000, "
                               "n° 7 G4ABF 20260230, n° 8 G4ABG.\n"
                               "2 enregistrement(s) dont une longueur dépasse le <EOR> (valeur coupée au <EOR>) : n° 1 "
                               "K1ABC 20260301, n° 2 JA1XYZ 20260302.\n"
                               "1 enregistrement(s) avec une balise illisible, ignorée (le reste de l'enregistrement est "
                               "lu) : n° 3 F5ABC 20260303.");
    QTest::newRow("EN") << "EN"
                        << QString::fromUtf8(
                               "Import of hand_edited.adi\n"
                               "10 QSO(s) imported.\n"
                               "3 record(s) skipped: 3 with a control character in the call, the locator or a report.\n"
                               "Records skipped: record 10 M0?AB 20260305, record 11 M0CDE 20260305, record 12 M0EFG "
                               "20260305.\n"
                               "5 QSO(s) imported with an empty date (missing or impossible in the file), to be corrected "
                               "in the log window: record 4 G4ABC 99999999, record 5 G4ABD 20261399, record 6 G4ABE "
                               "00000000, record 7 G4ABF 20260230, record 8 G4ABG.\n"
                               "2 record(s) with a length running past <EOR> (value cut at <EOR>): record 1 K1ABC "
                               "20260301, record 2 JA1XYZ 20260302.\n"
                               "1 record(s) with an unreadable tag, skipped (the rest of the record is read): record 3 "
                               "F5ABC 20260303.");
    QTest::newRow("DE") << "DE"
                        << QString::fromUtf8(
                               "Import von hand_edited.adi\n"
                               "10 QSO(s) importiert.\n"
                               "3 Datensatz/Datensätze übersprungen: 3 mit einem Steuerzeichen im Rufzeichen, im Locator "
                               "oder in einem Rapport.\n"
                               "Übersprungene Datensätze: Nr. 10 M0?AB 20260305, Nr. 11 M0CDE 20260305, Nr. 12 M0EFG "
                               "20260305.\n"
                               "5 QSO(s) mit leerem Datum importiert (in der Datei fehlend oder unmöglich), im Log-Fenster "
                               "zu korrigieren: Nr. 4 G4ABC 99999999, Nr. 5 G4ABD 20261399, Nr. 6 G4ABE 00000000, Nr. 7 "
                               "G4ABF 20260230, Nr. 8 G4ABG.\n"
                               "2 Datensatz/Datensätze mit einer Länge über das <EOR> hinaus (Wert am <EOR> "
                               "abgeschnitten): Nr. 1 K1ABC 20260301, Nr. 2 JA1XYZ 20260302.\n"
                               "1 Datensatz/Datensätze mit einem unlesbaren Tag, übersprungen (der Rest des Datensatzes "
                               "wird gelesen): Nr. 3 F5ABC 20260303.");
    QTest::newRow("FI") << "FI"
                        << QString::fromUtf8(
                               "Tuonti: hand_edited.adi\n"
                               "10 QSO:ta tuotu.\n"
                               "3 tietuetta ohitettu: 3, joiden tunnuksessa, lokaattorissa tai raportissa on ohjausmerkki.\n"
                               "Ohitetut tietueet: tietue 10 M0?AB 20260305, tietue 11 M0CDE 20260305, tietue 12 M0EFG "
                               "20260305.\n"
                               "5 QSO:ta tuotu tyhjällä päivämäärällä (puuttuu tiedostosta tai on mahdoton), korjaa ne "
                               "loki-ikkunassa: tietue 4 G4ABC 99999999, tietue 5 G4ABD 20261399, tietue 6 G4ABE "
                               "00000000, tietue 7 G4ABF 20260230, tietue 8 G4ABG.\n"
                               "2 tietuetta, joissa pituus ulottuu <EOR>-merkin yli (arvo katkaistu <EOR>-merkin "
                               "kohdalta): tietue 1 K1ABC 20260301, tietue 2 JA1XYZ 20260302.\n"
                               "1 tietuetta, joissa on lukukelvoton tagi; se ohitettiin (tietueen muu osa luettiin): "
                               "tietue 3 F5ABC 20260303.");
}

// Two languages are at work. The Lang key written here chooses the wording of the message, while
// the FR given to the import chooses the country names, so the expected rows are the same for the
// four data rows.
void TestAdif::handEditedFile()
{
    QFETCH(QString, language);
    QFETCH(QString, summary);
    IniFile(AppPaths::configFile()).writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), language);
    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    import.start(kFixtures + "hand_edited.adi");
    while (import.step(3)) {
    }
    QCOMPARE(summaryOf(import), summary);
    // CALL,QSO_DATE,TIME_ON,TIME_OFF,BAND,MODE,FREQ,RST_SENT,RST_RCVD,QSL_SENT,QSL_RCVD,GRIDSQUARE,DXCC,COUNTRY,CQZ,ITUZ,CONT,STATE,export
    const QString england = "N,N,,223,Angleterre,14,27,EU,-,Y";
    // The five G4AB contacts keep all but their dates. The three refused M0 records are absent,
    // and M0XYZ, which follows them in the file, is present, so a refusal does not end the import.
    const QStringList expected = {
        QString::fromUtf8("K1ABC,20260301,1200,,20m,FT8,14.075123,,,N,N,,291,États-Unis,5,8,NA,MA,Y"),
        // The value of the length 500 ends at the <EOR>: the report inside it is lost, the next
        // record is whole.
        "JA1XYZ,20260302,,,40m,FT8,,,,N,N,,339,Japon,25,45,AS,-,Y",
        "F5ABC,20260303,,,30m,JT65,10.138,,-15,N,N,,227,France,14,27,EU,-,Y",
        "G4ABC,,,,15m,FT8,,,," + england, "G4ABD,,,,15m,FT8,,,," + england, "G4ABE,,,,15m,FT8,,,," + england,
        "G4ABF,,,,15m,FT8,,,," + england, "G4ABG,,,,15m,FT8,,,," + england,
        "G4T B,20260304,,,17m,FT 8,,,," + england,
        "M0XYZ,20260306,,,20m,FT8,14.07410,,," + england};
    QCOMPARE(rows(*m_db), expected);
    QCOMPARE(import.summary().imported, 10);
    // The window's way (on threads) gives the same rows and message, into the emptied log.
    QVERIFY(m_db->exec("DELETE FROM adif"));
    AdifImportJob job(logDatabasePath(), kFixtures + "hand_edited.adi", "FR");
    job.run();
    QCOMPARE(job.summaryText(AdifImportTexts::fromLanguageFile()), summary);
    QCOMPARE(rows(*m_db), expected);
}

// Checks that the message names a few examples per kind of trouble and counts the others, so its
// size does not grow with the file.
void TestAdif::thousandsOfBadRecordsKeepTheMessageShort()
{
    QByteArray bytes;
    // Each third of the records has its own trouble: an impossible date, an unreadable NAME tag,
    // or no call. The first two kinds are imported, 2000 in all, and the last 1000 are skipped.
    // Record numbers are i + 1, so the skipped ones are 3, 6, 9 and so on.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray call = "Q" + QByteArray::number(i);
        const QByteArray record = "<CALL:" + QByteArray::number(call.size()) + ">" + call;
        if (i % 3 == 0)
            bytes += record + "<QSO_DATE:8>20261399<EOR>\n";
        else if (i % 3 == 1)
            bytes += record + "<QSO_DATE:8>20260101<NAME:x>Jo<EOR>\n";
        else
            bytes += "<QSO_DATE:8>20260101<EOR>\n";
    }
    m_tree->writeFile("many.adi", bytes);
    const AdifImport::Summary summary = import(m_tree->file("many.adi"));
    QCOMPARE(summary.imported, 2000);
    const QString text = AdifImport::summaryText(summary, 3000, AdifImportTexts::fromLanguageFile());
    // Six lines: the title, the imported count, the skipped count, the list of skipped records,
    // the empty dates and the unreadable tags.
    QCOMPARE(text.count(QLatin1Char('\n')), 5);
    QVERIFY2(text.size() < 1200, qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("1000 enregistrement(s) ignoré(s) : 1000 sans indicatif.\nEnregistrements "
                                             "ignorés : n° 3 20260101, n° 6 20260101, n° 9 20260101, n° 12 20260101, n° 15 "
                                             "20260101 et 995 autre(s).")),
             qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("1000 QSO importé(s) avec la date vide")), qPrintable(text));
    // Impossible dates fall on records 1, 4, 7, 10 and 13. Record 13 is therefore the fifth and
    // last one named, and its call is Q12 because calls count from 0.
    QVERIFY2(text.contains(QString::fromUtf8("n° 13 Q12 20261399 et 995 autre(s).")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("1000 enregistrement(s) avec une balise illisible")), qPrintable(text));
}

// A file that is not valid UTF-8 is read as Windows-1252 (older loggers write it, or Latin-1),
// and the message says so; a UTF-8 file is read as UTF-8.
void TestAdif::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stored"); // CALL,RST_SENT
    QTest::addColumn<bool>("windows1252");
    // The bytes for Œ, € and the opening quote mark are control codes in Latin-1 and letters or
    // signs only in Windows-1252, so reading the file as Latin-1 would not give these texts.
    const QByteArray windows = fixture("windows1252.adi");
    const QStringList accented = {QString::fromUtf8("F5éèA,"), QString::fromUtf8("FŒABC,€-5")};
    QTest::newRow("Windows-1252") << windows << accented << true;
    // The UTF-8 twin is made from the same file, and each length changes with its value: F5éèA
    // grows from 5 bytes to 7 and €-5 from 3 to 5. With the old lengths the values would be cut
    // inside a character.
    QByteArray utf8 = windows;
    utf8.replace("<CALL:5>F5\xE9\xE8" "A", "<CALL:7>F5\xC3\xA9\xC3\xA8" "A")
        .replace("<NAME:7>Ren\xE9" "e \x93", "<NAME:10>Ren\xC3\xA9" "e \xE2\x80\x9C")
        .replace("<CALL:5>F\x8C" "ABC", "<CALL:6>F\xC5\x92" "ABC")
        .replace("<RST_SENT:3>\x80-5", "<RST_SENT:5>\xE2\x82\xAC-5");
    QTest::newRow("the same in UTF-8") << utf8 << accented << false;
    QTest::newRow("UTF-8 with a byte order mark") << "\xEF\xBB\xBF" + utf8 << accented << false;
}

void TestAdif::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stored);
    QFETCH(bool, windows1252);
    m_tree->writeFile("old.adi", bytes);
    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    import.start(m_tree->file("old.adi"));
    while (import.step(10)) {
    }
    QCOMPARE(rows(*m_db, {"CALL", "RST_SENT"}), stored);
    const QString sentence = QString::fromUtf8("Le fichier n'est pas en UTF-8 : il a été lu en Windows-1252.");
    // Compared with the flag, not merely looked for: the sentence must also be missing when the
    // file is UTF-8.
    QCOMPARE(summaryOf(import).contains(sentence), windows1252);
    AdifImportJob job(logDatabasePath(), m_tree->file("old.adi"), "FR");
    job.run();
    // The job adds the same records once more, so the rows are expected twice.
    QCOMPARE(rows(*m_db, {"CALL", "RST_SENT"}), stored + stored);
    QCOMPARE(job.summaryText(AdifImportTexts::fromLanguageFile()), summaryOf(import));
}

// An import then an export gives back the file's frequencies as they were written.
void TestAdif::frequenciesComeBackFromAnExport()
{
    // Only CALL and FREQ are written, which keeps the exported records to what is compared.
    setExportKeys({{"CALL", "1"}, {"FREQ", "1"}});
    QCOMPARE(import(kFixtures + "frequencies.adi").imported, 4);
    QCOMPARE(ExportADIF(false).written, 4);
    const QByteArray exported = m_tree->readFile("adif/KelvoranExport.adi");
    const QByteArray original = fixture("frequencies.adi");
    // Each tag is first looked for in the fixture, so a changed fixture fails here and does not
    // quietly weaken the check on the export. The zero at the end of 10.13790 must survive, as
    // must 14 without decimals.
    for (const char *freq : {"<FREQ:8>7.079439", "<FREQ:8>10.13790", "<FREQ:10>144.174001", "<FREQ:2>14"}) {
        QVERIFY(original.contains(freq));
        QVERIFY2(exported.contains(freq), freq);
    }
}

void TestAdif::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("imported");
    QTest::addColumn<QString>("message");

    // Two whole records stand before most kinds of damage, so 2 is the count when the damaged
    // record is lost and 3 when it can still be imported.
    const QByteArray good = "<CALL:5>Q1ABC<QSO_DATE:8>20260101<EOR>\n<CALL:5>Q2ABC<QSO_DATE:8>20260102<EOR>\n";
    // Nothing stops the import: what can be read is imported, what cannot is counted.
    QTest::newRow("truncated") << good + "<CALL:5>Q3A" << 2 << "sans <EOR>";
    QTest::newRow("length larger than the rest")
        << good + "<QSO_DATE:8>20260103<CALL:900>Q3ABC<EOR>" << 3
        << "longueur dépasse le <EOR> (valeur coupée au <EOR>) : n° 3 Q3ABC 20260103.";
    // Without a readable CALL the third record has no call and is skipped. It has no date either,
    // so the message can give only its number.
    QTest::newRow("negative length") << good + "<CALL:-5>Q3ABC<EOR>" << 2
                                     << "balise illisible, ignorée (le reste de l'enregistrement est lu) : n° 3.";
    // The length is 2 to the power 64 plus 5. Arithmetic that wraps at 64 bits would turn it into
    // 5, just the size of Q3ABC, and the wrong length would pass unnoticed.
    QTest::newRow("huge length")
        << good + "<CALL:18446744073709551621>Q3ABC<EOR>" << 3
        << "longueur dépasse le <EOR> (valeur coupée au <EOR>) : n° 3 Q3ABC.";
    QTest::newRow("no <EOR> at all") << QByteArray("<CALL:5>Q1ABC<QSO_DATE:8>20260101") << 0 << "sans <EOR>";
    // The bytes follow a fixed formula, so a failure repeats. 251 is prime and does not divide
    // 7919, so the values run through 0 to 250, which includes < and >.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 251));
    QTest::newRow("binary garbage") << garbage << 0 << "";
}

// A damaged file must neither throw nor set off a partial import of good records: the log's row
// count has to equal the count the summary reports.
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
    // The job imported the same readable records again on top of the first import.
    QCOMPARE(m_db->count(), 2 * imported);
}

// Lets a contact be logged through the program's own insert while an import is writing from
// another thread, and checks that neither side loses rows.
void TestAdif::qsoLoggedDuringAnImportIsKept()
{
    QByteArray bytes;
    // The number is padded to four digits so that the call always has the 6 characters its tag
    // announces. The calls run from JA0000 to JA9999 twice; the amount is there to keep the import
    // busy while the contact is logged.
    for (int i = 0; i < 20000; ++i)
        bytes += QStringLiteral("<CALL:6>JA%1<QSO_DATE:8>20260101<BAND:3>20m<MODE:3>FT8<EOR>\n")
                     .arg(i % 10000, 4, 10, QLatin1Char('0')).toLatin1();
    m_tree->writeFile("many.adi", bytes);
    AdifImportJob job(logDatabasePath(), m_tree->file("many.adi"), "FR");
    // The thread is declared after the job it uses, so it is destroyed before it.
    std::unique_ptr<QThread> thread(QThread::create([&job] { job.run(); }));
    thread->start();
    // Logged while the import holds the log (or after it, on a fast machine): the import lets it
    // in between two of its transactions and both keep every row.
    QTRY_VERIFY_WITH_TIMEOUT(job.processed() > 0 || thread->isFinished(), 60000);
    // A connection of its own, so the insert competes with the import for the database as another
    // window's would.
    LogConnection connection(QStringLiteral("qso"), logDatabasePath());
    QsoEntry entry;
    entry.dateExport = "20261216";
    entry.call = "F4XYZ";
    entry.band = "20m";
    entry.mode = "FT8";
    InsertQso(connection, entry, CurrentQso());
    // The summary is read only once the thread has ended, when the job no longer changes it.
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 120000);
    QVERIFY2(job.summary().error.isEmpty(), qPrintable(job.summary().error));
    QCOMPARE(job.summary().imported, 20000);
    QCOMPARE(m_db->count(), 20001);
    QCOMPARE(rows(*m_db, {"CALL"}).count("F4XYZ"), 1);
}

// Goes through a path that does not exist and one that is a folder. Either start() throws an error
// that names the path, or nothing is imported; the log must be empty in both cases.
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

// A pipe would wait for a writer and a device would be read without end: what is not a regular
// file is refused before it is opened, at once, with a message in the interface's language.
void TestAdif::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to a pipe") << "link";
    QTest::newRow("endless device") << "device";
    QTest::newRow("folder") << "folder";
}

// Opening a pipe that has no writer would block, so a test that hangs here means the file was
// opened before its kind was checked.
void TestAdif::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    IniFile(AppPaths::configFile()).writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), QStringLiteral("EN"));
    const QString pipe = m_tree->file("pipe.adi");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QFile::link(pipe, m_tree->file("link.adi")));
    // The link is tested apart from the pipe because the check has to look at what the link leads
    // to, while the message must name the path that was chosen.
    const QString path = kind == "pipe"     ? pipe
                         : kind == "link"   ? m_tree->file("link.adi")
                         : kind == "device" ? QStringLiteral("/dev/zero")
                                            : m_tree->file("adif");
    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    try {
        import.start(path);
        // Reaching this line means start() returned normally. QFAIL leaves the test at once.
        QFAIL("what is not a file was read");
    } catch (const KelvoranError &e) {
        QCOMPARE(e.message(), QString("\"%1\" is not a file but a device, a pipe or a folder: it is not read.").arg(path));
    }
    // After a refused start() the import must be harmless to step: it answers that nothing is left
    // and writes no row.
    QVERIFY(!import.step(10));
    QCOMPARE(m_db->count(), 0);
}

// The reading stops between two blocks once asked to: a file being read is not read to its end,
// nothing is imported and the import says it was cancelled.
void TestAdif::cancelStopsTheReading()
{
    QByteArray bytes;
    // Just over 3 MiB, so the file takes several blocks to read and a stop can fall between two of
    // them.
    while (bytes.size() < 3 * 1024 * 1024)
        bytes += "<CALL:5>Q1ABC<QSO_DATE:8>20260101<EOR>\n";
    m_tree->writeFile("large.adi", bytes);
    const QString path = m_tree->file("large.adi");
    int asked = 0;
    // The callback is asked before each block. The first answer is false and a block is read; the
    // second is true and the reading ends with no value, which is distinct from an empty file and
    // from an error.
    QVERIFY(ReadChosenFile(path, qint64(1) << 30, [&] { return ++asked == 2; }) == std::nullopt);
    QCOMPARE(asked, 2); // one block read of four
    // With an empty callback the reading cannot be cancelled, and the blocks must join into
    // exactly the bytes written.
    QCOMPARE(ReadChosenFile(path, qint64(1) << 30, {}).value(), bytes);
    try {
        ReadChosenFile(path, bytes.size() - 1, {});
        QFAIL("a file larger than allowed was read");
    } catch (const KelvoranError &e) {
        QVERIFY2(e.message().contains("1 G"), qPrintable(e.message()));
    }

    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    import.start(path, {}, [] { return true; });
    // start() returned without an exception although the reading was stopped. The cancel shows in
    // the summary, and no records were counted.
    QVERIFY(!import.step(10));
    QVERIFY(import.summary().cancelled);
    QCOMPARE(import.summary().records, 0);

    // The import on its thread: a cancel that comes while the file is read stops the reading.
    AdifImportJob job(logDatabasePath(), path, "FR");
    // The cancel is given before run(), which makes the test independent of timing: the request
    // has to be remembered and noticed when the reading starts.
    job.cancel();
    job.run();
    // A cancel is not a failure to read, so no read error may be set for the operator to see.
    QVERIFY(job.readError().isEmpty());
    QVERIFY(job.summary().cancelled);
    QCOMPARE(job.records(), 0);
    QCOMPARE(job.processed(), 0);
    QCOMPARE(m_db->count(), 0);
}

// Cancelling between two steps keeps the rows already committed and adds none after it; the
// message tells how far the import came.
void TestAdif::cancelKeepsWhatWasInserted()
{
    QByteArray bytes;
    for (int i = 0; i < 10; ++i)
        bytes += QStringLiteral("<CALL:5>Q%1ABC<QSO_DATE:8>20260101<EOR>\n").arg(i).toLatin1();
    m_tree->writeFile("ten.adi", bytes);
    AdifImport import(logDatabasePath(), *m_lookups, "FR");
    import.start(m_tree->file("ten.adi"));
    QCOMPARE(import.summary().records, 10);
    // True because seven of the ten records are still waiting.
    QVERIFY(import.step(3));
    // Each step is committed: between steps the log is free for the other windows' writes.
    QCOMPARE(m_db->count(), 3);
    // This write goes over the fixture's own connection and would be refused if the import still
    // held its transaction between steps.
    QVERIFY(m_db->exec("UPDATE adif SET QSL_SENT='Y' WHERE CALL='Q0ABC'"));
    import.cancel();
    // Once cancelled, step() answers false without inserting, so the count stays at the three
    // records of the first step.
    QVERIFY(!import.step(3));
    QCOMPARE(m_db->count(), 3);
    QVERIFY2(summaryOf(import).contains(QString::fromUtf8("annulé après 3 enregistrement(s) sur 10")),
             qPrintable(summaryOf(import)));
}

// Each row switches export keys on and gives the one record line expected for the contact that
// exportLine() inserts.
void TestAdif::exportLine_data()
{
    QTest::addColumn<QStringList>("enabledKeys"); // key=value
    QTest::addColumn<QByteArray>("line");

    // A record with no field chosen is still written and ended, so the file keeps one record per
    // contact.
    QTest::newRow("no key at 1") << QStringList{} << QByteArray("<EOR>");
    // The order of fields is the exporter's own and does not follow the keys.
    QTest::newRow("date before call whatever the order")
        << QStringList{"CALL=1", "QSO_DATE=1"} << QByteArray("<QSO_DATE:8>20260101<CALL:5>Q1ABC<EOR>");
    // The value counts as a number equal to 1: 01 switches MODE on, while 2 and the word true
    // leave their fields out.
    QTest::newRow("only exactly 1 enables")
        << QStringList{"CALL=2", "QSO_DATE=true", "BAND=1", "MODE=01"} << QByteArray("<BAND:3>20m<MODE:4>JT65<EOR>");
    QTest::newRow("lengths in bytes, empty value")
        << QStringList{"COUNTRY=1", "STATE=1"} << QByteArray("<COUNTRY:11>Guin\xC3\xA9" "e-Bis<STATE:0><EOR>");
    // The contact holds JN05AB12, and the length written is that of the shortened value, 6.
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
    // Each key text is split at its first = sign. Keys the row does not name are written as 0.
    setExportKeys(keys);
    m_db->insert({{"CALL", "Q1ABC"}, {"QSO_DATE", "20260101"}, {"TIME_ON", "1200"}, {"BAND", "20m"},
                  {"MODE", "JT65"}, {"COUNTRY", QString::fromUtf8("Guinée-Bis")}, {"STATE", ""},
                  {"GRIDSQUARE", "JN05AB12"}, {"export", "N"}});
    // False asks for the whole log, whatever the export column says, and leaves that column alone.
    const AdifExportResult result = ExportADIF(false);
    QCOMPARE(result.written, 1);
    QCOMPARE(result.path, m_tree->file("adif/KelvoranExport.adi"));
    const QByteArray file = m_tree->readFile("adif/KelvoranExport.adi");
    // The header is left out of the comparison: 6 is the length of its closing tag and the line
    // feed behind it.
    QCOMPARE(file.mid(file.indexOf("<EOH>\n") + 6), line + '\n');
}

void TestAdif::exportFileBytes()
{
    // The clock stands still so that the whole file can be compared byte for byte on any day.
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
    // Most columns are missing here and export is already Y, so the row checks both how absent
    // values are written and that a full export takes in contacts exported before.
    m_db->insert({{"CALL", "F5ABC"}, {"QSO_DATE", "20260101"}, {"TIME_ON", "1900"}, {"BAND", "30m"},
                  {"MODE", "JT65"}, {"COUNTRY", QString::fromUtf8("Réunion")}, {"export", "Y"}});
    const AdifExportResult result = ExportADIF(false);
    // The clock is a local object, so it is taken out before the first comparison: a failing
    // QCOMPARE returns at once and would leave the program pointing at a destroyed clock.
    Clock::install(nullptr);
    QCOMPARE(result.written, 2);
    // The fixture holds a marker where the version stands. It is replaced by the running program's
    // version with its length in bytes, so the fixture need not change with each version.
    QByteArray expected = fixture("expected_export.adi");
    const QByteArray version = VersionText().toUtf8();
    expected.replace("@VERSION@", "<PROGRAMVERSION:" + QByteArray::number(version.size()) + ">" + version);
    QCOMPARE(m_tree->readFile("adif/KelvoranExport.adi"), expected);
    // The full export marks nothing.
    QCOMPARE(m_db->count("export='N'"), 1);
}

// The exported country is the English name of the DXCC number, and the row's own name is used
// where that number leads nowhere. A state of - means none and its field is left out, while an
// empty state is written as an empty field.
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
    // Curaçao takes 8 bytes and Curacao 7. A length taken from the log's name would make the value
    // run one byte too far.
    QTest::newRow("English name shorter in bytes") << "517" << QString::fromUtf8("Curaçao") << "-"
                                                   << "COUNTRY=Curacao";
    QTest::newRow("unknown entity keeps the row's name")
        << "999" << QString::fromUtf8("Guinée-Bis") << "-" << QString::fromUtf8("COUNTRY=Guinée-Bis");
    QTest::newRow("no entity number keeps the row's name")
        << "" << QString::fromUtf8("Réunion") << "" << QString::fromUtf8("COUNTRY=Réunion;STATE=");
    // The text must not be read as 462 by dropping the blank, nor as 46 by stopping at it: the
    // row's own name is kept.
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
    // True exports the contacts whose export column is N and marks them, so the marking runs
    // before the log's columns are checked below.
    QCOMPARE(ExportADIF(true).written, 1);
    // Read back: the lengths are the values' bytes, or the record would not read as written.
    QCOMPARE(readAll(m_tree->readFile("adif/KelvoranExport.adi")), exported);
    // The log keeps its own columns.
    QCOMPARE(m_db->value(id, "COUNTRY") + '|' + m_db->value(id, "STATE"), country + '|' + state);
}

// Follows the export and QSL_SENT columns through three exports in a row, each of which sees the
// marks the one before it left.
void TestAdif::exportLastMarksExactlyTheWrittenRows()
{
    setExportKeys({{"CALL", "1"}, {"ExportQSL", "1"}});
    const qint64 sentY = m_db->insert({{"CALL", "Q1AAA"}, {"QSO_DATE", "20260101"}, {"QSL_SENT", "Y"}, {"export", "N"}});
    const qint64 sentN = m_db->insert({{"CALL", "Q2BBB"}, {"QSO_DATE", "20260102"}, {"QSL_SENT", "N"}, {"export", "N"}});
    // Already exported, so the export must neither write this row nor change its QSL_SENT, even
    // with ExportQSL on.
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
    // The earlier rows are all marked by now, so this new one is the single row the third export
    // writes.
    const qint64 later = m_db->insert({{"CALL", "Q4DDD"}, {"QSO_DATE", "20260104"}, {"QSL_SENT", "N"}, {"export", "N"}});
    QCOMPARE(ExportADIF(true).written, 1);
    QCOMPARE(m_db->value(later, "export") + m_db->value(later, "QSL_SENT"), QString("YN"));
}

void TestAdif::exportFailureKeepsTheOldFileAndMarksNothing()
{
    setExportKeys({{"CALL", "1"}});
    m_db->insert({{"CALL", "Q1AAA"}, {"QSO_DATE", "20260101"}, {"export", "N"}});
    // A known text at the usual export path, which neither failing export may touch.
    m_tree->writeFile("adif/KelvoranExport.adi", "the last good export\n");
    // The folder is missing.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, ExportADIF(true, logDatabasePath(), m_tree->file("gone/KelvoranExport.adi")));
    // The target is a folder: nothing can be written in its place.
    QDir().mkpath(m_tree->file("adif/folder.adi"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, ExportADIF(true, logDatabasePath(), m_tree->file("adif/folder.adi")));
    // The contact is still unmarked after both failures, so the next export that succeeds will
    // write it. Marking before the file is in place would lose it for good.
    QCOMPARE(m_db->count("export='N'"), 1);
    QCOMPARE(m_tree->readFile("adif/KelvoranExport.adi"), QByteArray("the last good export\n"));
}

// With each field switched on, a log that is exported, emptied and imported again must come back
// with the same rows in the compared columns.
void TestAdif::roundTrip()
{
    QMap<QString, QString> all;
    for (const char *name : AdifExportFields::names())
        all[name] = "1";
    setExportKeys(all);
    QCOMPARE(import(kFixtures + "wsjtx_log.adi").imported, 3);
    QCOMPARE(import(kFixtures + "lotw_confirmations.adi").imported, 2);
    // The two updates give the log both values of QSL_SENT. JA1XYZ is in both files, so the second
    // update changes two rows.
    m_db->exec("UPDATE adif SET QSL_SENT='N' WHERE CALL='F5ABC'");
    m_db->exec("UPDATE adif SET QSL_SENT='Y' WHERE CALL='JA1XYZ'");
    const QStringList before = rows(*m_db);
    // A full export is needed: imported rows are already marked as exported, and an export of the
    // new ones would write nothing.
    QCOMPARE(ExportADIF(false).written, 5);

    // The log is emptied so that the rows compared below can come only from the exported file.
    m_db->exec("DELETE FROM adif");
    QCOMPARE(import(m_tree->file("adif/KelvoranExport.adi")).imported, 5);
    // Exported in date order: compare as sets of rows.
    QStringList after = rows(*m_db);
    QStringList sortedBefore = before;
    sortedBefore.sort();
    after.sort();
    QCOMPARE(after, sortedBefore);
}

// One name per mode in the log, whatever the file wrote (MODE MFSK with a SUBMODE, as ADIF
// wants it from WSJT-X, or the submode as the mode), and ADIF's pair written back: the export
// reads back as the same row.
void TestAdif::modesThroughImportAndExport_data()
{
    QTest::addColumn<QByteArray>("fields"); // the record's MODE and SUBMODE tags
    QTest::addColumn<QStringList>("exportKeys");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("exported"); // the export read back, CALL first

    // CALL is exported too, so the text read back shows the mode fields inside a real record.
    const QStringList modeKeys{"CALL=1", "MODE=1", "SUBMODE=1"};
    QTest::newRow("WSJT-X FT4") << QByteArray("<mode:4>MFSK <submode:3>FT4") << modeKeys << "FT4"
                                << "CALL=JA1XYZ;MODE=MFSK;SUBMODE=FT4";
    QTest::newRow("WSJT-X Q65") << QByteArray("<mode:4>MFSK <submode:3>Q65") << modeKeys << "Q65"
                                << "CALL=JA1XYZ;MODE=MFSK;SUBMODE=Q65";
    QTest::newRow("WSJT-X FST4") << QByteArray("<mode:4>MFSK <submode:4>FST4") << modeKeys << "FST4"
                                 << "CALL=JA1XYZ;MODE=MFSK;SUBMODE=FST4";
    QTest::newRow("another submode of MFSK") << QByteArray("<MODE:4>MFSK<SUBMODE:6>MFSK16") << modeKeys << "MFSK16"
                                             << "CALL=JA1XYZ;MODE=MFSK;SUBMODE=MFSK16";
    QTest::newRow("small letters") << QByteArray("<mode:4>mfsk <submode:3>ft4") << modeKeys << "FT4"
                                   << "CALL=JA1XYZ;MODE=MFSK;SUBMODE=FT4";
    QTest::newRow("FT4 written as the mode") << QByteArray("<mode:3>FT4") << modeKeys << "FT4"
                                             << "CALL=JA1XYZ;MODE=MFSK;SUBMODE=FT4";
    QTest::newRow("FT8 has no submode") << QByteArray("<mode:3>FT8") << modeKeys << "FT8" << "CALL=JA1XYZ;MODE=FT8";
    // The variants of JT65 and JT9 are dropped on import. The export therefore writes the plain
    // mode and no SUBMODE, and the letter of the variant does not come back.
    QTest::newRow("JT65 variant is JT65") << QByteArray("<mode:4>JT65<submode:5>JT65B") << modeKeys << "JT65"
                                          << "CALL=JA1XYZ;MODE=JT65";
    QTest::newRow("JT9 variant is JT9") << QByteArray("<mode:3>JT9<submode:5>JT9-1") << modeKeys << "JT9"
                                        << "CALL=JA1XYZ;MODE=JT9";
    QTest::newRow("MSK144") << QByteArray("<mode:6>MSK144") << modeKeys << "MSK144" << "CALL=JA1XYZ;MODE=MSK144";
    QTest::newRow("MFSK without a submode") << QByteArray("<mode:4>MFSK") << modeKeys << "MFSK"
                                            << "CALL=JA1XYZ;MODE=MFSK";
    // The submode replaces the mode only in the cases the log knows by the submode's name. For SSB
    // the log keeps SSB and USB is lost.
    QTest::newRow("a submode of another mode is not taken")
        << QByteArray("<mode:3>SSB<submode:3>USB") << modeKeys << "SSB" << "CALL=JA1XYZ;MODE=SSB";
    // A configuration written before SUBMODE existed: the submode goes with MODE.
    QTest::newRow("no SUBMODE key") << QByteArray("<mode:4>MFSK <submode:3>FT4") << QStringList{"CALL=1", "MODE=1"}
                                    << "FT4" << "CALL=JA1XYZ;MODE=MFSK;SUBMODE=FT4";
    // The one case that loses information: without SUBMODE the file says just MFSK, and the last
    // step of the test expects MFSK from it.
    QTest::newRow("SUBMODE left out") << QByteArray("<mode:4>MFSK <submode:3>FT4")
                                      << QStringList{"CALL=1", "MODE=1", "SUBMODE=0"} << "FT4" << "CALL=JA1XYZ;MODE=MFSK";
}

// Takes each mode through three stages: the name stored on import, the pair of fields exported,
// and the name stored when the export is imported again.
void TestAdif::modesThroughImportAndExport()
{
    QFETCH(QByteArray, fields);
    QFETCH(QStringList, exportKeys);
    QFETCH(QString, stored);
    QFETCH(QString, exported);
    m_tree->writeFile("adif/modes.adi", "WSJT-X ADIF Export<eoh>\n<call:6>JA1XYZ " + fields +
                                            " <qso_date:8>20260302 <time_on:6>081500 <band:3>40m <eor>\n");
    QCOMPARE(import(m_tree->file("adif/modes.adi")).imported, 1);
    QCOMPARE(rows(*m_db, {"MODE"}), QStringList{stored});

    // The export's keys and nothing else (a key not written is missing from the file).
    QFile config(AppPaths::configFile());
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("[LogADIF]\n" + exportKeys.join('\n').toUtf8() + '\n');
    config.close();
    QCOMPARE(ExportADIF(false).written, 1);
    const QByteArray file = m_tree->readFile("adif/KelvoranExport.adi");
    QCOMPARE(readAll(file.mid(file.indexOf("<EOH>") + 5)), exported);

    // Read back, the export gives the log the same mode.
    m_db->exec("DELETE FROM adif");
    QCOMPARE(import(m_tree->file("adif/KelvoranExport.adi")).imported, 1);
    // (An export without its SUBMODE can only give MFSK back.)
    const QString readBack = exported.endsWith(QLatin1String("MODE=MFSK")) ? QStringLiteral("MFSK") : stored;
    QCOMPARE(rows(*m_db, {"MODE"}), QStringList{readBack});
}

// A LoTW confirmation's STATE for a US station is kept for the call: the row has it with its
// zones, and the board's look-up knows it afterwards. An online state gives way; a STATE that
// is no US state, or a station outside the US, teaches nothing.
void TestAdif::importLearnsUsStates()
{
    // An online state is in place first, so the import has something to replace: the test shows
    // that CA takes over from NV, not just that a gap is filled.
    QVERIFY(CallsignFacts::learnState("W6XYZ", "NV", CallsignFacts::Source::Online));
    QCOMPARE(LookupDataState("W6XYZ"), QStringLiteral("NV"));
    const QString path = m_tree->file("adif/states.adi");
    // The three records are a US call with a real state, a US call with ZZ, and a Canadian call
    // whose ON is a province. The text after the first state lies outside its length and must not
    // reach the stored value.
    m_tree->writeFile("adif/states.adi",
                      "ARRL Logbook of the World Status Report\r\n<eoh>\r\n"
                      "<CALL:5>W6XYZ\r\n<BAND:3>20M\r\n<MODE:3>FT8\r\n<QSO_DATE:8>20260210\r\n<STATE:2>CA // California\r\n<eor>\r\n"
                      "<CALL:5>N7ABC\r\n<BAND:3>20M\r\n<MODE:3>FT8\r\n<QSO_DATE:8>20260211\r\n<STATE:2>ZZ\r\n<eor>\r\n"
                      "<CALL:6>VE3ABC\r\n<BAND:3>20M\r\n<MODE:3>FT8\r\n<QSO_DATE:8>20260212\r\n<STATE:2>ON\r\n<eor>\r\n");
    QCOMPARE(import(path).imported, 3);
    // CA gives W6XYZ ITU zone 6 and CQ zone 3. ZZ is not stored, so N7ABC has neither state nor
    // zones. VE3ABC keeps ON in its own row although nothing is learned from it.
    QCOMPARE(rows(*m_db, {"CALL", "STATE", "ITUZ", "CQZ"}),
             QStringList({"W6XYZ,CA,6,3", "N7ABC,,,", "VE3ABC,ON,4,4"}));
    QCOMPARE(LookupDataState("W6XYZ"), QStringLiteral("CA"));
    QCOMPARE(LookupDataState("N7ABC"), QString());
    QCOMPARE(LookupDataState("VE3ABC"), QString());
    // The operator's state stays when an online look-up says otherwise.
    QVERIFY(!CallsignFacts::learnState("W6XYZ", "NV", CallsignFacts::Source::Online));
    QCOMPARE(LookupDataState("W6XYZ"), QStringLiteral("CA"));
}

// No test needs a window, so the program runs without a display. The moc file is included at the
// end because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAdif)
#include "TestAdif.moc"
