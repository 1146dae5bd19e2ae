/*
 * Runs the HamQTH, cluster, band page and help windows against one local server that plays the
 * remote services. init() starts the server, then writes an ini file whose addresses point at it,
 * so a window must be created after that to find it. The server's handler chooses its answer from
 * the request path and, for HamQTH, from the call asked for; the cluster tests steer it through
 * spotBodies and endlessSpots. Most checks compare what a window shows with what was requested,
 * waiting on visible text because the answers arrive through the event loop. cleanup() deletes the
 * windows before the server and the tree.
 */
#include "FakeHttpServer.h"
#include "common/TestDataTree.h"
#include "online/HamQthClient.h"
#include "online/TFAide.h"
#include "online/TFCluster.h"
#include "online/TFHamQthInfo.h"
#include "online/TFweb.h"
#include "online/WebPageView.h"
#include "settings/SecretStore.h"

#include <QApplication>
#include <QPointer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

namespace {
// The spaces around the nick are deliberate: they show up in the name panel and must be gone from
// the macro caption. The lotw, qsl, qsldirect and eqsl values mix Y and N so both flag colours can
// be checked.
const QByteArray kFullSearch =
    "<?xml version=\"1.0\"?><HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\"><search>"
    "<callsign>k1abc</callsign><nick> abcd-efghi </nick><qth>Boston</qth><country>United States</country>"
    "<grid>FN42</grid><adr_name>John Doe</adr_name><adr_street1>1 Main St</adr_street1><adr_city>Boston</adr_city>"
    "<adr_zip>02101</adr_zip><adr_country>USA</adr_country><district>MA</district><qsl_via>direct</qsl_via>"
    "<lotw>Y</lotw><qsl>N</qsl><qsldirect>Y</qsldirect><eqsl>Y</eqsl><email>k1abc@example.org</email>"
    "<lic_year>1985</lic_year><web>example.org</web><latitude>42.3</latitude><longitude>-71.0</longitude>"
    "<utc_offset>5</utc_offset></search></HamQTH>";
// Two spots of ten fields separated by "^", one per line, matching the ten grid columns. K1ABC
// comes first, so an ascending sort by call visibly swaps the rows.
const QByteArray kSpots = "K1ABC^14074.0^F4XYZ^FT8 -12^1200 15 Dec^Y^N^NA^20M^United States\n"
                          "JA1XYZ^7074.0^DL1AAA^FT8^1201 15 Dec^N^Y^AS^40M^Japan\n";

// KELVORAN_SHOTS names a folder for pictures of the windows, to look at them (under a real X
// server: the web views draw only there).
void shot(QWidget *window, const QString &name)
{
    const QString shots = qEnvironmentVariable("KELVORAN_SHOTS");
    if (shots.isEmpty())
        return;
    window->raise();
    QTest::qWait(1500); // the web view paints in its own process
    // Takes the whole screen and cuts out the window with its frame, because a page painted by
    // another process is not part of what the widget draws itself.
    QGuiApplication::primaryScreen()->grabWindow(0).copy(window->frameGeometry()).save(shots + QLatin1Char('/') + name +
                                                                                      QStringLiteral(".png"));
}
} // namespace

class TestOnlineWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hamQthWindowRowsAndCaptions();
    void hamQthWindowShowsTheContact();
    void hamQthWindowMessages_data();
    void hamQthWindowMessages();
    void closedHamQthWindowSendsNothing();
    void hamQthTimeOutSaidInTheWindow();
    void hamQthCallTypedByHand();
    void endlessSpotListKeepsTheGrid();
    void clusterGrid_data();
    void clusterGrid();
    void clusterFailedRefreshKeepsTheGrid();
    void twoClusterWindowsAndTheTimer();
    void pagesWithoutTheWebHelper();
    void bandPagesAndZoom();
    void helpInEachLanguage_data();
    void helpInEachLanguage();

private:
    void writeConfig(const QString &language = QStringLiteral("FR"));
    // Finds a label by its object name and gives null when there is none; the callers use the
    // result unchecked, so the names must match the window's exactly.
    QLabel *panel(QWidget *w, const char *name) { return w->findChild<QLabel *>(QLatin1String(name)); }
    // This and the server are plain pointers owned by the test object, created in init() and
    // deleted in cleanup() in a fixed order.
    TestDataTree *tree = nullptr;
    FakeHttpServer *server = nullptr;
    QList<QByteArray> spotBodies; // served in turn; an empty list answers 500
    bool endlessSpots = false;    // the spot list never ends
};

void TestOnlineWindows::init()
{
    tree = new TestDataTree;
    QVERIFY(tree->layProgramTree());
    // Set again before every test, which also undoes the empty folder that
    // pagesWithoutTheWebHelper() sets.
    WebPageView::setHelperFolder(QStringLiteral(KELVORAN_WEB_HELPER_DIR));
    tree->copyFromData(QStringLiteral("help"));
    server = new FakeHttpServer;
    QVERIFY(server->listening());
    spotBodies.clear();
    endlessSpots = false;
    // Evaluated at each request, so a test can change spotBodies or endlessSpots between two
    // clicks and the next answer follows.
    server->handler = [this](const QUrl &url) -> FakeHttpServer::Response {
        const QString path = url.path();
        if (path.endsWith(QLatin1String("xml.php"))) {
            // A log-in is told from a look-up by its "u" parameter. It succeeds whatever the
            // password, and the tests check the password sent from the recorded request.
            if (!FakeHttpServer::query(url, "u").isEmpty())
                return {200, "<HamQTH version=\"2.7\"><session><session_id>abc</session_id></session></HamQTH>"};
            const QString call = FakeHttpServer::query(url, "callsign");
            // XML that stops in the middle, for the message about an unreadable answer.
            if (call == QLatin1String("BAD"))
                return {200, "<HamQTH><search>"};
            // The third value holds the answer back: the request stays open until the client gives
            // up or the test calls answerHeld().
            if (call == QLatin1String("HOLD"))
                return {200, {}, true};
            // Both N0CALL and N1NEW fall under this, so a test can move between two unknown
            // stations.
            if (call.startsWith(QLatin1Char('N')))
                return {200, "<HamQTH><session><error>Callsign not found</error></session></HamQTH>"};
            return {200, kFullSearch};
        }
        if (path.endsWith(QLatin1String("dxc_csv.php"))) {
            // Tested ahead of the queue, so setting the flag overrides any list still waiting
            // there.
            if (endlessSpots) {
                FakeHttpServer::Response r{200, {}, false, "text/plain"};
                r.flow = FakeHttpServer::Response::Endless;
                return r;
            }
            if (spotBodies.isEmpty())
                return {500, "down"};
            // Each refresh uses up one list, so a test that queues a single one gets a 500 at its
            // second refresh.
            return {200, spotBodies.takeFirst(), false, "text/plain"};
        }
        // Other paths get a page that names its own path, which lets the web view tests see which
        // page they are on.
        return {200, "<html><body><h1>Page " + path.toUtf8() + "</h1></body></html>", false, "text/html"};
    };
    auto store = std::make_unique<MemorySecretStore>();
    // Stored under the call that writeConfig() gives as the station's own, since that is the
    // HamQTH user the look-up logs in with.
    store->secrets[QStringLiteral("F4XYZ")] = QStringLiteral("secret");
    SecretStore::install(std::move(store));
    // Has to come after the server is created, because its address goes into the file.
    writeConfig();
}

void TestOnlineWindows::cleanup()
{
    // A window may delete another top-level one (its message box) as it goes.
    QList<QPointer<QWidget>> windows;
    // Copied into guarded pointers first: when one deletion takes another window with it, that
    // entry turns null, and deleting null does nothing. Windows the tests made with new and left
    // open are freed here.
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Only after the windows, which may still have a request open to it.
    delete server;
    delete tree;
}

// Tests in another language call this again before they create their window. The 5000 ms limit is
// what the time-out test reads back as "5 s", and the "spots/" suffix is why the band pages are
// expected under /spots/.
void TestOnlineWindows::writeConfig(const QString &language)
{
    const QByteArray base = server->base().toString().toUtf8();
    tree->writeFile(QStringLiteral("init/Kelvoran.ini"),
                    "[Generale]\nLang=" + language.toUtf8() + "\nProgName=KelvoranTest\n[Station]\nSIndicatif=F4XYZ\n"
                    "[Online]\nHamQthBase=" + base + "\nHamSpotsBase=" + base + "spots/\nTimeoutMs=5000\n");
}

void TestOnlineWindows::hamQthWindowRowsAndCaptions()
{
    TFHamQthInfo w;
    QCOMPARE(w.size(), QSize(334, 419)); // the panels, the call above them, a message line below
    QCOMPARE(w.windowTitle(), QStringLiteral("Infos HamQTH"));
    QCOMPARE(panel(&w, "PTitreIndicatif")->text(), QStringLiteral("Indicatif "));
    QVERIFY(panel(&w, "LMessage")->geometry().bottom() < w.height());
    QCOMPARE(panel(&w, "PTitrePrenom")->text(), QStringLiteral("Prénom "));
    QCOMPARE(panel(&w, "PTitreDecal")->text(), QStringLiteral("Décalage horaire "));
    QCOMPARE(panel(&w, "PTitrePrenom")->geometry().width(), 120);
    // 16 rows of 21 pixels lie between the first title and this one, 336 pixels in all, so a row
    // added, lost or resized shows here.
    QCOMPARE(panel(&w, "PTitreDecal")->geometry().top() - panel(&w, "PTitrePrenom")->geometry().top(), 16 * 21);
    QVERIFY(panel(&w, "PTitrePrenom")->geometry().top() > w.findChild<QLineEdit *>("ECall")->geometry().bottom());
    QCOMPARE(panel(&w, "PCodeP")->width(), 45);
    QCOMPARE(panel(&w, "PVille")->width(), 165);
    QCOMPARE(panel(&w, "PQsl")->width(), 60);
    QCOMPARE(panel(&w, "PQslDirect")->width(), 49);
    // right() is the last pixel column inside the panel, so below 334 means that it fits the
    // window's width.
    QVERIFY(panel(&w, "PQslDirect")->geometry().right() < 334);
    // Hidden, it asks nothing.
    w.contactShown(QStringLiteral("K1ABC"));
    // Gives a request the time to arrive if one had been sent; checking at once would pass even
    // then.
    QTest::qWait(100);
    QCOMPARE(server->requests.size(), 0);
}

void TestOnlineWindows::hamQthWindowShowsTheContact()
{
    TFHamQthInfo w;
    QSignalSpy named(&w, &TFHamQthInfo::nameShown);
    w.show();
    w.contactShown(QStringLiteral("K1ABC"));
    // The panel puts one space before the value and keeps those of the answer: " abcd-efghi " is
    // shown with two in front and one behind.
    QTRY_COMPARE_WITH_TIMEOUT(panel(&w, "PPrenom")->text(), QStringLiteral("  abcd-efghi "), 30000);
    // The window names the station it shows.
    QCOMPARE(w.findChild<QLineEdit *>("ECall")->text(), QStringLiteral("K1ABC"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Infos HamQTH – K1ABC"));
    QCOMPARE(named.size(), 1);
    // The third value is the macro caption: the nick is trimmed, put in capitals and cut to seven
    // characters, so "abcd-efghi" gives "TU ABCD-EF 73", 13 characters long.
    QCOMPARE(named.at(0), (QVariantList{"K1ABC", "  abcd-efghi ", "TU ABCD-EF 73"}));
    shot(&w, QStringLiteral("hamqth"));
    // Kept as text, with its leading zero, behind the space that the panels add.
    QCOMPARE(panel(&w, "PCodeP")->text(), QStringLiteral(" 02101"));
    QCOMPARE(panel(&w, "PFusHor")->text(), QStringLiteral(" 5"));
    QCOMPARE(panel(&w, "PQsl")->text(), QStringLiteral("Non"));
    // The colour follows the value: qsl is N and gets the red, lotw is Y and gets the yellow.
    QVERIFY(panel(&w, "PQsl")->styleSheet().contains(QStringLiteral("#ff1d1d")));
    QVERIFY(panel(&w, "PLotw")->styleSheet().contains(QStringLiteral("#fdfd07")));
    // The first request is the log-in, and the password in it comes from the secret store; the ini
    // file written by these tests holds none.
    QCOMPARE(FakeHttpServer::query(server->requests.at(0), "p"), QStringLiteral("secret"));

    // Not found: the name panel says so, nothing of the previous station stays (its QSL flags
    // neither), and the call has no macro caption.
    w.contactShown(QStringLiteral("N0CALL"));
    QTRY_COMPARE_WITH_TIMEOUT(panel(&w, "PPrenom")->text(), QStringLiteral("Callsign not found"), 30000);
    QCOMPARE(w.firstNameCaption(), QStringLiteral("Callsign not found"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Infos HamQTH – N0CALL"));
    QCOMPARE(panel(&w, "PQTH")->text(), QString());
    for (const char *flag : {"PQsl", "PLotw", "PEqsl", "PQslDirect"})
        QVERIFY2(panel(&w, flag)->text().trimmed().isEmpty(), flag);
    // One signal per contact: the failed look-up added exactly one, with an empty caption so that
    // no macro greets the operator with an error text.
    QCOMPARE(named.size(), 2);
    QCOMPARE(named.at(1), (QVariantList{"N0CALL", "Callsign not found", ""}));
}

void TestOnlineWindows::hamQthWindowMessages_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");
    // The whole sentence is compared, reason included, so a change to the French or German text
    // has to be repeated here.
    QTest::newRow("French") << "FR" << QString::fromUtf8("Les infos HamQTH de cet indicatif ne peuvent pas être affichées (réponse illisible).");
    QTest::newRow("German") << "DE" << "Die HamQTH-Angaben können nicht angezeigt werden";
}

void TestOnlineWindows::hamQthWindowMessages()
{
    QFETCH(QString, language);
    QFETCH(QString, message);
    // Replaces the French file from init() before the window is created.
    writeConfig(language);
    TFHamQthInfo w;
    w.show();
    w.contactShown(QStringLiteral("BAD"));
    // Said in the window, under the panels, until the next call is shown.
    QLabel *line = panel(&w, "LMessage");
    QTRY_VERIFY_WITH_TIMEOUT(!line->text().isEmpty(), 30000);
    QCOMPARE(line->text(), message);
    QVERIFY(line->isVisible());
    // The log-in address holds the password, so a message quoting the request must not bring it
    // onto the screen.
    QVERIFY(!line->text().contains(QStringLiteral("secret")));
    w.contactShown(QStringLiteral("K1ABC"));
    // Checked without waiting: the old message goes as soon as the next call is shown, not when
    // its answer arrives.
    QCOMPARE(line->text(), QString());
}

// A look-up that gets no answer in time says so in the window, naming the wait.
void TestOnlineWindows::hamQthTimeOutSaidInTheWindow()
{
    TFHamQthInfo w;
    w.show();
    w.contactShown(QStringLiteral("HOLD"));
    QLabel *line = panel(&w, "LMessage");
    // The look-up gives up after the 5 s set in the ini file; the 60 s here only bound a test that
    // goes wrong.
    QTRY_VERIFY_WITH_TIMEOUT(!line->text().isEmpty(), 60000);
    QVERIFY2(line->text().contains(QStringLiteral("réponse toujours incomplète après 5 s")), qPrintable(line->text()));
    // The title keeps the call that was asked for, so the operator sees which look-up the message
    // is about.
    QCOMPARE(w.windowTitle(), QStringLiteral("Infos HamQTH – HOLD"));
}

// The operator types a call and looks it up; it stays shown while the contact window keeps
// giving the same call, and gives way when the contact moves to another station.
void TestOnlineWindows::hamQthCallTypedByHand()
{
    TFHamQthInfo w;
    w.show();
    w.contactShown(QStringLiteral("N0CALL"));
    QTRY_COMPARE_WITH_TIMEOUT(panel(&w, "PPrenom")->text(), QStringLiteral("Callsign not found"), 30000);
    auto *call = w.findChild<QLineEdit *>("ECall");
    call->selectAll();
    // Real key events in small letters, because the field has to turn them into capitals while
    // typing.
    QTest::keyClicks(call, QStringLiteral("k1abc"));
    QCOMPARE(call->text(), QStringLiteral("K1ABC"));
    QTest::keyClick(call, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(panel(&w, "PPrenom")->text(), QStringLiteral("  abcd-efghi "), 30000);
    QCOMPARE(w.windowTitle(), QStringLiteral("Infos HamQTH – K1ABC"));
    w.contactShown(QStringLiteral("N0CALL")); // the next status message, same contact
    // Checked at once, as a repeated status message for N0CALL must change nothing. The window has
    // to remember which call the contact window gave last, apart from the one it shows.
    QCOMPARE(panel(&w, "PPrenom")->text(), QStringLiteral("  abcd-efghi "));
    QCOMPARE(call->text(), QStringLiteral("K1ABC"));
    // A call different from the last one given counts as a new contact, and it replaces the typed
    // one immediately.
    w.contactShown(QStringLiteral("N1NEW"));
    QCOMPARE(call->text(), QStringLiteral("N1NEW"));
    QTRY_COMPARE_WITH_TIMEOUT(panel(&w, "PPrenom")->text(), QStringLiteral("Callsign not found"), 30000);
    // The button looks up what is typed, too.
    call->setText(QStringLiteral("K1ABC"));
    // The text was set without key events or Return, so the button must read the field itself.
    w.findChild<QPushButton *>("BChercher")->click();
    QTRY_COMPARE_WITH_TIMEOUT(panel(&w, "PPrenom")->text(), QStringLiteral("  abcd-efghi "), 30000);
}

// Closed while a look-up is under way: its "session expired" answer starts no log-in, and the
// calls the contact window shows meanwhile are not asked for.
void TestOnlineWindows::closedHamQthWindowSendsNothing()
{
    TFHamQthInfo w;
    w.show();
    w.contactShown(QStringLiteral("HOLD"));
    // Waits until the search has reached the server and is held there; closing sooner might stop
    // it before it was sent.
    QTRY_COMPARE_WITH_TIMEOUT(server->heldCount(), 1, 30000);
    // The log-in and the held search.
    QCOMPARE(server->requests.size(), 2);
    w.close();
    // On an open window this answer would call for a new log-in, a third request, which is what
    // the count below would reveal.
    server->answerHeld(0, {200, "<HamQTH><session><error>Session does not exist or expired</error></session></HamQTH>"});
    w.contactShown(QStringLiteral("K1ABC"));
    // Time for a wrongly sent request to reach the server before it is counted.
    QTest::qWait(300);
    QCOMPARE(server->requests.size(), 2);
    // Opened again, it asks for the next call.
    w.show();
    // The same call was given while the window was closed. It must be asked for now all the same,
    // so a hidden window may not note it as already shown.
    w.contactShown(QStringLiteral("K1ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(panel(&w, "PPrenom")->text(), QStringLiteral("  abcd-efghi "), 30000);
}

// A spot list without end is stopped at 1 MB: the grid keeps its spots, the status line says
// why, the spot file is not written.
void TestOnlineWindows::endlessSpotListKeepsTheGrid()
{
    // One good list for the first refresh, so that there is something in the grid and the file to
    // lose.
    spotBodies << kSpots;
    auto *w = new TFCluster;
    w->show();
    auto *grid = w->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
    auto *status = w->findChild<QLabel *>(QStringLiteral("LStatus"));
    w->findChild<QPushButton *>(QStringLiteral("B40m"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 2, 30000);
    endlessSpots = true;
    w->findChild<QPushButton *>(QStringLiteral("B20m"))->click();
    // The limit of 1 MB is told in kilobytes, 1024 of them, in the French text.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("1024 Ko")), 30000);
    QCOMPARE(grid->rowCount(), 2);
    // The file still holds the first answer byte for byte, without any part of the list that was
    // stopped.
    QCOMPARE(tree->readFile(QStringLiteral("init/cluster.txt")), kSpots);
}

void TestOnlineWindows::clusterGrid_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("rows");
    QTest::newRow("two lines") << kSpots << 2;
    // The + 1 keeps the line end, so the row is a complete line as the service sends it.
    QTest::newRow("one line") << kSpots.left(kSpots.indexOf('\n') + 1) << 1;
    // An empty answer is a valid list without spots: the refresh counts as done, the grid has no
    // rows and the file is written empty.
    QTest::newRow("empty file") << QByteArray() << 0;
}

void TestOnlineWindows::clusterGrid()
{
    QFETCH(QByteArray, body);
    QFETCH(int, rows);
    spotBodies << body;
    auto *w = new TFCluster;
    w->show();
    auto *grid = w->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
    QCOMPARE(grid->columnCount(), 10);
    // Headings count from 0, so this is the fourth column, fed by the fourth field, such as "FT8
    // -12".
    QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Commentaire"));
    QCOMPARE(grid->columnWidth(3), 250);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    auto *status = w->findChild<QLabel *>(QStringLiteral("LStatus"));
    w->findChild<QPushButton *>(QStringLiteral("B20m"))->click();
    // The status text is the sign to wait for: in the empty row the grid has no rows before the
    // refresh either, so a row count would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("UTC")), 30000); // the refresh is over
    QCOMPARE(grid->rowCount(), rows);
    QCOMPARE(FakeHttpServer::query(server->requests.at(0), "band"), QStringLiteral("20M"));
    QCOMPARE(FakeHttpServer::query(server->requests.at(0), "limit"), QStringLiteral("20"));
    // The answer is stored as received, not rebuilt from the grid.
    QCOMPARE(tree->readFile(QStringLiteral("init/cluster.txt")), body);
    if (rows == 2) {
        // The last of the ten fields, read before sorting while K1ABC is still in row 0.
        QCOMPARE(grid->item(0, 9)->text(), QStringLiteral("United States"));
        grid->sortByColumn(0, Qt::AscendingOrder); // a click on the title sorts
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("JA1XYZ"));
        QCOMPARE(grid->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
        shot(w, QStringLiteral("cluster"));
    }
}

void TestOnlineWindows::clusterFailedRefreshKeepsTheGrid()
{
    // Queued once only, so the second refresh finds the queue empty and gets the 500.
    spotBodies << kSpots;
    auto *w = new TFCluster;
    w->show();
    auto *grid = w->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
    auto *status = w->findChild<QLabel *>(QStringLiteral("LStatus"));
    w->findChild<QPushButton *>(QStringLiteral("B40m"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 2, 30000);
    // The service fails, then "Toutes" asks all bands: the grid stays, the status line says why.
    w->findChild<QPushButton *>(QStringLiteral("BTouteBande"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("échec")), 30000);
    // The HTTP status is part of the message, which tells a service that is down from other
    // failures.
    QVERIFY2(status->text().contains(QStringLiteral("500")), qPrintable(status->text()));
    // "All bands" goes out as an empty band, where a band button sends its name, such as 20M.
    QCOMPARE(FakeHttpServer::query(server->requests.at(1), "band"), QString());
    QCOMPARE(grid->rowCount(), 2);
    // The second row as well, so the old spots are there in their old order and not only in
    // number.
    QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("JA1XYZ"));
    QCOMPARE(tree->readFile(QStringLiteral("init/cluster.txt")), kSpots);
    // A message box is a top-level window, so looking through those finds one whoever its parent
    // is. Refreshes can come from a timer, and a box would then interrupt the operator every time.
    for (QWidget *t : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox *>(t)); // no error box
}

void TestOnlineWindows::twoClusterWindowsAndTheTimer()
{
    auto *first = new TFCluster;
    auto *second = new TFCluster;
    first->show();
    second->show();
    auto *toggle = first->findChild<QPushButton *>(QStringLiteral("ToggleBox1"));
    QCOMPARE(toggle->text(), QStringLiteral("Manuel"));
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("Auto"));
    QVERIFY(first->refreshTimer()->isActive());
    // One minute between automatic refreshes.
    QCOMPARE(first->refreshTimer()->interval(), 60000);
    // The timer and the chosen band belong to a window: what is set in one must not show in the
    // other.
    QVERIFY(!second->refreshTimer()->isActive());
    second->findChild<QPushButton *>(QStringLiteral("B15m"))->click();
    // The band changes with the click itself, before the service has answered.
    QCOMPARE(second->band(), QStringLiteral("15M"));
    QCOMPARE(first->band(), QString());

    // Closed with the window manager's button: the timer goes with the window.
    QPointer<QTimer> timer = first->refreshTimer();
    first->close();
    // Holds whether the window was deleted with its timer, which makes the guarded pointer null,
    // or only stopped it.
    QTRY_VERIFY(!timer || !timer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 1, 30000); // the second window's refresh only
    // A later request from the remaining window shows that closing the first did not disturb it.
    // Had the closed window asked for something, the second recorded request would not be the one
    // for 10M.
    second->findChild<QPushButton *>(QStringLiteral("B10m"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 2, 30000);
    QCOMPARE(FakeHttpServer::query(server->requests.at(1), "band"), QStringLiteral("10M"));
}

void TestOnlineWindows::pagesWithoutTheWebHelper()
{
    // A missing helper leaves the window working, with the reason in place of the pages.
    QTemporaryDir empty;
    WebPageView::setHelperFolder(empty.path());
    auto *w = new TFweb;
    w->show();
    // The view keeps its place in the window although no page can be shown.
    QVERIFY(w->findChild<QWidget *>(QStringLiteral("WebBrowser")));
    auto *text = w->findChild<QLabel *>(QStringLiteral("WebProblem"));
    QVERIFY(text);
    // The text names the full path of the helper that was looked for, so the operator can see what
    // is absent and where.
    QVERIFY(text->text().contains(QDir(empty.path()).filePath(QLatin1String(WebPageView::kHelperFile))));
    // The page and zoom buttons stay usable without a helper; these clicks must simply do no harm.
    w->findChild<QPushButton *>(QStringLiteral("BWeb40"))->click();
    w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    shot(w, QStringLiteral("bandpages-without-helper"));
    w->close();
}

void TestOnlineWindows::bandPagesAndZoom()
{
    auto *w = new TFweb;
    auto *view = w->findChild<WebPageView *>();
    QVERIFY(view);
    QVERIFY(view->showsPages());
    // Set up before show(), so that the result of the first page is not missed.
    QSignalSpy loaded(view, &WebPageView::loadFinished);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 60000);
    // The window opens on the jt page, whose address is the base from the ini file followed by
    // "jt/".
    QCOMPARE(view->url().path(), QStringLiteral("/spots/jt/"));
    QCOMPARE(loaded.at(0).at(0).toBool(), true);
    // The title is reported separately from the address and may come later, hence its own wait.
    QTRY_VERIFY_WITH_TIMEOUT(view->title().contains(QStringLiteral("/spots/jt/")), 60000);
    w->findChild<QPushButton *>(QStringLiteral("BWeb40"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(view->url().path(), QStringLiteral("/spots/40/"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(view->title().contains(QStringLiteral("/spots/40/")), 60000);
    // The helper reports the factor its page shows.
    w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    // zoomFactor() is the factor asked for and changes with the click, while shownZoomFactor()
    // follows once the helper has reported back. The steps are fixed: 1, 1.1, 1.25, and one back
    // gives 1.1 again.
    QCOMPARE(view->zoomFactor(), 1.1);
    QTRY_COMPARE_WITH_TIMEOUT(view->shownZoomFactor(), 1.1, 30000);
    w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(view->zoomFactor(), 1.25);
    QTRY_COMPARE_WITH_TIMEOUT(view->shownZoomFactor(), 1.25, 30000);
    w->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
    QCOMPARE(view->zoomFactor(), 1.1);
    QTRY_COMPARE_WITH_TIMEOUT(view->shownZoomFactor(), 1.1, 30000);
    shot(w, QStringLiteral("bandpages"));
}

void TestOnlineWindows::helpInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("folder");
    QTest::newRow("FR") << "FR" << "FR";
    QTest::newRow("EN") << "EN" << "EN";
    QTest::newRow("DE") << "DE" << "DE";
    QTest::newRow("FI") << "FI" << "FI";
    // There is no Dutch help, so this row expects the English folder; in the others the folder has
    // the name of the language.
    QTest::newRow("NL shows English") << "NL" << "EN";
}

void TestOnlineWindows::helpInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, folder);
    // The language decides the folder when the window is created, so it is written first.
    writeConfig(language);
    auto *w = new TFAide;
    auto *view = w->findChild<WebPageView *>();
    QVERIFY(view);
    QSignalSpy loaded(view, &WebPageView::loadFinished);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 60000);
    QVERIFY(loaded.at(0).at(0).toBool());
    // The page must come from the help copied into the test tree by init(), as a local file.
    QCOMPARE(view->url().toLocalFile(), tree->file(QStringLiteral("help/") + folder + QStringLiteral("/index.html")));
    QTRY_VERIFY_WITH_TIMEOUT(view->title().startsWith(QStringLiteral("Kelvoran")), 60000);
    QCOMPARE(server->requests.size(), 0); // offline
    shot(w, QStringLiteral("help-") + language);
}

QTEST_MAIN(TestOnlineWindows)
#include "TestOnlineWindows.moc"
