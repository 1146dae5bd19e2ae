// The log window's ADIF export when the export's folder is full: the operator is told why, in
// the interface's language, the last good export stays as it was and no QSO is marked.
#include "common/FindControl.h"
#include "common/SmallDisk.h"
#include "common/TestDataTree.h"
#include "log/AdifExport.h"
#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "log/TLog.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QAction>
#include <QMessageBox>
#include <QTest>

class TestAdifExportWindow : public QObject {
    Q_OBJECT
private slots:
    // Crosses the two menu actions with two languages, so the failure is checked both for the
    // export of new QSOs and for that of the whole log.
    void fullDiskIsToldAndChangesNothing_data();
    void fullDiskIsToldAndChangesNothing();
};

void TestAdifExportWindow::fullDiskIsToldAndChangesNothing_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("told"); // the start of the message, before the file's name
    QTest::newRow("new QSOs, French") << "MenuExportADIFDernier" << "FR" << QString::fromUtf8("Impossible d'écrire");
    QTest::newRow("whole log, English") << "MenuExportADIF" << "EN" << "Cannot write";
}

void TestAdifExportWindow::fullDiskIsToldAndChangesNothing()
{
    QFETCH(QString, menu);
    QFETCH(QString, language);
    QFETCH(QString, told);
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    // Mounted before the old export is written: a mount made later would hide that file under an
    // empty folder.
    SmallDisk disk(tree.file("adif"), QStringLiteral("1m"));
    if (!disk.mounted())
        QSKIP("needs root to mount a small tmpfs");
    {
        IniFile config = openConfig();
        config.writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), language);
        for (const char *name : AdifExportFields::names())
            config.writeText(QStringLiteral("LogADIF"), QLatin1String(name), QStringLiteral("1"));
    }
    {
        FixtureDb db(logDatabasePath());
        // Thirty QSOs, Q0ABC to Q29ABC, all start with export='N'. The last check counts the same
        // 30, so a single QSO marked during the failed export shows.
        for (int i = 0; i < 30; ++i)
            db.insert({{"CALL", QStringLiteral("Q%1ABC").arg(i)}, {"QSO_DATE", "20260101"}, {"DXCC", "462"},
                       {"COUNTRY", "Afrique du Sud"}, {"STATE", "-"}, {"export", "N"}});
    }
    const QString path = tree.file("adif/KelvoranExport.adi");
    // The old export is 289 records of 19 bytes and a 6-byte end, 5497 bytes in all. Comparing the
    // whole content also catches a file that was only shortened.
    const QByteArray old = QByteArray("<CALL:5>Q1OLD<EOR>\n").repeated(289) + "<EOH>\n";
    tree.writeFile("adif/KelvoranExport.adi", old);
    // The disk is filled after the old export is in place, since that file needs room of its own.
    disk.fill();

    TLog log;
    log.show();
    control<QAction>(&log, menu.toLatin1().constData())->trigger();
    QTRY_VERIFY(log.findChild<QMessageBox *>());
    const QString text = log.findChild<QMessageBox *>()->text();
    QVERIFY2(text.startsWith(told + QStringLiteral(" \"") + path), qPrintable(text));
    // ExportDone is the name of the box that reports a finished export, so it must be absent even
    // though a box is open.
    QVERIFY(!log.findChild<QMessageBox *>(QStringLiteral("ExportDone")));
    QCOMPARE(tree.readFile("adif/KelvoranExport.adi"), old);
    FixtureDb db(logDatabasePath());
    QCOMPARE(db.count(QStringLiteral("export='N'")), 30);
}

QTEST_MAIN(TestAdifExportWindow)
#include "TestAdifExportWindow.moc"
