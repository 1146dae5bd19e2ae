#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogResultSet.h"
#include "log/TLog.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// The log window's ADIF menu: an import through the window and its file dialog, then an export.
class TestAdifWindow : public QObject {
    Q_OBJECT
private slots:
    void importThroughTheWindowThenExport();
};

void TestAdifWindow::importThroughTheWindowThenExport()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree({"'K1ABC','MA','Y','N'"}));
    QDir().mkpath(tree.file("adif"));
    TLog log;
    log.show();
    QVERIFY(control<QAction>(&log, "MenuImportADIF")->isEnabled());
    control<QAction>(&log, "MenuImportADIF")->trigger();
    QWidget *window = control<QWidget>(&log, "FADIF");
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QString("Import ADIF"));
    QCOMPARE(window->size(), QSize(520, 80));
    QCOMPARE(control<QPushButton>(window, "BRecherche")->text(), QString("Fichier ADIF..."));
    QCOMPARE(control<QPushButton>(window, "BQuitter")->text(), QString("Fermer"));

    control<QPushButton>(window, "BRecherche")->click();
    auto *dialog = control<QFileDialog>(window, "OpenDialog1");
    QTRY_VERIFY(dialog->isVisible());
    dialog->selectFile(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/log/adif/wsjtx_log.adi"));
    QMetaObject::invokeMethod(dialog, "accept");

    QTRY_VERIFY_WITH_TIMEOUT(log.findChild<QMessageBox *>("ImportDone"), 60000);
    auto *done = log.findChild<QMessageBox *>("ImportDone");
    QVERIFY2(done->text().contains(QString::fromUtf8("3 QSO importé(s).")), qPrintable(done->text()));
    QVERIFY(done->text().contains("wsjtx_log.adi"));
    QVERIFY(!done->isModal());
    auto *bar = control<QProgressBar>(window, "ProgressBar1");
    QCOMPARE(bar->text(), QString("3 / 3"));
    // The log was reloaded, newest first.
    log.SQLQueryLog()->fetchAll();
    QCOMPARE(log.SQLQueryLog()->rowCount(), 3);
    QCOMPARE(log.SQLQueryLog()->value(0, "CALL"), QString("F5ABC"));
    done->close();

    control<QAction>(&log, "MenuExportADIF")->trigger();
    QTRY_VERIFY(log.findChild<QMessageBox *>("ExportDone"));
    auto *exported = log.findChild<QMessageBox *>("ExportDone");
    QVERIFY2(exported->text().contains(QString::fromUtf8("3 QSO exporté(s)")), qPrintable(exported->text()));
    QVERIFY(exported->text().contains("KelvoranExport.adi"));
    QVERIFY(tree.readFile("adif/KelvoranExport.adi").contains("<CALL:6>JA1XYZ"));

    control<QPushButton>(window, "BQuitter")->click();
    QTRY_VERIFY(!log.findChild<QWidget *>("FADIF"));
}

QTEST_MAIN(TestAdifWindow)
#include "TestAdifWindow.moc"
