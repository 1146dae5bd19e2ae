// What the operator is told at start when files are damaged, missing or locked, and that the
// program goes on working around them.
#include "app/KelvoranApp.h"
#include "app/TFKelvoran.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogFixture.h"
#include "log/LogHealth.h"
#include "log/TFqso.h"
#include "settings/ColorTexts.h"
#include "settings/KelvoranError.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QtTest>
#include <sqlite3.h>

namespace {

QMessageBox *shownBox(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == QLatin1String(name) && box->isVisible())
            return box;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == QLatin1String(name) && box->isVisible())
            return box;
    return nullptr;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestStartProblems : public QObject {
    Q_OBJECT
private slots:
    void damagedLogIsToldAndNeverWritten();
    void lockedLogIsToldBusy();
    void badColoursLanguageAndMissingFiles();
    void missingInitFolderIsMadeAgain();
};

void TestStartProblems::damagedLogIsToldAndNeverWritten()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    const QString path = tree.file(QStringLiteral("sqlite/log.sqlite"));
    {
        FixtureDb fixture(path);
        fixture.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 2000; ++i)
            fixture.insert(qso(QStringLiteral("K%1XY").arg(i), QStringLiteral("20240101"), QStringLiteral("1200"),
                               QStringLiteral("20m"), QStringLiteral("FT8")));
        fixture.exec(QStringLiteral("COMMIT"));
    }
    QByteArray bytes = readAll(path);
    for (int i = 0; i < 8192; ++i)
        bytes[bytes.size() / 2 + i] = char(i * 7);
    tree.writeFile(QStringLiteral("sqlite/log.sqlite"), bytes);

    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    QTRY_VERIFY_WITH_TIMEOUT(shownBox("LogCheckMessage"), 60000);
    const QString text = shownBox("LogCheckMessage")->text();
    QVERIFY2(text.contains(path) && text.contains(QStringLiteral("copy")), qPrintable(text));
    QVERIFY(LogHealth::isDamaged(path));

    // "Log QSO" is refused with the reason; the damaged file stays as it was.
    const QByteArray before = readAll(path);
    app.windows().Fqso->answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("+03"));
    try {
        app.windows().Fqso->BLogEnterClick();
        QFAIL("a QSO went into a damaged log");
    } catch (const KelvoranError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
    }
    QCOMPARE(readAll(path), before);
    LogHealth::forget(path);
}

void TestStartProblems::lockedLogIsToldBusy()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    const QString path = tree.file(QStringLiteral("sqlite/log.sqlite"));
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
             SQLITE_OK);
    {
        QElapsedTimer started;
        started.start();
        KelvoranApp app;
        app.createWindows();
        app.showMainWindow();
        QVERIFY(app.windows().FKelvoran->isVisible());
        qInfo("windows shown %lld ms after the start, the log being locked", started.elapsed()); // a figure, not a test
        QTRY_VERIFY_WITH_TIMEOUT(shownBox("LogCheckMessage"), 60000);
        QVERIFY2(shownBox("LogCheckMessage")->text().contains(QStringLiteral("busy")),
                 qPrintable(shownBox("LogCheckMessage")->text()));
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    LogHealth::forget(path);
}

void TestStartProblems::badColoursLanguageAndMissingFiles()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   "[Generale]\nLang=IT\n[Apparence]\nECoulCQ=greenish\n[Station]\nSIndicatif=F4ABC\n");
    QFile::remove(tree.file(QStringLiteral("init/decodeloc.kvl")));

    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    QTRY_VERIFY_WITH_TIMEOUT(shownBox("OperatorNotice"), 60000);
    const QString text = shownBox("OperatorNotice")->text();
    QVERIFY2(text.contains(QStringLiteral("ECoulCQ")) && text.contains(QStringLiteral("lang/IT")), qPrintable(text));
    QCOMPARE(ColorTexts::instance().text(ColorKey::ECoulCQ), ColorTexts::resetValue(ColorKey::ECoulCQ));
    QCOMPARE(control<QAction>(app.windows().FKelvoran, "MenuIQuitter")->text().remove(QLatin1Char('&')), QStringLiteral("Quitter"));
    QVERIFY(QFileInfo(tree.file(QStringLiteral("init/decodeloc.kvl"))).isFile());
}

void TestStartProblems::missingInitFolderIsMadeAgain()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    QVERIFY(QDir(tree.file(QStringLiteral("init"))).removeRecursively());
    KelvoranApp app;
    app.createWindows();
    QVERIFY(QFileInfo(tree.file(QStringLiteral("init/decodeloc.kvl"))).isFile());
    QCOMPARE(QFileInfo(tree.file(QStringLiteral("init/decodeloc.kvl"))).size(), 0);
}

QTEST_MAIN(TestStartProblems)
#include "TestStartProblems.moc"
