/*
 * Drives the ADIF import and export as an operator would, by triggering menu actions, clicking
 * buttons and reading the texts shown. One test goes through the log window: it opens the import
 * window, picks a file in its dialog, waits for the summary, checks the reloaded log and then
 * exports it. The other hands paths that are not regular files straight to the import window and
 * expects a refusal. Imports and message boxes finish later than the call that starts them, so
 * each result is polled for before its details are read. The language is written to the settings
 * before a window is built.
 */
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogResultSet.h"
#include "log/TFADIF.h"
#include "log/TLog.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

// The log window's ADIF menu: an import through the window and its file dialog, then an export,
// in the language of the interface.
class TestAdifWindow : public QObject {
    Q_OBJECT
private slots:
    void importThroughTheWindowThenExport_data();
    void importThroughTheWindowThenExport();
    void whatIsNoFileIsRefusedAtOnce_data();
    void whatIsNoFileIsRefusedAtOnce();
};

void TestAdifWindow::importThroughTheWindowThenExport_data()
{
    QTest::addColumn<QString>("language");
    // The captions are compared by position, so each row must keep the order title, file, cancel,
    // close.
    QTest::addColumn<QStringList>("captions"); // title, file button, cancel button, close button
    QTest::addColumn<QString>("imported");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QString>("fileFilter"); // the file dialog's first filter
    QTest::newRow("French") << "FR" << QStringList{"Import ADIF", "Fichier ADIF...", "Annuler", "Fermer"}
                            << QString::fromUtf8("Import de wsjtx_log.adi\n3 QSO importé(s).")
                            << QString::fromUtf8("3 QSO exporté(s) dans ") << "Fichiers ADIF (*.adi *.adif)";
    QTest::newRow("English") << "EN" << QStringList{"ADIF import", "ADIF file...", "Cancel", "Close"}
                             << "Import of wsjtx_log.adi\n3 QSO(s) imported." << "3 QSO(s) exported to "
                             << "ADIF files (*.adi *.adif)";
}

void TestAdifWindow::importThroughTheWindowThenExport()
{
    QFETCH(QString, language);
    QFETCH(QStringList, captions);
    QFETCH(QString, imported);
    QFETCH(QString, exported);
    QFETCH(QString, fileFilter);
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
    // 106 is the height without the summary. The same number is the base for the check after the
    // import that the window has grown.
    QCOMPARE(window->size(), QSize(520, 106)); // with the box for the QSOs already in the log
    QCOMPARE(control<QPushButton>(window, "BRecherche")->text(), captions[1]);
    QCOMPARE(control<QPushButton>(window, "BAnnuler")->text(), captions[2]);
    QCOMPARE(control<QPushButton>(window, "BQuitter")->text(), captions[3]);

    control<QPushButton>(window, "BRecherche")->click();
    // The dialog is looked up by name after the click and then polled until visible, as the click
    // returns without waiting for a choice.
    auto *dialog = control<QFileDialog>(window, "OpenDialog1");
    QTRY_VERIFY(dialog->isVisible());
    // It opens where the program keeps its ADIF files, ADIF files first, and blocks no window:
    // the log window's menus stay usable while a file is chosen.
    QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
             QFileInfo(tree.file("adif")).canonicalFilePath());
    QCOMPARE(dialog->nameFilters().value(0), fileFilter);
    QCOMPARE(dialog->nameFilters().size(), 2);
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The source folder is a string literal joined to the rest of the path at compile time. The
    // dialog's accept is protected in QFileDialog, so the next call reaches it by name through the
    // meta-object, as if the operator had confirmed the choice.
    dialog->selectFile(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/log/adif/wsjtx_log.adi"));
    QMetaObject::invokeMethod(dialog, "accept");

    // The import runs on after accept returns, so its box is awaited for up to 60 seconds. The
    // wait ends as soon as the box exists.
    QTRY_VERIFY_WITH_TIMEOUT(log.findChild<QMessageBox *>("ImportDone"), 60000);
    auto *done = log.findChild<QMessageBox *>("ImportDone");
    // Only the start is compared, which leaves room for further lines after the count. The full
    // text is compared later with the summary in the import window.
    QVERIFY2(done->text().startsWith(imported), qPrintable(done->text()));
    QVERIFY(!done->isModal());
    auto *bar = control<QProgressBar>(window, "ProgressBar1");
    QCOMPARE(bar->text(), QString("3 / 3"));
    // The import window shows the same summary below its buttons.
    auto *summary = control<QPlainTextEdit>(window, "MemoResume");
    QVERIFY(summary->isVisible());
    QCOMPARE(summary->toPlainText(), done->text());
    QVERIFY(window->height() > 106);
    // The log was reloaded, newest first.
    log.SQLQueryLog()->fetchAll();
    // Three rows match the three QSOs the summary announced. fetchAll comes first so that the
    // count does not depend on how many rows the window has read so far.
    QCOMPARE(log.SQLQueryLog()->rowCount(), 3);
    QCOMPARE(log.SQLQueryLog()->value(0, "CALL"), QString("F5ABC"));
    done->close();

    control<QAction>(&log, "MenuExportADIF")->trigger();
    QTRY_VERIFY(log.findChild<QMessageBox *>("ExportDone"));
    auto *exportDone = log.findChild<QMessageBox *>("ExportDone");
    // The message shows the path with the platform's separators, so the expected path is converted
    // in the same way.
    QCOMPARE(exportDone->text(), exported + QDir::toNativeSeparators(tree.file("adif/KelvoranExport.adi")));
    // The number in an ADIF tag is the length of its value: JA1XYZ has 6 characters, hence CALL:6.
    QVERIFY(tree.readFile("adif/KelvoranExport.adi").contains("<CALL:6>JA1XYZ"));

    control<QPushButton>(window, "BQuitter")->click();
    // findChild also finds hidden widgets, so this passes only once the import window is gone from
    // the log window, not merely closed to the eye.
    QTRY_VERIFY(!log.findChild<QWidget *>("FADIF"));
}

// A pipe, an endless device or a folder chosen in the import window: refused at once, said in
// the window in the interface's language; the window can import again, and closes at once.
void TestAdifWindow::whatIsNoFileIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("kind");
    // The path is put in with arg when the texts are compared, because the pipe and the folder lie
    // in a tree made anew for each row.
    QTest::addColumn<QString>("refusal"); // %1 the path
    const QString en = "\"%1\" is not a file but a device, a pipe or a folder: it is not read.";
    const QString fr = QString::fromUtf8("\"%1\" n'est pas un fichier mais un périphérique, un tube ou un dossier : il "
                                         "n'est pas lu.");
    QTest::newRow("pipe, French") << "FR" << "pipe" << fr;
    QTest::newRow("pipe, English") << "EN" << "pipe" << en;
    QTest::newRow("device, German") << "DE" << "device"
                                    << QString::fromUtf8("\"%1\" ist keine Datei, sondern ein Gerät, eine Pipe oder ein "
                                                         "Ordner, und wird nicht gelesen.");
    QTest::newRow("folder, Finnish") << "FI" << "folder"
                                     << "\"%1\" ei ole tiedosto vaan laite, putki tai kansio: sitä ei lueta.";
}

void TestAdifWindow::whatIsNoFileIsRefusedAtOnce()
{
    QFETCH(QString, language);
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    TestDataTree tree;
    QVERIFY(tree.layProgramTree({"'K1ABC','MA','Y','N'"}));
    openConfig().writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), language);
    const QString pipe = tree.file("pipe.adi");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. An import that simply opened it would hang instead of refusing.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir().mkpath(tree.file("adif"));
    // /dev/zero never reaches an end, so reading it to the last byte would not finish. The folder
    // is the export folder made just above.
    const QString path = kind == "pipe" ? pipe : kind == "device" ? QStringLiteral("/dev/zero") : tree.file("adif");

    // The window has no parent and is not deleted by the test. The QPointer turns null when the
    // window is destroyed, which the last check waits for.
    QPointer<TFADIF> window = new TFADIF;
    window->show();
    window->importFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QMessageBox *>(), 60000);
    QCOMPARE(window->findChild<QMessageBox *>()->text(), refusal.arg(path));
    // After the refusal the window must be back in its idle state: no import running, the file
    // button usable and the cancel button off, as there is nothing to cancel.
    QVERIFY(!window->importing());
    QVERIFY(control<QPushButton>(window, "BRecherche")->isEnabled());
    QVERIFY(!control<QPushButton>(window, "BAnnuler")->isEnabled());
    // A refused file leaves no summary. isHidden asks about the widget itself, whereas isVisible
    // would also be false if only its window were not shown.
    QVERIFY(control<QPlainTextEdit>(window, "MemoResume")->isHidden());
    control<QPushButton>(window, "BQuitter")->click();
    QTRY_VERIFY(window.isNull());
}

QTEST_MAIN(TestAdifWindow)
#include "TestAdifWindow.moc"
