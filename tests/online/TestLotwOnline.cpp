/*
 * Checks both directions of the LoTW exchange against a temporary log: confirmations coming in and
 * QSOs going out. Incoming, LotwDownload fetches a report from a server on this machine and
 * lotw::ReportSync applies its body to the log. Outgoing, TqslUpload hands the pending QSOs to a
 * program and marks them or not by the way that program ends. init() builds a fresh tree and a log
 * of three QSOs before every test function and every data row, so no test relies on what an
 * earlier one wrote. Results come by signal, so the tests set a flag in a connected lambda and
 * wait for it while events are processed.
 */
#include "FakeHttpServer.h"
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "log/LotwReports.h"
#include "log/LotwSync.h"
#include "log/LotwUploads.h"
#include "online/LotwDownload.h"
#include "online/TqslUpload.h"
#include "settings/Captions.h"

#include <QUrlQuery>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The report service answered by a local server, the download bounded and cancelled, the
// whole sync against the log; tqsl run for real and through a stand-in speaking its command
// line and exit codes.
class TestLotwOnline : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queryCarriesTheOperatorsQuestion();
    void syncAgainstTheService_data();
    void syncAgainstTheService();
    void cancelStopsTheDownload();
    void standInTqsl_data();
    void standInTqsl();
    void missingTqslIsSaidAndMarksNothing();
    void realTqslWithoutCertificateRefuses();

private:
    TqslUpload::Result upload(const QString &program);
    QString standIn(const QString &body);

    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<FixtureDb> m_db;
    // Row ids in insertion order: 0 is K1ABC, 1 is JA1XYZ, 2 is W1AW. The checks after a sync
    // address the QSOs by these positions.
    QList<qint64> m_ids;
};

namespace {
// Holds "&" and "+" on purpose: unescaped in a query string, the first would end the value and the
// second could be read as a space.
const QString kPassword = QStringLiteral("s3cr&t+pw");
}

// Qt Test runs this before each test function and each data row. A QVERIFY that fails here returns
// at once, and Qt Test then skips the test it was preparing for.
void TestLotwOnline::init()
{
    m_tree = std::make_unique<TestDataTree>();
    QVERIFY(m_tree->layProgramTree());
    m_db = std::make_unique<FixtureDb>(logDatabasePath());
    // The test object lives through the whole run, so ids from the previous test must go before
    // new ones are appended.
    m_ids.clear();
    // The three QSOs differ only in their call, so a record can be told apart only by that.
    // QSL_RCVD starts at N and STATE is empty, which lets a sync show up in both.
    for (const char *call : {"K1ABC", "JA1XYZ", "W1AW"})
        m_ids << m_db->insert({{"CALL", call}, {"BAND", "20m"}, {"MODE", "FT8"}, {"QSO_DATE", "20261201"},
                               {"TIME_ON", "1234"}, {"QSL_RCVD", "N"}, {"STATE", ""}, {"DXCC", ""}, {"GRIDSQUARE", ""}});
}

// Reverse order of init(): the database object goes before the tree that was laid ahead of it.
void TestLotwOnline::cleanup()
{
    m_db.reset();
    m_tree.reset();
}

void TestLotwOnline::queryCarriesTheOperatorsQuestion()
{
    LotwDownload::Request r;
    r.reportUrl = QUrl(QStringLiteral("https://lotw.example/lotwuser/lotwreport.adi"));
    r.user = QStringLiteral("f4xyz");
    r.password = kPassword;
    r.since = QDate(2026, 11, 30);
    const QUrl url = LotwDownload::queryUrl(r);
    QCOMPARE(FakeHttpServer::query(url, "login"), QString("f4xyz"));
    QCOMPARE(FakeHttpServer::query(url, "password"), kPassword); // "&" and "+" arrive as themselves
    QCOMPARE(FakeHttpServer::query(url, "qso_query"), QString("1"));
    QCOMPARE(FakeHttpServer::query(url, "qso_qsl"), QString("yes"));
    QCOMPARE(FakeHttpServer::query(url, "qso_qsldetail"), QString("yes"));
    QCOMPARE(FakeHttpServer::query(url, "qso_qslsince"), QString("2026-11-30"));
    // A null date means no lower limit, and the parameter must then be absent altogether, not
    // present with an empty value.
    r.since = QDate();
    QVERIFY(!QUrlQuery(LotwDownload::queryUrl(r)).hasQueryItem(QStringLiteral("qso_qslsince")));
}

void TestLotwOnline::syncAgainstTheService_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("announce"); // -1: the body's own length
    QTest::addColumn<bool>("answer");
    // The first word picks the branch in syncAgainstTheService(): "failed" stops at the download,
    // "refused" at the sync, and "confirmed" carries the expected number after the space.
    QTest::addColumn<QString>("outcome"); // "confirmed N", "refused", "failed"
    // Held as an int; the test casts the summary's refusal the same way before comparing. The
    // "failed" rows put 0 here, which is not read because they return before the sync.
    QTest::addColumn<int>("refusal");

    LotwRecord k1abc;
    k1abc.call = "K1ABC";
    k1abc.state = "MA";
    k1abc.dxcc = "291";
    LotwRecord ja;
    ja.call = "JA1XYZ";
    // 12:50:00 against 12:34 in the log is 16 minutes apart, and the row still expects this QSO to
    // be confirmed, so the times need not be equal.
    ja.time = "125000";
    LotwRecord stranger;
    stranger.call = "VK2XYZ";
    // Three records for three QSOs, but only two pairs: VK2XYZ is not in the log, and W1AW is not
    // in the report.
    const QByteArray report = lotwReport({k1abc, ja, stranger});
    QTest::newRow("report") << report << qint64(-1) << true << "confirmed 2" << int(lotw::Refusal::None);
    QTest::newRow("login refused") << lotwLoginPage() << qint64(-1) << true << "refused"
                                   << int(lotw::Refusal::LoginRefused);
    QTest::newRow("empty report") << lotwReport({}) << qint64(-1) << true << "confirmed 0" << int(lotw::Refusal::None);
    // Half the body is sent under the full length, so the transfer itself is incomplete and the
    // error must come from the download.
    QTest::newRow("cut off, said by its length") << report.left(report.size() / 2) << qint64(report.size()) << true
                                                 << "failed" << 0;
    // Here the announced length is that of the shortened body, so the transfer succeeds and only
    // the content shows the cut. The sync must refuse the whole report and confirm nothing from
    // the part that arrived.
    QTest::newRow("cut off, length unknown") << report.left(report.indexOf("<CALL:6>JA1XYZ")) << qint64(-1) << true
                                             << "refused" << int(lotw::Refusal::CutOff);
    QTest::newRow("no answer") << QByteArray() << qint64(-1) << false << "failed" << 0;
}

void TestLotwOnline::syncAgainstTheService()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, announce);
    QFETCH(bool, answer);
    QFETCH(QString, outcome);
    QFETCH(int, refusal);
    FakeHttpServer server;
    QVERIFY(server.listening());
    // The lambda holds the row's values by reference. They are declared before the server, so they
    // outlive it.
    server.handler = [&](const QUrl &) {
        FakeHttpServer::Response r;
        // The login page is sent under this type too, and run() gets just the body, so a refused
        // login has to be recognised from the content.
        r.type = "application/octet-stream";
        r.body = body;
        r.announce = announce;
        r.hold = !answer;
        return r;
    };
    LotwDownload download;
    LotwDownload::Request request;
    request.reportUrl = server.base().resolved(QUrl(QStringLiteral("lotwuser/lotwreport.adi")));
    request.user = QStringLiteral("f4xyz");
    request.password = kPassword;
    // The row without an answer has to run into the download's own time limit; 1.5 s keeps that
    // far inside the 60 s wait below.
    request.timeoutMs = answer ? 60000 : 1500;
    bool done = false;
    DownloadResult result;
    connect(&download, &LotwDownload::finished, this, [&](const DownloadResult &r, bool cancelled) {
        // A QVERIFY that fails in here leaves only the lambda. done then stays false, and the wait
        // below ends by its timeout.
        QVERIFY(!cancelled);
        result = r;
        done = true;
    });
    download.start(request);
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    // One request, whatever the outcome: a failed or refused download is not repeated by itself.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first().path(), QString("/lotwuser/lotwreport.adi"));
    const QStringList ids = {QString::number(m_ids[0]), QString::number(m_ids[1]), QString::number(m_ids[2])};
    if (outcome == "failed") {
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        // The request address carries the password in its query, so an error text quoting that
        // address would show it. Both spellings are looked for, since "&" becomes %26 and "+"
        // becomes %2B when encoded.
        QVERIFY2(!result.error.contains(kPassword) && !result.error.contains(QUrl::toPercentEncoding(kPassword)),
                 qPrintable(result.error));
        QCOMPARE(m_db->count("QSL_RCVD='Y'"), 0);
        return;
    }
    QVERIFY2(result.ok, qPrintable(result.error));
    const lotw::SyncSummary s =
        lotw::ReportSync(logDatabasePath(), lotw::SkipTexts::fromLanguageFile()).run(result.body);
    QCOMPARE(int(s.refusal), refusal);
    if (outcome == "refused") {
        QCOMPARE(m_db->count("QSL_RCVD='Y'"), 0);
        QVERIFY(!lotw::summaryText(s).isEmpty());
        return;
    }
    // Takes what follows the first space: "confirmed 2" gives 2, "confirmed 0" gives 0.
    const int confirmed = outcome.section(' ', 1).toInt();
    QCOMPARE(s.confirmed, confirmed);
    QCOMPARE(m_db->count("QSL_RCVD='Y'"), confirmed);
    // Only the full report gets here. K1ABC gains its state from the record, W1AW stays at N
    // because no record names it, and received counts the unmatched record too: 2 confirmed and 1
    // unmatched make 3.
    if (confirmed == 2) {
        QCOMPARE(m_db->value(m_ids[0], "QSL_RCVD"), QString("Y"));
        QCOMPARE(m_db->value(m_ids[0], "STATE"), QString("MA"));
        QCOMPARE(m_db->value(m_ids[1], "QSL_RCVD"), QString("Y"));
        QCOMPARE(m_db->value(m_ids[2], "QSL_RCVD"), QString("N"));
        QCOMPARE(s.unmatched.size(), 1);
        QCOMPARE(s.unmatched.first().call, QString("VK2XYZ"));
        QCOMPARE(s.received, 3);
    }
}

void TestLotwOnline::cancelStopsTheDownload()
{
    FakeHttpServer server;
    server.handler = [](const QUrl &) {
        FakeHttpServer::Response r;
        // The answer comes in small pieces, which leaves time to cancel in the middle of the
        // transfer.
        r.flow = FakeHttpServer::Response::Trickle;
        return r;
    };
    LotwDownload download;
    LotwDownload::Request request;
    request.reportUrl = server.base();
    request.user = QStringLiteral("f4xyz");
    request.password = kPassword;
    bool cancelled = false, done = false;
    qint64 received = 0;
    connect(&download, &LotwDownload::progress, this, [&](qint64 r, qint64) { received = r; });
    connect(&download, &LotwDownload::finished, this, [&](const DownloadResult &, bool c) {
        cancelled = c;
        done = true;
    });
    download.start(request);
    // Waiting for the first bytes makes sure that cancel() meets a running transfer and not one
    // that has yet to start.
    QTRY_VERIFY_WITH_TIMEOUT(received > 0, 30000); // progress is told while it arrives
    QVERIFY(download.running());
    download.cancel();
    // finished must also come after a cancel, with its second argument true. The wait allows for
    // it being sent either inside cancel() or later from the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QVERIFY(cancelled);
    QVERIFY(!download.running());
}

// Writes a shell script into the test tree and returns its path, to be passed to upload() in place
// of tqsl. The tree removes the need for a cleanup of its own.
QString TestLotwOnline::standIn(const QString &body)
{
    const QString path = m_tree->file("tqsl-stand-in.sh");
    m_tree->writeFile("tqsl-stand-in.sh", ("#!/bin/sh\n" + body).toUtf8());
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Runs one upload of the current log to its end and returns what finished reported. If the signal
// does not come within 120 s the test is recorded as failed and the caller gets a
// default-constructed result.
TqslUpload::Result TestLotwOnline::upload(const QString &program)
{
    TqslUpload upload;
    TqslUpload::Result result;
    bool done = false;
    connect(&upload, &TqslUpload::finished, this, [&](const TqslUpload::Result &r) {
        result = r;
        done = true;
    });
    upload.start({program, QStringLiteral("Home QTH"), logDatabasePath()});
    // The macro contains a plain return, which does not compile in a function that returns a
    // value; the lambda gives it a void function to leave.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 120000); }();
    return result;
}

void TestLotwOnline::standInTqsl_data()
{
    QTest::addColumn<QString>("ending"); // the stand-in's last command
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("marked");
    using Stage = TqslUpload::Result::Stage;
    QTest::newRow("success") << "echo 'Final Status: Success (0)' >&2; exit 0" << int(Stage::Exited) << 0 << true;
    // Codes 9 and 8 are not zero and still mark the rows: QSOs that were uploaded before need not
    // be offered again.
    QTest::newRow("some already uploaded") << "exit 9" << int(Stage::Exited) << 9 << true;
    QTest::newRow("all already uploaded") << "exit 8" << int(Stage::Exited) << 8 << true;
    QTest::newRow("rejected by LoTW") << "echo 'Final Status: Rejected by LoTW (2)' >&2; exit 2" << int(Stage::Exited)
                                      << 2 << false;
    QTest::newRow("no station location") << "exit 10" << int(Stage::Exited) << 10 << false;
    QTest::newRow("no network") << "exit 11" << int(Stage::Exited) << 11 << false;
    // The shell sends the signal to itself, $$ being its own process id. There is no exit code
    // then, so the -1 is not compared.
    QTest::newRow("crash") << "kill -SEGV $$" << int(Stage::Crashed) << -1 << false;
}

void TestLotwOnline::standInTqsl()
{
    QFETCH(QString, ending);
    QFETCH(int, stage);
    QFETCH(int, code);
    QFETCH(bool, marked);
    // Speaks tqsl's command line: options, then the log file; keeps what it was given.
    const QString args = m_tree->file("args.txt");
    const QString copy = m_tree->file("signed.adi");
    // The first loop writes one argument per line, so "Home QTH" stays recognisable as a single
    // argument. The second leaves the last argument in $last, the log file, which is copied
    // because the original is gone once the upload ends.
    const QString program = standIn(QStringLiteral("for a in \"$@\"; do echo \"$a\"; done > '%1'\n"
                                                   "for a in \"$@\"; do last=\"$a\"; done; cp \"$last\" '%2'\n"
                                                   "echo 'Attempting to upload QSOs'\n%3\n")
                                        .arg(args, copy, ending));
    const TqslUpload::Result r = upload(program);
    QCOMPARE(int(r.stage), stage);
    if (stage == int(TqslUpload::Result::Stage::Exited))
        QCOMPARE(r.exitCode, code);
    // The number sent is 3 in every row, rejected and crashed ones included; only marked depends
    // on how the program ended.
    QCOMPARE(r.sent, 3);
    QVERIFY(r.output.contains("Attempting to upload QSOs"));
    QFile a(args);
    QVERIFY(a.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(a.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(given.mid(0, 7), (QStringList{"-d", "-u", "-a", "compliant", "-x", "-l", "Home QTH"}));
    // Seven options and values, then the file: 8 arguments and nothing after the file name.
    QCOMPARE(given.size(), 8);
    QVERIFY(!QFile::exists(given.last())); // the QSO file goes with the upload
    QFile signedFile(copy);
    QVERIFY(signedFile.open(QIODevice::ReadOnly));
    QCOMPARE(signedFile.readAll().count("<EOR>"), 3);
    QCOMPARE(r.marked, marked ? 3 : 0);
    // The two counts must move together: 3 uploaded and none pending, or none uploaded and all 3
    // still pending for the next attempt.
    QCOMPARE(lotw::uploadedCount(logDatabasePath()), marked ? 3 : 0);
    QCOMPARE(lotw::pendingUploads(logDatabasePath()).ids.size(), marked ? 0 : 3);
    if (marked) {
        // Nothing left: tqsl is not run again.
        const TqslUpload::Result again = upload(program);
        QCOMPARE(int(again.stage), int(TqslUpload::Result::Stage::NothingToUpload));
    }
}

void TestLotwOnline::missingTqslIsSaidAndMarksNothing()
{
    // Both forms are tried, a path to a file that does not exist and a bare program name; each
    // must give an empty result.
    QVERIFY(TqslUpload::findProgram(m_tree->file("no-such-tqsl")).isEmpty());
    QVERIFY(TqslUpload::findProgram(QStringLiteral("kelvoran-no-such-program")).isEmpty());
    // The upload is started all the same, so a program that is gone at that moment ends in
    // NotStarted and the log stays as it was.
    const TqslUpload::Result r = upload(m_tree->file("no-such-tqsl"));
    QCOMPARE(int(r.stage), int(TqslUpload::Result::Stage::NotStarted));
    QCOMPARE(lotw::uploadedCount(logDatabasePath()), 0);
    QVERIFY(!Captions(QStringLiteral("LoTW")).text(QStringLiteral("MenuLotwEnvoyerAbsent")).isEmpty());
    QVERIFY(Captions(QStringLiteral("LoTW")).text(QStringLiteral("LTqslAbsent")).contains("apt install trustedqsl"));
}

void TestLotwOnline::realTqslWithoutCertificateRefuses()
{
    const QString tqsl = QStandardPaths::findExecutable(QStringLiteral("tqsl"));
    if (tqsl.isEmpty())
        QSKIP("tqsl is not installed (scripts/install-deps.sh test installs trustedqsl)");
    // tqsl needs a display even in batch mode: without one it runs under a virtual X server.
    QString program = tqsl;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            QSKIP("no display and no xvfb-run for tqsl");
        // exec puts xvfb-run in place of the shell, so the exit status comes through unchanged,
        // and -a lets it pick a free display number. The quoted "$@" keeps "Home QTH" in one
        // piece.
        program = standIn(QStringLiteral("exec '%1' -a '%2' \"$@\"\n").arg(xvfb, tqsl));
    }
    // A home of its own: no certificate, no station location.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const TqslUpload::Result r = upload(program);
    // Put back before the first check, because a check that fails returns at once and would leave
    // the process with the temporary home.
    qputenv("HOME", oldHome);
    QCOMPARE(int(r.stage), int(TqslUpload::Result::Stage::Exited));
    // Being non-zero is not enough, since 8 and 9 are non-zero and mark rows; the code must also
    // lie outside the marking ones.
    QVERIFY2(r.exitCode != 0 && !TqslUpload::marksRows(r.exitCode), qPrintable(r.output));
    QVERIFY2(r.output.contains(QStringLiteral("Final Status")), qPrintable(r.output));
    QCOMPARE(r.marked, 0);
    QCOMPARE(lotw::uploadedCount(logDatabasePath()), 0);
    // What the operator reads: the code and its meaning.
    QVERIFY(!Captions(QStringLiteral("LoTW")).text(TqslUpload::statusKey(r.exitCode)).isEmpty());
}

// Creates an application object without a GUI, so these tests need no display of their own.
QTEST_GUILESS_MAIN(TestLotwOnline)
#include "TestLotwOnline.moc"
