#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogResultSet.h"
#include "log/TLog.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// The log window's ADIF menu: an import through the window and its file dialog, then an export,
// in the language of the interface.
class TestAdifWindow : public QObject {
    Q_OBJECT
private slots:
    void importThroughTheWindowThenExport_data();
    void importThroughTheWindowThenExport();
};

void TestAdifWindow::importThroughTheWindowThenExport_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("captions"); // title, file button, cancel button, close button
    QTest::addColumn<QString>("imported");
    QTest::addColumn<QString>("exported");
    QTest::newRow("French") << "FR" << QStringList{"Import ADIF", "Fichier ADIF...", "Annuler", "Fermer"}
                            << QString::fromUtf8("Import de wsjtx_log.adi\n3 QSO importé(s).")
                            << QString::fromUtf8("3 QSO exporté(s) dans ");
    QTest::newRow("English") << "EN" << QStringList{"ADIF import", "ADIF file...", "Cancel", "Close"}
                             << "Import of wsjtx_log.adi\n3 QSO(s) imported." << "3 QSO(s) exported to ";
}

void TestAdifWindow::importThroughTheWindowThenExport()
{
    QFETCH(QString, language);
    QFETCH(QStringList, captions);
    QFETCH(QString, imported);
    QFETCH(QString, exported);
    TestDataTree tree;
    QVERIFY(tree.layProgramTree({"'K1ABC','MA','Y','N'"}));
    QDir().mkpath(tree.file("adif"));
    openConfig().writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), language);
    TLog log;
    log.show();
    QVERIFY(control<QAction>(&log, "MenuImportADIF")->isEnabled());
    control<QAction>(&log, "MenuImportADIF")->trigger();
    QWidget *window = control<QWidget>(&log, "FADIF");
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), captions[0]);
    QCOMPARE(window->size(), QSize(520, 80));
    QCOMPARE(control<QPushButton>(window, "BRecherche")->text(), captions[1]);
    QCOMPARE(control<QPushButton>(window, "BAnnuler")->text(), captions[2]);
    QCOMPARE(control<QPushButton>(window, "BQuitter")->text(), captions[3]);

    control<QPushButton>(window, "BRecherche")->click();
    auto *dialog = control<QFileDialog>(window, "OpenDialog1");
    QTRY_VERIFY(dialog->isVisible());
    dialog->selectFile(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/log/adif/wsjtx_log.adi"));
    QMetaObject::invokeMethod(dialog, "accept");

    QTRY_VERIFY_WITH_TIMEOUT(log.findChild<QMessageBox *>("ImportDone"), 60000);
    auto *done = log.findChild<QMessageBox *>("ImportDone");
    QVERIFY2(done->text().startsWith(imported), qPrintable(done->text()));
    QVERIFY(!done->isModal());
    auto *bar = control<QProgressBar>(window, "ProgressBar1");
    QCOMPARE(bar->text(), QString("3 / 3"));
    // The import window shows the same summary below its buttons.
    auto *summary = control<QPlainTextEdit>(window, "MemoResume");
    QVERIFY(summary->isVisible());
    QCOMPARE(summary->toPlainText(), done->text());
    QVERIFY(window->height() > 80);
    // The log was reloaded, newest first.
    log.SQLQueryLog()->fetchAll();
    QCOMPARE(log.SQLQueryLog()->rowCount(), 3);
    QCOMPARE(log.SQLQueryLog()->value(0, "CALL"), QString("F5ABC"));
    done->close();

    control<QAction>(&log, "MenuExportADIF")->trigger();
    QTRY_VERIFY(log.findChild<QMessageBox *>("ExportDone"));
    auto *exportDone = log.findChild<QMessageBox *>("ExportDone");
    QCOMPARE(exportDone->text(), exported + QDir::toNativeSeparators(tree.file("adif/KelvoranExport.adi")));
    QVERIFY(tree.readFile("adif/KelvoranExport.adi").contains("<CALL:6>JA1XYZ"));

    control<QPushButton>(window, "BQuitter")->click();
    QTRY_VERIFY(!log.findChild<QWidget *>("FADIF"));
}

QTEST_MAIN(TestAdifWindow)
#include "TestAdifWindow.moc"
