/*
 * Drives the LoTW windows as an operator would and checks what they leave in the log, the ini file
 * and the secret store. The download tests put the address and user in the ini file and the
 * password in a MemorySecretStore, start a TFLotw against a local server, and wait for its summary
 * window. The log menu and the preferences page are tested without a server, through hooks and
 * signals. init() must install the secret store before a window asks for a password, and cleanup()
 * takes it out again.
 */
#include "FakeHttpServer.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "log/LotwReports.h"
#include "log/TFLotwSummary.h"
#include "log/TLog.h"
#include "online/LotwDownload.h"
#include "online/TFLotw.h"
#include "prefs/TFPreference.h"
#include "settings/AppPaths.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"
#include "settings/Settings.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

// The LoTW menu of the log window, the download window against a local report service, its
// summary window, and the preferences' LoTW fields.
class TestLotwWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void logMenuSaysHowToInstallTqsl();
    void downloadConfirmsAndShowsTheSummary();
    void wrongPasswordIsToldAndNothingIsWritten();
    void preferencesKeepThePasswordOutOfTheFile();

private:
    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<FixtureDb> m_db;
    // Not owned: it points into the store handed to SecretStore::install() and must not be used
    // after cleanup() has replaced that store.
    MemorySecretStore *m_store = nullptr;
};

void TestLotwWindows::init()
{
    m_tree = std::make_unique<TestDataTree>();
    QVERIFY(m_tree->layProgramTree());
    m_db = std::make_unique<FixtureDb>(logDatabasePath());
    auto store = std::make_unique<MemorySecretStore>();
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
    m_store = store.get();
    SecretStore::install(std::move(store));
}

void TestLotwWindows::cleanup()
{
    // The store is process-wide, so it is withdrawn here to keep one test's passwords from the
    // next.
    SecretStore::install(nullptr);
    m_db.reset();
    m_tree.reset();
}

void TestLotwWindows::logMenuSaysHowToInstallTqsl()
{
    // The expected caption "Upload to LoTW" is the English one, so the language is set before the
    // window is built.
    IniFile(AppPaths::configFile()).writeText("Generale", "Lang", "EN");
    TLog log;
    bool installed = false;
    int downloads = 0;
    // The first hook counts download requests, the second does nothing, and the third answers
    // whether tqsl is there. It reads installed by reference, so the test can change the answer
    // later.
    log.setLotwHooks({[&] { ++downloads; }, [] {}, [&] { return installed; }});
    auto *menu = control<QMenu>(&log, "MenuLotw");
    auto *upload = control<QAction>(&log, "MenuLotwEnvoyer");
    auto *download = control<QAction>(&log, "MenuLotwRecevoir");
    // Sent by hand in place of opening the menu, because the upload entry is brought up to date on
    // this signal.
    emit menu->aboutToShow();
    QVERIFY2(upload->text().contains("apt install trustedqsl"), qPrintable(upload->text()));
    QVERIFY(!upload->isEnabled());
    // The same window must notice a tqsl installed while it is open: the hook is asked again at
    // the next opening and no restart is needed.
    installed = true;
    emit menu->aboutToShow();
    QCOMPARE(upload->text(), QString("Upload to LoTW"));
    QVERIFY(upload->isEnabled());
    download->trigger();
    QCOMPARE(downloads, 1);
}

void TestLotwWindows::downloadConfirmsAndShowsTheSummary()
{
    // The only QSO in the log. Of the two records served, one matches it and VK2XYZ has to end up
    // in the summary's list.
    const qint64 k1abc = m_db->insert({{"CALL", "K1ABC"}, {"BAND", "20m"}, {"MODE", "FT8"}, {"QSO_DATE", "20261201"},
                                       {"TIME_ON", "1234"}, {"QSL_RCVD", "N"}});
    LotwRecord confirmed;
    confirmed.call = "K1ABC";
    LotwRecord stranger;
    stranger.call = "VK2XYZ";
    FakeHttpServer server;
    server.handler = [&](const QUrl &) {
        FakeHttpServer::Response r;
        r.body = lotwReport({confirmed, stranger});
        return r;
    };
    {
        // The block ends the life of this IniFile before the window is created and the settings
        // are read again.
        IniFile config(AppPaths::configFile());
        writeConfigText(config, ConfigKey::LotwReportUrl, server.base().toString() + "lotwreport.adi");
        writeConfigText(config, ConfigKey::LotwUser, "f4xyz");
        writeConfigText(config, ConfigKey::LotwLastSync, "2026-11-30");
    }
    // The key is derived from the user name, so it has to be the same name as the one just written
    // to the ini file.
    m_store->secrets[LotwSecretKey("f4xyz")] = "pw";
    auto *window = new TFLotw;
    QWidget *summary = nullptr;
    bool changed = false;
    // Connected before startDownload(), so the summary cannot be missed however soon it comes.
    connect(window, &TFLotw::summaryShown, this, [&](QWidget *w) { summary = w; });
    connect(window, &TFLotw::logChanged, this, [&] { changed = true; });
    window->show();
    window->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(summary != nullptr, 60000);
    QVERIFY(changed);
    // The stored date of the last sync must reach the service as the lower limit of the query.
    QCOMPARE(FakeHttpServer::query(server.requests.first(), "qso_qslsince"), QString("2026-11-30"));
    QCOMPARE(m_db->value(k1abc, "QSL_RCVD"), QString("Y"));
    auto *grid = control<QTableWidget>(summary, "GridListe");
    // The grid lists just the record without a QSO; the confirmed K1ABC is not in it.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QString("VK2XYZ"));
    QVERIFY(control<QPlainTextEdit>(summary, "MemoResume")->toPlainText().contains("1"));
    // The next query asks from today on.
    QCOMPARE(readConfigText(openConfig(), ConfigKey::LotwLastSync),
             QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
    summary->close();
    window->close();
}

void TestLotwWindows::wrongPasswordIsToldAndNothingIsWritten()
{
    // German is chosen to show that the refusal is told in the operator's language and not as a
    // fixed text.
    IniFile(AppPaths::configFile()).writeText("Generale", "Lang", "DE");
    m_db->insert({{"CALL", "K1ABC"}, {"BAND", "20m"}, {"MODE", "FT8"}, {"QSO_DATE", "20261201"}, {"TIME_ON", "1234"},
                  {"QSL_RCVD", "N"}});
    FakeHttpServer server;
    server.handler = [](const QUrl &) {
        FakeHttpServer::Response r;
        r.type = "text/html";
        // The service is imitated in full: a refused login is a normal 200 answer carrying an HTML
        // page, not an HTTP error.
        r.body = lotwLoginPage();
        return r;
    };
    {
        IniFile config(AppPaths::configFile());
        writeConfigText(config, ConfigKey::LotwReportUrl, server.base().toString());
        writeConfigText(config, ConfigKey::LotwUser, "f4xyz");
    }
    m_store->secrets[LotwSecretKey("f4xyz")] = "wrong";
    auto *window = new TFLotw;
    QWidget *summary = nullptr;
    connect(window, &TFLotw::summaryShown, this, [&](QWidget *w) { summary = w; });
    window->show();
    window->startDownload();
    // A summary window comes up after a refusal too, so the same signal marks the end of the
    // attempt.
    QTRY_VERIFY_WITH_TIMEOUT(summary != nullptr, 60000);
    QVERIFY2(window->stateText().contains("Passwort abgelehnt"), qPrintable(window->stateText()));
    QCOMPARE(m_db->count("QSL_RCVD='Y'"), 0);
    // No date was stored before, and a refused sync must not store one: a date of today would
    // leave older confirmations out of the next query.
    QVERIFY(readConfigText(openConfig(), ConfigKey::LotwLastSync).isEmpty()); // asked again in full next time
    summary->close();
    window->close();
}

void TestLotwWindows::preferencesKeepThePasswordOutOfTheFile()
{
    TFPreference prefs;
    // Called directly because the dialog is not shown in this test.
    prefs.TabSheetLogShow();
    control<QLineEdit>(&prefs, "ELotwUtilisateur")->setText("f4xyz");
    control<QLineEdit>(&prefs, "ELotwMotDePasse")->setText("lotw-secret");
    control<QLineEdit>(&prefs, "ELotwLieu")->setText("Home QTH");
    bool asked = false;
    connect(&prefs, &TFPreference::lotwDownloadRequested, this, [&] { asked = true; });
    // The click is the only action after the fields are filled, so it must both save them and ask
    // for the download; the checks below find the values already stored.
    control<QPushButton>(&prefs, "BLotwRecevoir")->click();
    QVERIFY(asked);
    QCOMPARE(m_store->secrets[LotwSecretKey("f4xyz")], QString("lotw-secret"));
    QCOMPARE(readConfigText(openConfig(), ConfigKey::LotwUser), QString("f4xyz"));
    QCOMPARE(readConfigText(openConfig(), ConfigKey::LotwStation), QString("Home QTH"));
    // The raw bytes are searched, so the password would be found under whatever key or section it
    // had been written.
    QFile config(AppPaths::configFile());
    QVERIFY(config.open(QIODevice::ReadOnly));
    QVERIFY(!config.readAll().contains("lotw-secret"));
}

// A full GUI application is needed here, since the tests create real widgets.
QTEST_MAIN(TestLotwWindows)
#include "TestLotwWindows.moc"
