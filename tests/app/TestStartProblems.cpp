// What the operator is told at start when files are damaged, missing or locked, and that the
// program goes on working around them.
#include "app/KelvoranApp.h"
#include "app/TFKelvoran.h"
#include "common/FindControl.h"
#include "common/SmallDisk.h"
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "log/LogHealth.h"
#include "log/QsoSession.h"
#include "log/TFqso.h"
#include "log/TLog.h"
#include "settings/Captions.h"
#include "settings/ColorTexts.h"
#include "settings/KelvoranError.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QProcess>
#include <QMessageBox>
#include <QtTest>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Looks first among the top-level widgets, then among all widgets, so a box that is not a window
// of its own is still found. Gives null when no visible QMessageBox has this objectName, which
// lets the tests poll it until the box comes up.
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

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test lays its own data tree and runs its own KelvoranApp on it. In the last test the folder
// becomes unwritable after the windows are open; in the others the files or the disk are spoiled
// before the program starts.
class TestStartProblems : public QObject {
    Q_OBJECT
private slots:
    void damagedLogIsToldAndNeverWritten();
    void lockedLogIsToldBusy();
    void fullOrReadOnlyDiskIsNotDamage_data();
    void fullOrReadOnlyDiskIsNotDamage();
    void badColoursLanguageAndMissingFiles();
    void missingInitFolderIsMadeAgain();
    void everyWindowClosesWithUnwritableInit();
};

void TestStartProblems::damagedLogIsToldAndNeverWritten()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    const QString path = tree.file(QStringLiteral("sqlite/log.sqlite"));
    {
        // The fixture lives in this block so that it is gone before the file is read as raw bytes.
        FixtureDb fixture(path);
        // One transaction for all 2000 rows, otherwise SQLite would commit each insert on its own.
        fixture.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 2000; ++i)
            fixture.insert(qso(QStringLiteral("K%1XY").arg(i), QStringLiteral("20240101"), QStringLiteral("1200"),
                               QStringLiteral("20m"), QStringLiteral("FT8")));
        fixture.exec(QStringLiteral("COMMIT"));
    }
    QByteArray bytes = readAll(path);
    // Overwrites 8192 bytes from the middle on, with 0, 7, 14 and so on, wrapping at 256 (i = 37
    // gives 259, stored as 3). The SQLite header in the first 100 bytes stays whole, so the damage
    // lies in the pages. The file must be about 16 KB or more for the run to fit, hence the many
    // rows.
    for (int i = 0; i < 8192; ++i)
        bytes[bytes.size() / 2 + i] = char(i * 7);
    tree.writeFile(QStringLiteral("sqlite/log.sqlite"), bytes);

    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    // The wait runs the event loop, so the message may come some time after the main window is
    // shown.
    QTRY_VERIFY_WITH_TIMEOUT(shownBox("LogCheckMessage"), 60000);
    const QString text = shownBox("LogCheckMessage")->text();
    QVERIFY2(text.contains(path) && text.contains(path + QStringLiteral(".damaged-")), qPrintable(text));
    QVERIFY(LogHealth::isDamaged(path));

    // "Log QSO" is refused with the reason; the damaged file stays as it was.
    const QByteArray before = readAll(path);
    app.session()->answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("+03"));
    // The click handler is called directly, so the exception reaches this catch without passing
    // through Qt's event dispatch. QFAIL leaves the test at once if nothing is thrown.
    try {
        app.windows().Fqso->BLogEnterClick();
        QFAIL("a QSO went into a damaged log");
    } catch (const KelvoranError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
    }
    // The bytes to compare with were read after the start-up message, so this covers the refused
    // QSO alone.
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
    // BEGIN EXCLUSIVE takes the lock at once instead of at the first write. In WAL mode that alone
    // would still let others read; the exclusive locking mode keeps them out there too.
    QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
             SQLITE_OK);
    {
        // Started before the program is built, so the figure covers construction, window creation
        // and showing. The block ends the program while the other connection still holds the lock.
        QElapsedTimer started;
        started.start();
        KelvoranApp app;
        app.createWindows();
        app.showMainWindow();
        // Checked before waiting for the message: a locked log must not keep the main window from
        // showing.
        QVERIFY(app.windows().FKelvoran->isVisible());
        qInfo("windows shown %lld ms after the start, the log being locked", started.elapsed()); // a figure, not a test
        QTRY_VERIFY_WITH_TIMEOUT(shownBox("LogCheckMessage"), 60000);
        QVERIFY2(shownBox("LogCheckMessage")->text().contains(QStringLiteral("locked")), // the engine's reason
                 qPrintable(shownBox("LogCheckMessage")->text()));
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    LogHealth::forget(path);
}

void TestStartProblems::fullOrReadOnlyDiskIsNotDamage_data()
{
    // The column name must match the variable in QFETCH. The test runs once for each row below.
    QTest::addColumn<bool>("full"); // else read-only
    QTest::newRow("full disk") << true;
    QTest::newRow("read-only folder") << false;
}

// A sound log on a full disk or in a read-only folder: said for what it is, never as a damaged
// log to move away, nothing "aborting"; on a full disk, used again once there is room.
void TestStartProblems::fullOrReadOnlyDiskIsNotDamage()
{
    QFETCH(bool, full);
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    // Mounted over the sqlite folder before the log is created, so that the log lands on the small
    // disk.
    SmallDisk disk(tree.file(QStringLiteral("sqlite")), QStringLiteral("2m"));
    if (!disk.mounted())
        QSKIP("needs root to mount a small tmpfs");
    const QString path = tree.file(QStringLiteral("sqlite/log.sqlite"));
    {
        ensureLogDatabase(path);
        LogConnection connection(QStringLiteral("full-disk"), path); // WAL, as the program leaves it
        connection.open();
        FixtureDb fixture(path);
        for (int i = 0; i < 50; ++i)
            fixture.insert(qso(QStringLiteral("K%1XY").arg(i), QStringLiteral("20240101"), QStringLiteral("1200"),
                               QStringLiteral("20m"), QStringLiteral("FT8")));
    }
    // The log was made and closed while there was room and write access, so the program meets a
    // sound file and the disk is the sole trouble.
    if (full)
        disk.fill();
    else
        QVERIFY(disk.setReadOnly(true));

    {
        KelvoranApp app;
        app.createWindows();
        app.showMainWindow();
        QVERIFY(!app.windows().FLog->startupFailed());
        QTRY_VERIFY_WITH_TIMEOUT(shownBox("LogCheckMessage"), 60000);
        const QString text = shownBox("LogCheckMessage")->text();
        const Captions program(QStringLiteral("Program")), errors(QStringLiteral("Errors"));
        // The caption is taken from the program's own texts and holds places for values. The check
        // below compares the part before %1 and the part after %2: "A %1 B %2 C" gives "A " and "
        // C". Without a %2 the second part is empty and matches any text.
        const QString expected = errors.text(full ? QStringLiteral("LogNoRoom") : QStringLiteral("LogReadOnly"));
        QVERIFY2(text.contains(path) && text.contains(expected.section(QStringLiteral("%1"), 0, 0)) &&
                     text.contains(expected.section(QStringLiteral("%2"), 1)),
                 qPrintable(text));
        // The opening 20 characters of the advice are enough to recognise it.
        QVERIFY2(!text.contains(program.text(QStringLiteral("LogWhatToDo")).left(20)), qPrintable(text));
        QCOMPARE(int(LogHealth::outcome(path)), int(full ? LogCheck::Outcome::NoRoom : LogCheck::Outcome::ReadOnly));
        QVERIFY(QDir(disk.path()).entryList({QStringLiteral("log.sqlite.damaged-*")}).isEmpty());
        // The program is still running here: the outcome has to turn to Ok without a restart.
        if (full) {
            disk.freeSpace();
            QTRY_COMPARE_WITH_TIMEOUT(int(LogHealth::outcome(path)), int(LogCheck::Outcome::Ok), 120000);
        }
    }
    // Write access comes back before the fixture opens the log to count the rows.
    if (!full)
        QVERIFY(disk.setReadOnly(false));
    FixtureDb fixture(path);
    QCOMPARE(fixture.count(), 50);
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
    // One notice has to carry both the bad colour and the missing language.
    QTRY_VERIFY_WITH_TIMEOUT(shownBox("OperatorNotice"), 60000);
    const QString text = shownBox("OperatorNotice")->text();
    QVERIFY2(text.contains(QStringLiteral("ECoulCQ")) && text.contains(QStringLiteral("lang/IT")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("n'est pas une couleur")), qPrintable(text)); // the built-in French
    QCOMPARE(ColorTexts::instance().text(ColorKey::ECoulCQ), ColorTexts::resetValue(ColorKey::ECoulCQ));
    // The ampersand marks the shortcut letter in a Qt menu text and is not part of the word.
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
    // The size of a missing file is also 0, so the isFile check before this one is needed.
    QCOMPARE(QFileInfo(tree.file(QStringLiteral("init/decodeloc.kvl"))).size(), 0);
}

namespace {

// Makes a folder read-only for this process: a permission change for a normal user, a
// read-only bind mount for root (whom permissions do not stop).
class ReadOnlyFolder {
public:
    // For root, the folder is first bound onto itself, which makes it a mount of its own; the
    // remount then turns that mount read-only and leaves the rest of the file system alone. For a
    // normal user, the permissions stop files from being created, renamed or removed in the
    // folder, while a file already there keeps its own permissions.
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        if (::geteuid() != 0) {
            m_ok = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), path, path}) == 0;
        m_ok = m_mounted
               && QProcess::execute(QStringLiteral("mount"),
                                    {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), path}) == 0;
    }
    // Goes by m_mounted and not by m_ok: if the bind worked but the remount failed, there is still
    // a mount to take away. The lazy unmount (-l) detaches the folder even while files in it are
    // open.
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
        else
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_ok = false;
};

} // namespace

// Closing a window stores its geometry; with init/ unwritable every window says so and closes,
// and the program goes on.
void TestStartProblems::everyWindowClosesWithUnwritableInit()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Station]\nSIndicatif=F4ABC\n");
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    TFKelvoran *main = app.windows().FKelvoran;
    // Every window the menus open, except the web pages (they fetch from the network).
    const QStringList web{QStringLiteral("MenuHamspots"), QStringLiteral("MenuHamQTHCluster"),
                          QStringLiteral("MenuIQuitter")};
    // Submenu titles and unnamed actions such as separators are passed over. MenuIQuitter is in
    // the excluded list because it would quit the program.
    for (QAction *item : main->menuBar()->findChildren<QAction *>())
        if (item->isEnabled() && !item->menu() && !item->objectName().isEmpty() && !web.contains(item->objectName()))
            item->trigger();
    for (const char *item : {"MenuRechIndic", "MenuImportADIF"})
        control<QAction>(app.windows().FLog.data(), item)->trigger();
    // Guards against a loop that opened next to nothing, which would leave little to close below.
    QVERIFY(QApplication::topLevelWidgets().size() > 15);

    // Read once the windows are open, so anything written while opening them is already in it.
    const QByteArray before = readAll(tree.file(QStringLiteral("init/Kelvoran.ini")));
    // Declared after the program and the tree, so it is destroyed first and the folder is writable
    // again before they are torn down.
    ReadOnlyFolder readOnly(tree.file(QStringLiteral("init")));
    if (!readOnly.ok())
        QSKIP("init/ cannot be made read-only here");
    // These windows keep their design geometry and store nothing.
    const QStringList keepDesignGeometry{"TFRaccClav", "TFAPropos", "TFUDP", "TFStatsDXCCJT65", "TFStatsDXCCJT9",
                                         "TFStatsDXCCFT8", "TFStatsDXCCFT4", "TFRefData", "TFIndexLog"};
    int closed = 0;
    // The list is a copy, so boxes that come up during the loop are not in it. Message boxes are
    // left open to be counted afterwards, and the main window is kept for last. Closing a TFUDP,
    // for example, leaves the count as it is.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMessageBox *>(w) && w != main) {
            w->close();
            if (!keepDesignGeometry.contains(QLatin1String(w->metaObject()->className())))
                ++closed;
        }
    // Without a lower bound, the comparison below would also hold for 0 of 0.
    QVERIFY(closed > 12);
    // Recognises a geometry message by the folder name "init" in its text.
    const auto geometryErrors = [](const QList<QMessageBox *> &boxes) {
        int n = 0;
        // The notice that the windows to open at the next start could not be noted comes once,
        // from the program, not from a window.
        for (QMessageBox *box : boxes)
            if (box->text().contains(QStringLiteral("init")) && box->objectName() != QLatin1String("OperatorNotice"))
                ++n;
        return n;
    };
    QList<QMessageBox *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            shown << box;
    // Every window that stores its geometry says it could not.
    QVERIFY2(geometryErrors(shown) == closed, qPrintable(QStringLiteral("%1 of %2").arg(geometryErrors(shown)).arg(closed)));
    // The main window too; its message goes with it, as the program ends.
    main->close();
    // Searched among the main window's children, whether visible or not, since the box no longer
    // has to be on screen once its parent is closed.
    QCOMPARE(geometryErrors(main->findChildren<QMessageBox *>()), 1);
    QCOMPARE(readAll(tree.file(QStringLiteral("init/Kelvoran.ini"))), before);
}

// Supplies main() with the application object and runs the slots in the order declared. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStartProblems)
#include "TestStartProblems.moc"
