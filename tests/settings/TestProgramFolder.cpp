/*
 * Lays a small shipped tree into a program folder with ProgramFolder::lay() and checks which files
 * it writes. Contents show what arrived, and inode numbers show whether a file was replaced or
 * left alone, which contents cannot tell. The first test lays three times: into an empty folder,
 * with nothing changed, and after one file changed. The second needs a small mounted disk and is
 * skipped without one; it checks the error of a lay that runs out of room.
 */
#include "settings/ProgramFolder.h"
#include "settings/SafeFile.h"

#include "common/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
// A failed QVERIFY returns from this helper only; the calling test is marked as failed but goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty result as an empty one, so the callers compare
// with contents that are not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file put in place of another has its own inode, while one left alone keeps it. 0 means the
// file could not be looked up.
ino_t inode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

// The package's starter lays the shipped tree at every start: what is alike is left alone (a
// running copy keeps its files, a start costs a look per file), what differs is replaced.
class TestProgramFolder : public QObject {
    Q_OBJECT

private slots:
    void refreshesOnlyWhatDiffers()
    {
        QTemporaryDir shipped;
        QTemporaryDir folder;
        QVERIFY(QDir(shipped.path()).mkpath(QStringLiteral("lang/EN")));
        QVERIFY(QDir(shipped.path()).mkpath(QStringLiteral("init")));
        QVERIFY(QDir(shipped.path()).mkpath(QStringLiteral("resources")));
        QVERIFY(QDir(shipped.path()).mkpath(QStringLiteral("sqlite")));
        const QString lang = QStringLiteral("/lang/EN/lang.kvl");
        const QString help = QStringLiteral("/help.css");
        writeFile(shipped.path() + lang, "[Main]\n");
        writeFile(shipped.path() + help, "body {}\n");
        writeFile(shipped.path() + QStringLiteral("/init/Kelvoran.ini"), "[Station]\n");
        for (const char *f : {"/resources/prefixes", "/resources/contrees", "/sqlite/data.sqlite"})
            writeFile(shipped.path() + QLatin1String(f), "table\n");
        writeFile(shipped.path() + QStringLiteral("/resources/sources.dates"), "country=2023-05-02\n");

        ProgramFolder program(shipped.path(), folder.path());
        program.lay();
        QCOMPARE(readFile(folder.path() + lang), QByteArray("[Main]\n"));
        const ino_t langInode = inode(folder.path() + lang);
        const ino_t helpInode = inode(folder.path() + help);
        const ino_t tablesInode = inode(folder.path() + QStringLiteral("/resources/prefixes"));

        // Nothing changed: nothing is written again.
        program.lay();
        QCOMPARE(inode(folder.path() + lang), langInode);
        QCOMPARE(inode(folder.path() + help), helpInode);
        QCOMPARE(inode(folder.path() + QStringLiteral("/resources/prefixes")), tablesInode);

        // An update of one file, of the same size: only that one is replaced.
        QFile update(shipped.path() + lang);
        QVERIFY(update.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "[Mein]" is as long as "[Main]", so the size does not show the change.
        update.write("[Mein]\n");
        // Flushed before the time is set, since bytes written out later by close() would change
        // the file time again.
        update.flush();
        // The shipped file becomes 60 seconds newer than the laid copy. Without this, both times
        // could be too close to tell apart in a fast test run.
        QVERIFY(update.setFileTime(QFileInfo(folder.path() + lang).lastModified().addSecs(60),
                                   QFileDevice::FileModificationTime));
        update.close();
        program.lay();
        QCOMPARE(readFile(folder.path() + lang), QByteArray("[Mein]\n"));
        QCOMPARE(inode(folder.path() + help), helpInode);
        QCOMPARE(readFile(folder.path() + QStringLiteral("/init/Kelvoran.ini")), QByteArray("[Station]\n"));
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed.
        QCOMPARE(QDir(folder.path() + QStringLiteral("/lang/EN")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("lang.kvl")});
    }

    // A folder on a full disk: the lay stops with the file and the system's reason, and what the
    // operator had there stays.
    void fullDiskSaysWhy()
    {
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP("mounting a small file system needs root");
        QTemporaryDir shipped;
        QVERIFY(QDir(shipped.path()).mkpath(QStringLiteral("map")));
        QVERIFY(QDir(shipped.path()).mkpath(QStringLiteral("init")));
        writeFile(shipped.path() + QStringLiteral("/init/Kelvoran.ini"), "[Station]\n");
        // 200 KiB is 204800 bytes, far more than the room of 10000 asked for below.
        writeFile(shipped.path() + QStringLiteral("/map/world.jpg"), QByteArray(200 * 1024, 'm'));
        const QString folder = disk.path() + QStringLiteral("kelvoran");
        // The operator's file has to be there before the disk is filled, and its text differs from
        // the shipped one so that overwriting it would show.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/init")));
        writeFile(folder + QStringLiteral("/init/Kelvoran.ini"), "[Generale]\nLang=EN\n");
        disk.fill(10000); // some room, less than the map needs

        ProgramFolder program(shipped.path(), folder);
        try {
            program.lay();
            QFAIL("the lay went through on a full disk");
        } catch (const FileWriteError &error) {
            // The error must name the file's final place, not that of a temporary file.
            QCOMPARE(error.path(), folder + QStringLiteral("/map/world.jpg"));
            // ENOSPC is the system's code for a full disk; its text depends on the locale, so it
            // is fetched and not spelled out.
            QCOMPARE(error.reason(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        }
        QCOMPARE(readFile(folder + QStringLiteral("/init/Kelvoran.ini")), QByteArray("[Generale]\nLang=EN\n"));
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "TestProgramFolder.moc"
