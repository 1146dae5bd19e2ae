// The "Update reference data" window against a loopback server: the sources' dates with the
// old ones flagged, the update run from its button, and a board tile that shows the entity of a
// prefix the update brought, without a restart.
#include "FakeHttpServer.h"
#include "alert/BoardFakes.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "online/TFRefData.h"
#include "refdata/EntityTable.h"
#include "refdata/ProgramReference.h"
#include "settings/Captions.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/refdata/update/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", name);
    return f.readAll();
}
} // namespace

class TestRefDataWindow : public QObject {
    Q_OBJECT
private slots:
    void updateFromTheWindowReachesTheBoard();
};

void TestRefDataWindow::updateFromTheWindowReachesTheBoard()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    FakeHttpServer server;
    QVERIFY(server.listening());
    QByteArray csv = fixture("cty.csv");
    csv.replace("F,France,227,EU,14,27,46.00,-2.00,-1.0,F ", "F,France,227,EU,14,27,46.00,-2.00,-1.0,Z9 F ");
    server.handler = [&](const QUrl &url) -> FakeHttpServer::Response {
        if (url.path() == QLatin1String("/cty.csv"))
            return {200, csv};
        if (url.path() == QLatin1String("/lotw.csv"))
            return {200, fixture("lotw-user-activity.csv")};
        if (url.path() == QLatin1String("/ag.txt"))
            return {200, fixture("AGMemberList.txt")};
        return {404, {}};
    };
    {
        IniFile config = openConfig();
        for (const char *key : {"CountryUrl", "LotwUrl", "EqslUrl"}) {
            const char *file = key[0] == 'C' ? "cty.csv" : key[0] == 'L' ? "lotw.csv" : "ag.txt";
            config.writeText(QStringLiteral("RefData"), QLatin1String(key), server.base().resolved(QUrl(QLatin1String(file))).toString());
        }
    }

    EntityTable table(tree.file(QStringLiteral("resources/prefixes")), tree.file(QStringLiteral("resources/contrees")));
    ProgramReference reference(&table, tree.file(QStringLiteral("sqlite/data.sqlite")));
    FakeCounts counts;
    TilePlanner planner(reference, counts);
    const TilePlanner::Context context{14074000, QStringLiteral("EN"), QStringLiteral("F4XYZ")};
    auto tile = [&] {
        return planner.plan(QStringLiteral("CQ"), QStringLiteral("Z9ABC"), QStringLiteral("FT8"), QStringLiteral("JN18"),
                            context, ColorTexts::instance());
    };
    QVERIFY_THROWS_EXCEPTION(KelvoranError, tile()); // no entity for Z9 yet

    TFRefData window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(server.requests.isEmpty()); // opening the window downloads nothing
    QVERIFY(!window.running());
    QVERIFY(control<QPushButton>(&window, "BFermer")->isVisible());
    const Captions captions(QStringLiteral("RefData"));
    auto *dates = control<QLabel>(&window, "LDates");
    // The delivered country file (2023) and eQSL list (2019) are old; the LoTW list has no date.
    QVERIFY(dates->text().contains(QStringLiteral("2023-05-02")));
    QCOMPARE(dates->text().count(captions.text(QStringLiteral("LAncienne")).toHtmlEscaped()), 3);

    auto *start = control<QPushButton>(&window, "BMajRef");
    auto *cancel = control<QPushButton>(&window, "BAnnulRef");
    QVERIFY(!cancel->isEnabled());
    auto *force = control<QPushButton>(&window, "BForcer");
    QVERIFY(!force->isVisible());
    QSignalSpy updated(&window, &TFRefData::updated);
    QSignalSpy finished(window.updater(), &ReferenceUpdate::finished);
    // The small fixture country file loses most of the delivered entities: refused, with the
    // reason and the choice to install it anyway.
    start->click();
    QVERIFY(cancel->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(updated.size(), 0);
    QVERIFY(force->isVisible() && start->isEnabled());
    QVERIFY(control<QLabel>(&window, "LEtat")->text().startsWith(captions.text(QStringLiteral("LEchecDetail")).section("%1", 0, 0)));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, tile());
    force->click();
    QVERIFY(!force->isVisible() && cancel->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, 60000);
    QVERIFY(!force->isVisible());
    QVERIFY(!cancel->isEnabled() && start->isEnabled());
    QVERIFY(control<QLabel>(&window, "LEtat")->text().startsWith(captions.text(QStringLiteral("LReussiDetail")).section("%1", 0, 0)));
    QVERIFY(dates->text().contains(QStringLiteral("2026-12-14")));
    // Just updated: nothing is flagged old, whatever dates the publishers give their files.
    QVERIFY2(!dates->text().contains(captions.text(QStringLiteral("LAncienne")).toHtmlEscaped()), qPrintable(dates->text()));

    // The running board's look-up picks the new tables up.
    QCOMPARE(tile().cell(QStringLiteral("country")).caption, QStringLiteral("France"));
}

QTEST_MAIN(TestRefDataWindow)
#include "TestRefDataWindow.moc"
