// The operator's files on a full file system: every writer must fail loudly and leave the
// old file whole. Runs on a small tmpfs, which needs root (as in CI); skipped otherwise.
#include "common/SmallDisk.h"
#include "common/TestDataTree.h"
#include "macro/MacroTexts.h"
#include "refdata/HeardLocators.h"
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/SafeFile.h"

#include <QtTest>

namespace {

// The marker keeps a file that cannot be opened distinct from an empty one, so a lost file fails
// the comparison with a readable message.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestDiskFull : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writerKeepsOldFile_data();
    void writerKeepsOldFile();
    void appendLeavesNoHalfLine();
    void writesAgainOnceThereIsRoom();

private:
    std::unique_ptr<SmallDisk> m_disk;
    // Stays empty until init() has a mounted disk and saves the base directory; cleanup() takes
    // empty to mean that there is nothing to restore.
    QString m_oldBase;
};

void TestDiskFull::init()
{
    m_disk = std::make_unique<SmallDisk>();
    if (!m_disk->mounted())
        QSKIP("needs root to mount a small tmpfs");
    m_oldBase = AppPaths::baseDir();
    AppPaths::setBaseDir(m_disk->path());
    // The path is joined without a separator, so SmallDisk::path() has to end with a slash.
    QVERIFY(QDir().mkpath(m_disk->path() + QStringLiteral("init")));
}

void TestDiskFull::cleanup()
{
    if (!m_oldBase.isEmpty())
        AppPaths::setBaseDir(m_oldBase);
    // Released after the base directory is restored, so the application's paths no longer point at
    // the disk when it goes.
    m_disk.reset();
}

// The writer number selects the case in writerKeepsOldFile(), so a new row needs a matching case
// there. The heard locators text is 512 lines of 11 bytes, 5632 in all, cut to 4095 and closed
// with a line feed: exactly 4096 bytes, one full page.
void TestDiskFull::writerKeepsOldFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("writer");

    const QByteArray ini = "[Generale]\nLang=EN\n[Station]\nSIndicatif=F4ABC\n";
    QTest::newRow("configuration, small change") << QString::fromLatin1(AppPaths::Config) << ini << 0;
    QTest::newRow("configuration, large change") << QString::fromLatin1(AppPaths::Config) << ini << 1;
    QTest::newRow("macros") << QString::fromLatin1(AppPaths::Macros) << QByteArray("[macro]\nBRIG1=CQ\n") << 2;
    // Ends on a page boundary: tmpfs has no room left in the file's last page.
    QTest::newRow("heard locators") << QString::fromLatin1(AppPaths::DecodeLocators)
                                    << QByteArray("K1ABC=FN42\n").repeated(512).left(4095) + '\n' << 3;
    QTest::newRow("export written in pieces") << QString::fromLatin1(AppPaths::AdifExport) << QByteArray("<EOH>\n") << 4;
}

void TestDiskFull::writerKeepsOldFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, old);
    QFETCH(int, writer);
    const QString path = AppPaths::file(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // Filling comes after the old file is written and closed; earlier, that file itself would not
    // fit, and unflushed bytes could be lost.
    m_disk->fill();

    try {
        switch (writer) {
        case 0: IniFile(path).writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), QStringLiteral("DE")); break;
        case 1: IniFile(path).writeText(QStringLiteral("Big"), QStringLiteral("Text"), QString(100000, QLatin1Char('a'))); break;
        case 2: {
            macro::MacroSet texts;
            texts[0] = QStringLiteral("CQ DX");
            macro::saveMacros(texts);
            break;
        }
        case 3: AppendHeardLocator(QStringLiteral("W1AW"), QStringLiteral("FN31")); break;
        case 4: {
            SafeFileWriter out(path);
            // These 100,000 bytes go out in pieces, so the error may come from a write or from
            // commit(); both stand inside the try block, and either is accepted.
            for (int i = 0; i < 100; ++i)
                out.write(QByteArray(1000, 'r'));
            out.commit();
            break;
        }
        }
        QFAIL("the write on a full disk was reported as done");
    } catch (const KelvoranError &e) {
        // The message has to name the file, so that the operator learns which one was not saved.
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    QCOMPARE(readAll(path), old);
    const QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files);
    QCOMPARE(left, QStringList{QFileInfo(path).fileName()}); // no temporary file stays behind
}

void TestDiskFull::appendLeavesNoHalfLine()
{
    // The old file ends inside a page: the first bytes of the new line still fit, the rest not.
    const QString path = AppPaths::file(QLatin1String(AppPaths::DecodeLocators));
    // Whole lines are added until 4090 bytes are reached, then cut there and ended with a line
    // feed, giving 4091. That leaves 5 bytes in the page, just enough for W1AW= without its
    // locator.
    QByteArray old;
    while (old.size() < 4096 - 6)
        old += "K1ABC=FN42\n";
    old.truncate(4096 - 6);
    old += '\n';
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    m_disk->fill();
    QVERIFY_THROWS_EXCEPTION(KelvoranError, AppendHeardLocator(QStringLiteral("W1AW"), QStringLiteral("FN31 extra")));
    QCOMPARE(readAll(path), old);
}

void TestDiskFull::writesAgainOnceThereIsRoom()
{
    const QString path = AppPaths::file(QLatin1String(AppPaths::Config));
    m_disk->fill();
    IniFile config(path);
    QVERIFY_THROWS_EXCEPTION(KelvoranError, config.writeText(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1")));
    m_disk->freeSpace();
    config.writeText(QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("2"));
    // B=1 is expected although its write failed: the same IniFile object keeps the value and
    // writes it along with C=2 once there is room. A new object made after freeSpace() would not
    // know of it.
    QCOMPARE(readAll(path), QByteArray("[A]\nB=1\nC=2\n"));
}

QTEST_GUILESS_MAIN(TestDiskFull)
#include "TestDiskFull.moc"
