/*
 * Drives the log window and the windows opened from it (call search, QSO editing, index building)
 * through their real widgets, and checks both what the grid shows and what the SQLite file holds.
 * The window under test reads and writes through its own connection, while a second connection to
 * the same file inserts rows, inspects results and can hold a lock. Many tests therefore follow
 * one path: act on a widget, check that the file is still unchanged, trigger the write by leaving
 * the row, refreshing or closing, then read the file again. Test rows are known by their id, which
 * follows the insertion order in init(), whereas the grid lists them newest first.
 */
#include "common/TestDataTree.h"
#include "log/LogFixture.h"
#include "log/LogResultSet.h"
#include "common/FindControl.h"
#include "log/TFModifQSO.h"
#include "log/TFRechIndic.h"
#include "log/TLog.h"
#include "log/TFIndexLog.h"
#include <algorithm>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include "log/WorkedBefore.h"
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// Reads the model's loaded rows from top to bottom, so a comparison with its result checks the
// order as well as the set of rows. Rows not yet fetched from a large log would be absent.
QStringList shownCalls(TLog &log)
{
    QStringList calls;
    for (int r = 0; r < log.SQLQueryLog()->rowCount(); ++r)
        calls << log.SQLQueryLog()->value(r, "CALL");
    return calls;
}

// Answers Yes to a deletion already asked for, so it must follow a click on NavDelete. A QVERIFY
// that fails here returns from this helper alone: the calling test carries on, though it is marked
// as failed.
void confirmDelete(TLog &log)
{
    auto *box = log.findChild<QMessageBox *>("ConfirmDelete");
    QVERIFY(box);
    box->button(QMessageBox::Yes)->click();
}

// Standard output of the code run, read back through a file.
QByteArray captureStdout(const std::function<void()> &fn)
{
    // The temporary file takes the place of standard output at descriptor level, so anything the
    // process writes to stdout is caught, whichever layer writes it.
    QTemporaryFile file;
    file.open();
    // Text already buffered is flushed to the real output first; otherwise it would end up in the
    // captured bytes.
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    dup2(file.handle(), fileno(stdout));
    fn();
    // The second flush has to come before the descriptor is put back, or the last buffered text of
    // fn would go to the real output and be missed.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    // The writes moved the position of the shared descriptor to the end of the file, so reading
    // starts with a return to the beginning.
    file.seek(0);
    return file.readAll();
}
} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so every
// case starts from the same five QSOs and may change or even drop the table. Each test builds its
// own TLog, since the window reads the log and the settings as they stand at that moment.
class TestLogWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void gridMenusAndCaptions();
    void filters_data();
    void filters();
    void ft4FilterAndTheMfskRowsOfEarlierImports();
    void tickingQslAndLeavingTheRowWrites();
    void tickOnAnotherRowIsWritten_data();
    void tickOnAnotherRowIsWritten();
    void tickStaysWhenTheFileIsLocked();
    void tooLongValueIsRefusedAndTold();
    void typedCallStateAndLocatorStoredAsCompared();
    void deletionPendingUntilRefresh();
    void closingStepAndReload();
    void filterShownWithItsWayBack();
    void columnTitlesSort();
    void typingDoesNotOpenAnEditor();
    void missingIndexesAddedInTheBackground();
    void closingStepKeepsChangesWhenTheFileIsLocked();
    void editWindowWritesTheCurrentRow();
    void editButtonOpensTheCurrentRow();
    void datesShownAsTheLocaleWritesThem_data();
    void datesShownAsTheLocaleWritesThem();
    void editWindowInsertsANewQso();
    void reloadFailureGoesToStandardOutput();
    void largeLogShowsFirstRowsAtOnce();
    void numbersOfABigLogFitTheirColumn();

private:
    // Owns the directory tree holding the database, the settings and the language files; it has to
    // outlive m_db, whose file lies inside it.
    std::unique_ptr<TestDataTree> m_tree;
    // The test's own connection to the log, separate from the window's: what it reads has really
    // been written to the file, not merely changed in the grid.
    std::unique_ptr<FixtureDb> m_db;
    QString m_path;
};

// Inserts the five QSOs the other tests count on. Their ids are 1 to 5 in the order of insertion,
// but by date the newest-first grid shows ids 3, 2, 5, 1, 4 as rows 0 to 4. Changing a date, a
// flag or the order here shifts rows and counts throughout the class.
void TestLogWindow::init()
{
    m_tree = std::make_unique<TestDataTree>();
    m_tree->copyFromData("lang");
    // The settings are a copy because several tests make the windows write to them, for instance
    // their positions when they close.
    m_tree->copyFromData("init/Kelvoran.ini");
    m_path = m_tree->file("sqlite/log.sqlite");
    ensureLogDatabase(m_path);
    m_db = std::make_unique<FixtureDb>(m_path);
    m_db->insert(qso("Q1ABC", "20260101", "1200", "20m", "JT65", {{"QSL_SENT", "Y"}}));
    m_db->insert(qso("Q2XYZ", "20260103", "0900", "40m", "FT8", {{"QSL_RCVD", "Y"}, {"export", "Y"}}));
    m_db->insert(qso("Q3DEF", "20260103", "1400", "20m", "JT9", {{"QSL_SENT", "Y"}, {"QSL_RCVD", "Y"}}));
    // Its call extends Q1ABC, which separates an exact search from one by beginning, and its time
    // is one minute before the next day, which makes it the oldest row.
    m_db->insert(qso("Q1ABC/P", "20251231", "2359", "20m", "JT65", {{"GRIDSQUARE", "JN05AB12"}, {"export", "Y"}}));
    // Same call and band as the first row but another mode, so a test can tell the two apart by
    // mode, and midnight checks that "0000" sorts as the start of its day.
    m_db->insert(qso("Q1ABC", "20260102", "0000", "20m", "FT8", {{"export", "Y"}}));
}

void TestLogWindow::cleanup()
{
    // The connection is released before the tree that contains its file.
    m_db.reset();
    m_tree.reset();
}

void TestLogWindow::gridMenusAndCaptions()
{
    TLog log;
    QVERIFY(!log.startupFailed());
    QCOMPARE(log.windowTitle(), QString("Log"));
    QCOMPARE(shownCalls(log), (QStringList{"Q3DEF", "Q2XYZ", "Q1ABC", "Q1ABC", "Q1ABC/P"}));
    QHeaderView *header = control<QTableView>(&log, "DBGridLog")->horizontalHeader();
    QStringList titles;
    QList<int> widths;
    // Walks the columns in the order they appear on screen and maps each back to its model column,
    // since the header may show them in another order and some are hidden.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        titles << log.SQLQueryLog()->headerData(logical, Qt::Horizontal).toString();
        widths << header->sectionSize(logical);
    }
    QCOMPARE(titles, (QStringList{"N°", "Indicatif", "Date", "Heure", "Bande", "Mode", "Loc", "RSTs", "RSTr", "QSLs", "QSLr"}));
    // The date column is as wide as the locale's dates need, never narrower than its design.
    QVERIFY(widths.at(2) >= 75);
    // With its minimum checked, the date width is replaced by 75 so that the exact comparison
    // below does not depend on the locale of the machine.
    widths[2] = 75;
    QCOMPARE(widths, (QList<int>{50, 70, 75, 52, 52, 52, 70, 45, 45, 45, 45}));
    QCOMPARE(control<QTableView>(&log, "DBGridLog")->verticalHeader()->defaultSectionSize(), 20);

    // Asks for the flags of a column in row 0; a cell can be editable, checkable or neither,
    // depending on its column.
    auto flags = [&](const char *column) {
        return log.SQLQueryLog()->flags(log.SQLQueryLog()->index(0, LogColumns::indexOf(column)));
    };
    QVERIFY(!(flags("CALL") & Qt::ItemIsEditable));
    QVERIFY(!(flags("id") & Qt::ItemIsEditable));
    QVERIFY(flags("GRIDSQUARE") & Qt::ItemIsEditable);
    QVERIFY(flags("QSL_RCVD") & Qt::ItemIsUserCheckable);
    // Row 0 is Q3DEF, inserted with QSL_SENT at Y, so its box must be reported as checked.
    const QModelIndex q3Qsls = log.SQLQueryLog()->index(0, LogColumns::indexOf("QSL_SENT"));
    QCOMPARE(log.SQLQueryLog()->data(q3Qsls, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // An eight-character locator is shown as its first six.
    QCOMPARE(log.SQLQueryLog()->value(4, "GRIDSQUARE"), QString("JN05AB"));

    // The captions less their Alt letter's mark.
    auto shown = [](QString text) { return text.remove(QLatin1Char('&')); };
    QCOMPARE(shown(control<QMenu>(&log, "MenuF")->title()), QString("Log"));
    QCOMPARE(shown(control<QAction>(&log, "MenuQSLnonE")->text()), QString("QSL non envoyées"));
    QCOMPARE(shown(control<QAction>(&log, "MenuExportADIFDernier")->text()), QString("Exporter les derniers QSO"));
    QCOMPARE(control<QAction>(&log, "MenuQSLnonR")->statusTip(), QString("QSO dont la QSL n'est pas encore reçue."));
    QCOMPARE(control<QPushButton>(&log, "BLogEntier")->text(), QString("Log entier"));
    QCOMPARE(control<QPushButton>(&log, "BQuitterLog")->text(), QString("Fermer"));
    QVERIFY(control<QAction>(&log, "MenuImportADIF")->isEnabled());
    QVERIFY(control<QAction>(&log, "MenuExportADIF")->isEnabled());
    QVERIFY(control<QAction>(&log, "MenuQSONonExport")->isEnabled());
    // Compares pointers: the popup menu must hold the very same action object as the one found by
    // name, and nothing else, so that both places share one state and one effect.
    QCOMPARE(control<QMenu>(&log, "PopupMenu1")->actions(), QList<QAction *>{control<QAction>(&log, "MenuEditQSO")});
    QCOMPARE(shown(control<QAction>(&log, "MenuEditQSO")->text()), QString("Modifier..."));

    // Outside input never becomes part of the statement text.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, log.LogFilter("CALL=CALL OR 1", "x"));
}

// Each row gives a way to filter, the calls expected from top to bottom, and the banner. The "how"
// text has three forms: "search", a match mode and the typed text; the name of a TLog method; or
// the object name of a button or menu action.
void TestLogWindow::filters_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("banner"); // the filter in words above the grid; empty: none shown
    QTest::newRow("JT9 button") << "BJT9" << QStringList{"Q3DEF"} << "Filtre : QSO en JT9";
    QTest::newRow("JT65 button") << "BJT65" << QStringList{"Q1ABC", "Q1ABC/P"} << "Filtre : QSO en JT65";
    QTest::newRow("FT8 button") << "Button1" << QStringList{"Q2XYZ", "Q1ABC"} << "Filtre : QSO en FT8";
    // Ids 1 and 3 have QSL_SENT at Y and drop out; the other three were inserted without it.
    QTest::newRow("QSL not sent") << "MenuQSLnonE" << QStringList{"Q2XYZ", "Q1ABC", "Q1ABC/P"}
                                  << "Filtre : QSL non envoyées";
    // Ids 2 and 3 have QSL_RCVD at Y, which leaves 5, 1 and 4 in newest-first order. Q1ABC appears
    // twice because two of its QSOs qualify.
    QTest::newRow("QSL not received") << "MenuQSLnonR" << QStringList{"Q1ABC", "Q1ABC", "Q1ABC/P"}
                                      << QString::fromUtf8("Filtre : QSL non reçues");
    QTest::newRow("not exported") << "MenuQSONonExport" << QStringList{"Q3DEF", "Q1ABC"}
                                  << QString::fromUtf8("Filtre : QSO non exportés");
    // Typed partly in lower case, yet found; Q1ABC/P is not listed, since an exact search does not
    // accept a suffix.
    QTest::newRow("search Q1ABC") << "search exact Q1abc" << QStringList{"Q1ABC", "Q1ABC"} << "Filtre : indicatif Q1ABC";
    QTest::newRow("search with suffix") << "search exact Q1ABC/P" << QStringList{"Q1ABC/P"}
                                        << "Filtre : indicatif Q1ABC/P";
    QTest::newRow("search beginning") << "search beginning q1" << QStringList{"Q1ABC", "Q1ABC", "Q1ABC/P"}
                                      << QString::fromUtf8("Filtre : indicatifs commençant par Q1");
    // ABC occurs inside three of the calls but begins none of them, so the result is empty while
    // the banner still names the filter.
    QTest::newRow("search beginning, middle letters") << "search beginning ABC" << QStringList{} << QString::fromUtf8("Filtre : indicatifs commençant par ABC");
    QTest::newRow("search part") << "search part 3D" << QStringList{"Q3DEF"} << "Filtre : indicatifs contenant 3D";
    QTest::newRow("search part, suffix") << "search part /P" << QStringList{"Q1ABC/P"} << "Filtre : indicatifs contenant /P";
    // The typed text is matched as it is: a wildcard of the query language matches only itself.
    QTest::newRow("search part, wildcard") << "search part %" << QStringList{} << "Filtre : indicatifs contenant %";
    // As a LIKE pattern, "Q_" followed by anything would match all five calls; taken literally it
    // matches none.
    QTest::newRow("search beginning, one-letter wildcard") << "search beginning Q_" << QStringList{}
                                                           << QString::fromUtf8("Filtre : indicatifs commençant par Q_");
    // Oldest first, from 20251231 to 20260103 1400: the reverse of the usual order, with all rows
    // shown and therefore no banner.
    QTest::newRow("natural order") << "LogOrderNat" << QStringList{"Q1ABC/P", "Q1ABC", "Q1ABC", "Q2XYZ", "Q3DEF"} << "";
    // The same two rows as "not exported", but oldest first: id 1 of 1 January comes before id 3
    // of 3 January.
    QTest::newRow("last QSOs") << "LogExportLastQSO" << QStringList{"Q1ABC", "Q3DEF"} << QString::fromUtf8("Filtre : QSO non exportés");
}

// Applies one filter by the route its data row names, then checks the rows, the banner, sorting
// within the filter and the return to the whole log.
void TestLogWindow::filters()
{
    QFETCH(QString, how);
    QFETCH(QStringList, calls);
    QFETCH(QString, banner);
    TLog log;
    log.show();
    // The label checks below use isVisible(), which is true only when the window holding the label
    // is shown as well.
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    if (how.startsWith("search ")) {
        // The text is cut at spaces into the word "search", the mode and the call, so a call in
        // the data table cannot contain a space.
        const QStringList words = how.split(' ');
        control<QAction>(&log, "MenuRechIndic")->trigger();
        auto *search = log.findChild<TFRechIndic *>();
        QVERIFY(search);
        QCOMPARE(search->windowTitle(), QString("Recherche indicatif"));
        // A labelled field, in a window wide enough for a long call and the choice beside it.
        auto *label = control<QLabel>(search, "LRechIndic");
        QCOMPARE(label->buddy(), control<QLineEdit>(search, "ERechIndic"));
        QCOMPARE(label->text(), QString("Indicatif :"));
        QVERIFY(search->width() >= 380);
        QCOMPARE(search->height(), search->sizeHint().height()); // one row, not a tall empty window
        auto *match = control<QComboBox>(search, "CBRechMode");
        QCOMPARE(match->currentIndex(), 0); // exactly the call typed, unless asked otherwise
        // The position in this list is the index in the combo box: exact is 0, beginning 1 and
        // part 2. Reordering the choices in the window would break this mapping.
        match->setCurrentIndex(QStringList{"exact", "beginning", "part"}.indexOf(words[1]));
        QTest::keyClicks(control<QLineEdit>(search, "ERechIndic"), words[2]);
        // The field turns letters into capitals while they are typed, which is why "Q1abc" can
        // find Q1ABC.
        QCOMPARE(control<QLineEdit>(search, "ERechIndic")->text(), words[2].toUpper());
        control<QPushButton>(search, "BRecherche")->click();
        QVERIFY(search->isHidden());
    } else if (how == "LogOrderNat") {
        log.LogOrderNat();
    } else if (how == "LogExportLastQSO") {
        log.LogExportLastQSO();
    } else if (auto *button = log.findChild<QPushButton *>(how)) {
        button->click();
    } else {
        // Any name left over has to be that of a menu action, because the result of the lookup is
        // used without a check.
        log.findChild<QAction *>(how)->trigger();
    }
    QCOMPARE(shownCalls(log), calls);
    auto *filter = control<QLabel>(&log, "LFiltre");
    // An empty expected banner means that the label must not be visible at all.
    QCOMPARE(filter->isVisible(), !banner.isEmpty());
    if (!banner.isEmpty())
        QCOMPARE(filter->toolTip(), banner);
    // A click on a column title keeps the filter, in the title's order.
    control<QTableView>(&log, "DBGridLog")->horizontalHeader()->sectionClicked(LogColumns::indexOf("CALL"));
    // The expected order is worked out from the filter's own rows. Plain string order puts Q1ABC
    // before Q1ABC/P, and equal calls are interchangeable here since only the call is compared.
    QStringList sorted = calls;
    std::sort(sorted.begin(), sorted.end());
    if (!banner.isEmpty())
        QCOMPARE(shownCalls(log), sorted);
    // The whole-log button must drop the filter whatever set it, bringing back all five rows.
    control<QPushButton>(&log, "BLogEntier")->click();
    QCOMPARE(log.SQLQueryLog()->rowCount(), 5);
}

// FT4 has its filter button; the rows an earlier import stored as "MFSK" are counted and
// offered the name FT4 once, whatever the answer; modes the operator does not show have no
// button.
void TestLogWindow::ft4FilterAndTheMfskRowsOfEarlierImports()
{
    // These three are later than all the fixture's QSOs, so they come at the top of the grid: one
    // stored properly as FT4 and two as MFSK.
    m_db->insert(qso("Q5FT", "20260104", "1000", "20m", "FT4"));
    m_db->insert(qso("Q6MF", "20260104", "1100", "20m", "MFSK"));
    m_db->insert(qso("Q7MF", "20260104", "1200", "40m", "MFSK"));
    // Returns the question that is on screen, or null. A box already answered can remain a child
    // of the window, so finding one by name would not show that the question is being asked now.
    auto question = [](TLog &log) {
        QMessageBox *box = nullptr;
        for (QMessageBox *b : log.findChildren<QMessageBox *>("MfskCorrection"))
            if (b->isVisible())
                box = b;
        return box;
    };
    {
        TLog log;
        log.show();
        QMessageBox *box = question(log);
        QVERIFY(box);
        QVERIFY2(box->text().startsWith("2 QSO"), qPrintable(box->text()));
        // The question does not block the window: the filter works while it is open, and finds the
        // one row stored as FT4 because nothing has been renamed yet.
        control<QPushButton>(&log, "BFT4")->click();
        QCOMPARE(shownCalls(log), QStringList{"Q5FT"});
        box->button(QMessageBox::Yes)->click();
        QCOMPARE(m_db->count("MODE='MFSK'"), 0);
        // The one FT4 row plus the two renamed ones make three.
        QCOMPARE(m_db->count("MODE='FT4'"), 3);
        QCOMPARE(m_db->count("MODE='FT8'"), 2); // nothing else changed
        auto *done = log.findChild<QMessageBox *>("MfskCorrected");
        QVERIFY(done);
        QVERIFY2(done->text().startsWith("2 QSO"), qPrintable(done->text()));
        // The view opened before the renaming is asked for again, and now lists 1200, 1100 and
        // 1000 in newest-first order.
        control<QPushButton>(&log, "BFT4")->click();
        QCOMPARE(shownCalls(log), (QStringList{"Q7MF", "Q6MF", "Q5FT"}));
        // Asked once: an "MFSK" row imported later is not asked about again.
        m_db->insert(qso("Q8MF", "20260105", "1200", "40m", "MFSK"));
        // The question is raised when the window is shown, so hiding and showing it gives it
        // another chance to appear.
        log.hide();
        log.show();
        QVERIFY(!question(log));
    }
    // Answered "No": the rows stay as they are, and the question is not asked again either.
    IniFile(AppPaths::configFile()).writeText("Log", "MfskCorrection", "0");
    {
        // With the setting back at 0 the question returns in a new window, and counts just Q8MF,
        // since the two earlier rows are already FT4.
        TLog log;
        log.show();
        QMessageBox *box = question(log);
        QVERIFY(box);
        QVERIFY2(box->text().startsWith("1 QSO"), qPrintable(box->text()));
        box->button(QMessageBox::No)->click();
        QCOMPARE(m_db->count("MODE='MFSK'"), 1);
        QVERIFY(!log.findChild<QMessageBox *>("MfskCorrected"));
    }
    // Answering No records the same 1 as answering Yes, which is what stops the question from
    // coming back.
    QCOMPARE(IniFile(AppPaths::configFile()).readText("Log", "MfskCorrection", "0"), QString("1"));

    // By default every mode has its button; the operator's choice hides the others.
    {
        // The window is not shown here, so isVisible() would be false for every button; isHidden()
        // tells whether a button itself was hidden.
        TLog log;
        for (const char *name : {"BJT65", "BJT9", "Button1", "BFT4"})
            QVERIFY2(!control<QPushButton>(&log, name)->isHidden(), name);
    }
    // The choice is written before the next window is built, since the window sets up its buttons
    // from the settings.
    IniFile(AppPaths::configFile()).writeText("Affichage", "Modes", "FT8 FT4");
    TLog log;
    QVERIFY(control<QPushButton>(&log, "BJT65")->isHidden());
    QVERIFY(control<QPushButton>(&log, "BJT9")->isHidden());
    QVERIFY(!control<QPushButton>(&log, "Button1")->isHidden());
    QVERIFY(!control<QPushButton>(&log, "BFT4")->isHidden());
}

// Follows a tick from the model to the file: it stays in the grid while its row is current, and
// leaving the row writes it, after which other readers of the log and the statistics see it.
void TestLogWindow::tickingQslAndLeavingTheRowWrites()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    int statsRefreshed = 0;
    log.setStatsRefresh([&] { ++statsRefreshed; });
    const int row = 2; // Q1ABC FT8 20m
    QCOMPARE(log.SQLQueryLog()->value(row, "CALL"), QString("Q1ABC"));
    WorkedBefore alert(m_path);
    // Zero to begin with: id 5 is the only Q1ABC in FT8 on 20m and is not confirmed, while id 1 is
    // in JT65.
    QCOMPARE(alert.CountCallConfirmed("Q1ABC", "FT8", "20m", "Y"), 0);
    log.setCurrentRow(row);
    const QModelIndex cell = log.SQLQueryLog()->index(row, LogColumns::indexOf("QSL_RCVD"));
    QVERIFY(log.SQLQueryLog()->setData(cell, Qt::Checked, Qt::CheckStateRole));
    // Ticking alone must not touch the file, which still holds N.
    QCOMPARE(m_db->value(5, "QSL_RCVD"), QString("N"));
    // Changing the current row is what triggers the write.
    log.setCurrentRow(row + 1);
    QCOMPARE(m_db->value(5, "QSL_RCVD"), QString("Y"));
    QCOMPARE(alert.CountCallConfirmed("Q1ABC", "FT8", "20m", "Y"), 1);
    // Exactly one refresh for one written row; a count of 2 would mean that the tick itself, or
    // the write, refreshed the statistics a second time.
    QCOMPARE(statsRefreshed, 1);
}

// Lists the ways of going on after a tick, each of which leaves or re-reads the grid and could
// lose the change if it were not written first.
void TestLogWindow::tickOnAnotherRowIsWritten_data()
{
    QTest::addColumn<QString>("then"); // what the operator does after the tick
    QTest::newRow("another row") << "row";
    QTest::newRow("mode button, then the whole log") << "filter";
    QTest::newRow("whole log") << "reload";
    QTest::newRow("sort by a column") << "sort";
    QTest::newRow("closing") << "close";
}

// The QSLr box of a row that is not the current one, ticked with the mouse as the operator
// does it, reaches the file whatever comes next.
void TestLogWindow::tickOnAnotherRowIsWritten()
{
    QFETCH(QString, then);
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    auto *grid = control<QTableView>(&log, "DBGridLog");
    // Makes another row current on purpose, so the click below ticks a row the operator had not
    // selected.
    log.setCurrentRow(0); // Q3DEF
    const int row = 2;    // Q1ABC FT8, id 5
    QCOMPARE(log.SQLQueryLog()->idAt(row), 5);
    const QModelIndex cell = log.SQLQueryLog()->index(row, LogColumns::indexOf("QSL_RCVD"));
    // The style is asked where it draws the check box within the cell, so that the click hits the
    // box under any style. Without HasCheckIndicator the style would take the cell as having no
    // box and give no useful rectangle.
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = grid->visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(log.SQLQueryLog()->data(cell, Qt::CheckStateRole).toInt(), int(Qt::Checked));

    if (then == "row") {
        // Clicks on the call, a cell that has no box and cannot be edited, so the click does
        // nothing but move the current row.
        const QRect other = grid->visualRect(log.SQLQueryLog()->index(1, LogColumns::indexOf("CALL")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, other.center());
        QCOMPARE(log.currentRow(), 1);
    } else if (then == "filter") {
        control<QPushButton>(&log, "Button1")->click();
        QCOMPARE(shownCalls(log), (QStringList{"Q2XYZ", "Q1ABC"}));
        control<QPushButton>(&log, "BLogEntier")->click();
    } else if (then == "reload") {
        control<QPushButton>(&log, "BLogEntier")->click();
    } else if (then == "sort") {
        // Emits the header's signal directly in place of a mouse click; the window reacts to the
        // signal, not to the mouse.
        emit grid->horizontalHeader()->sectionClicked(LogColumns::indexOf("CALL"));
    } else {
        // close() returns true only if the window accepted the closing, so a refused write would
        // already fail here.
        QVERIFY(log.close());
    }
    QCOMPARE(m_db->value(5, "QSL_RCVD"), QString("Y"));
    // Reads the grid afresh from the file, which also refills it in the case where the window was
    // closed. The row is looked up by id because the steps above may have changed the order.
    control<QPushButton>(&log, "BLogEntier")->click();
    QCOMPARE(log.SQLQueryLog()->value(log.SQLQueryLog()->rowOfId(5), "QSL_RCVD"), QString("Y"));
}

// A filter asked while the tick cannot be written leaves the view as it is, with the tick, and
// says why; the tick is written once the file is free.
void TestLogWindow::tickStaysWhenTheFileIsLocked()
{
    TLog log;
    log.SQLQueryLog()->connection().close();
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    const QModelIndex cell = log.SQLQueryLog()->index(2, LogColumns::indexOf("QSL_RCVD")); // id 5
    QVERIFY(log.SQLQueryLog()->setData(cell, Qt::Checked, Qt::CheckStateRole));
    // BEGIN IMMEDIATE takes SQLite's write lock at once and keeps it until COMMIT, so any write by
    // the window waits for its busy timeout and then fails.
    QVERIFY(m_db->exec("BEGIN IMMEDIATE"));
    QVERIFY(m_db->exec("UPDATE adif SET CONT='EU'"));
    // The filter has to write the tick before it replaces the rows. As that write fails, the
    // filter must not be applied: five rows remain, without a banner and with the tick in place.
    control<QPushButton>(&log, "BJT9")->click();
    QCOMPARE(log.SQLQueryLog()->rowCount(), 5);
    QVERIFY(!control<QLabel>(&log, "LFiltre")->isVisible());
    QCOMPARE(log.SQLQueryLog()->value(2, "QSL_RCVD"), QString("Y"));
    QMessageBox *box = nullptr;
    for (QMessageBox *b : log.findChildren<QMessageBox *>())
        box = b;
    QVERIFY(box);
    QVERIFY2(box->text().contains("locked"), qPrintable(box->text()));
    box->close();
    // Ends the lock; the same click then writes the pending tick first and shows the filter
    // afterwards.
    QVERIFY(m_db->exec("COMMIT"));
    control<QPushButton>(&log, "BJT9")->click();
    QCOMPARE(shownCalls(log), QStringList{"Q3DEF"});
    QCOMPARE(m_db->value(5, "QSL_RCVD"), QString("Y"));
}

// Typed into the grid, a value longer than its column holds is refused, in the interface
// language and in the log window; the log keeps what it had.
void TestLogWindow::tooLongValueIsRefusedAndTold()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    auto *grid = control<QTableView>(&log, "DBGridLog");
    const int rst = LogColumns::indexOf("RST_SENT");
    // Edits a cell as an operator would: makes it current, opens the editor with F2, replaces its
    // content and commits with Return. Selecting everything first matters, or the typed text could
    // be added to the old value.
    auto typeInto = [&](int row, const QString &text) {
        grid->setCurrentIndex(log.SQLQueryLog()->index(row, rst));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *editor = nullptr;
        // Looks for a visible editor because one from an earlier edit may still exist, waiting to
        // be deleted.
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    // Six characters go into a column that takes four.
    typeInto(0, "599599"); // Q3DEF, id 3; the editor hands its text over when the event loop turns
    QTRY_VERIFY(log.findChild<QMessageBox *>("ValueRefused"));
    auto *box = log.findChild<QMessageBox *>("ValueRefused");
    QVERIFY(box->isVisible());
    const IniFile lang(m_tree->file("lang/FR/lang.kvl"));
    // The expected text comes from the language file, its three places filled in order by the
    // refused value, the column's title and the greatest length, so rewording the message does not
    // break the test.
    QCOMPARE(box->text(), lang.readText("Errors", "LogValueTooLong", {}).arg("599599", "RSTs", "4"));
    box->close();
    QCOMPARE(log.SQLQueryLog()->value(0, "RST_SENT"), QString());
    // The refusal must also end the editing state; otherwise the next change of row could still
    // try to write something.
    QVERIFY(!log.SQLQueryLog()->isEditing());
    // Leaving the row and reloading are the moments when a change would be written, so the file is
    // checked after both.
    log.setCurrentRow(1);
    control<QPushButton>(&log, "BLogEntier")->click();
    QCOMPARE(m_db->value(3, "RST_SENT"), QString());
    // What the column holds is taken.
    typeInto(0, "-15");
    QTRY_COMPARE(log.SQLQueryLog()->value(0, "RST_SENT"), QString("-15"));
    log.setCurrentRow(1);
    QCOMPARE(m_db->value(3, "RST_SENT"), QString("-15"));
    // The first box was closed earlier and is gone, so finding one now would mean that the valid
    // value had been refused too.
    QVERIFY(!log.findChild<QMessageBox *>("ValueRefused"));
}

// A call, state or locator typed in the edit window or the grid is stored as the board's
// questions compare it: the station's state counts as worked.
void TestLogWindow::typedCallStateAndLocatorStoredAsCompared()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    log.setCurrentRow(1); // Q2XYZ FT8 40m, id 2, DXCC 291
    control<QAction>(&log, "MenuEditQSO")->trigger();
    auto *edit = log.findChild<TFModifQSO *>();
    QVERIFY(edit);
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    // Types into a field of the edit window and leaves it with Tab, since leaving the field is
    // what brings its text into the stored form.
    const auto type = [&](const char *field, const QString &text) {
        QLineEdit *line = control<QLineEdit>(edit, field);
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Tab);
    };
    type("DBEditSTATE", "ma");
    type("DBEditGRIDSQUARE", "fn42AB");
    type("DBEditCALL", " q2xyz ");
    // The first four characters of a locator become capitals and the last two small letters:
    // "fn42AB" turns into "FN42ab", already visible before anything is saved.
    QCOMPARE(control<QLineEdit>(edit, "DBEditGRIDSQUARE")->text(), QString("FN42ab"));
    control<QPushButton>(edit, "BQuitter")->click();
    QCOMPARE(m_db->value(2, "STATE"), QString("MA"));
    QCOMPARE(m_db->value(2, "GRIDSQUARE"), QString("FN42ab"));
    // The spaces around the call are removed and its letters raised: " q2xyz " is stored as
    // "Q2XYZ".
    QCOMPARE(m_db->value(2, "CALL"), QString("Q2XYZ"));
    WorkedBefore alert(m_path);
    // Asks with the capitals "MA" in FT8 on 40m for DXCC 291; a state stored as typed, "ma", would
    // not have been brought into the form asked for.
    QCOMPARE(alert.CountWorked("STATE", "MA", "FT8", "40m", "291"), 1);

    // The grid's locator cell.
    auto *grid = control<QTableView>(&log, "DBGridLog");
    // Found by id, because closing the edit window refreshes the grid and the row number should
    // not be assumed.
    const int row = log.SQLQueryLog()->rowOfId(5);
    QVERIFY(log.SQLQueryLog()->setData(log.SQLQueryLog()->index(row, LogColumns::indexOf("GRIDSQUARE")), "io91WM"));
    // Changing a cell of another row makes that row the current one, so that leaving it later
    // writes the change.
    QCOMPARE(grid->currentIndex().row(), row);
    // Picks a row that is certain to differ from the edited one, since setting the same row again
    // would not count as leaving it.
    log.setCurrentRow(row == 0 ? 1 : 0);
    QCOMPARE(m_db->value(5, "GRIDSQUARE"), QString("IO91wm"));
}

// A confirmed deletion takes the row out of the grid but not out of the file. Opening another view
// drops it, whereas the refresh button carries it out.
void TestLogWindow::deletionPendingUntilRefresh()
{
    TLog log;
    log.setCurrentRow(0); // Q3DEF, JT9
    control<QToolButton>(&log, "NavDelete")->click();
    confirmDelete(log);
    QCOMPARE(shownCalls(log), (QStringList{"Q2XYZ", "Q1ABC", "Q1ABC", "Q1ABC/P"}));
    // All five rows are still in the file while the grid shows four.
    QCOMPARE(m_db->count(), 5);
    control<QPushButton>(&log, "BJT9")->click(); // re-opening drops the pending deletion
    // Q3DEF is back although its deletion was confirmed, which shows that the deletion had not
    // been applied.
    QCOMPARE(shownCalls(log), QStringList{"Q3DEF"});
    log.setCurrentRow(0);
    control<QToolButton>(&log, "NavDelete")->click();
    // Answering No leaves the filtered row in the grid.
    log.findChild<QMessageBox *>("ConfirmDelete")->button(QMessageBox::No)->click();
    QCOMPARE(log.SQLQueryLog()->rowCount(), 1);
    control<QToolButton>(&log, "NavDelete")->click();
    confirmDelete(log);
    QCOMPARE(log.SQLQueryLog()->rowCount(), 0);
    // Refreshing applies the deletion to the file before the rows are read again.
    control<QToolButton>(&log, "NavRefresh")->click();
    QCOMPARE(m_db->count("CALL='Q3DEF'"), 0);
    QCOMPARE(m_db->count(), 4);
}

// Checks the ways of closing the window and the closing step on its own. Each writes what is
// pending and empties the grid; they differ in whether the window is hidden and how the rows come
// back.
void TestLogWindow::closingStepAndReload()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    // Row 4 is the oldest QSO, Q1ABC/P.
    log.setCurrentRow(4);
    control<QToolButton>(&log, "NavDelete")->click();
    confirmDelete(log);
    // "Fermer" runs the closing step, then hides the window as its caption says.
    control<QPushButton>(&log, "BQuitterLog")->click();
    QVERIFY(!log.isVisible());
    QCOMPARE(log.SQLQueryLog()->rowCount(), 0);
    QCOMPARE(m_db->count(), 4); // the pending deletion was applied
    const IniFile config(m_tree->file("init/Kelvoran.ini"));
    // The closing step also saves the window's place, so the setting is no longer empty.
    QVERIFY(!config.readText("Log", "AFenLogW", "").isEmpty());
    // Shown again, it reloads the whole log.
    log.show();
    QCOMPARE(log.SQLQueryLog()->rowCount(), 4);
    QVERIFY(control<QPushButton>(&log, "BQuitterLog")->isEnabled());
    control<QAction>(&log, "MenuQuitter")->trigger();
    QVERIFY(!log.isVisible());
    QCOMPARE(log.SQLQueryLog()->rowCount(), 0);
    // The closing step alone (before a QSO is written elsewhere) empties the grid, and
    // "Log Entier" refills it.
    log.show();
    // Called alone, the closing step leaves the window on screen with an empty grid and a disabled
    // close button; reloading the log is what brings the rows back.
    log.FormClose();
    QVERIFY(log.isVisible());
    QCOMPARE(log.SQLQueryLog()->rowCount(), 0);
    QVERIFY(!control<QPushButton>(&log, "BQuitterLog")->isEnabled());
    control<QPushButton>(&log, "BLogEntier")->click();
    QCOMPARE(log.SQLQueryLog()->rowCount(), 4);
    // The window system's way of closing must end in the same state as the button and the menu.
    log.close();
    QVERIFY(!log.isVisible());
    QCOMPARE(log.SQLQueryLog()->rowCount(), 0);
}

void TestLogWindow::filterShownWithItsWayBack()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    auto *filter = control<QLabel>(&log, "LFiltre");
    auto *back = control<QToolButton>(&log, "BSansFiltre");
    auto *count = control<QLabel>(&log, "LNombre");
    QVERIFY(!filter->isVisible());
    QVERIFY(!back->isVisible());
    QCOMPARE(count->text(), QString("5 QSO"));
    // As a click on a tile's call does it.
    log.LogFilter("CALL", "Q1ABC");
    QVERIFY(filter->isVisible());
    QTRY_COMPARE(filter->text(), QString("Filtre : indicatif Q1ABC")); // once the line is laid out for it
    // On its own line above the grid, where the button row's buttons leave it its room.
    QVERIFY(filter->mapTo(&log, QPoint()).y() < control<QTableView>(&log, "DBGridLog")->mapTo(&log, QPoint()).y());
    // The call filter is exact: ids 5 and 1 match and Q1ABC/P does not, hence 2 and not 3.
    QCOMPARE(count->text(), QString("2 QSO"));
    // A filter that finds nothing still shows its banner, so that an empty grid is explained and
    // can be undone.
    log.LogFilter("CALL", "Q9NONE");
    QTRY_COMPARE(filter->text(), QString("Filtre : indicatif Q9NONE"));
    QCOMPARE(count->text(), QString("0 QSO"));
    back->click();
    QVERIFY(!filter->isVisible());
    QCOMPARE(log.SQLQueryLog()->rowCount(), 5);
    QCOMPARE(count->text(), QString("5 QSO"));

    // A long filter keeps the window's width: the label is shortened, its whole text a tooltip.
    const QSize size = log.size();
    const int minimum = log.minimumSizeHint().width();
    log.LogFilter("CALL", "Q1ABCDEFGHIJKLMNOPQRSTUVWXYZ/QRP/MM/ABCDEFGHIJKLMNOPQRSTUVWXYZ/ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Lets the layout react to the new text before the sizes are measured; without it they might
    // be compared before any change could show.
    QApplication::processEvents();
    QCOMPARE(log.size(), size);
    // The minimum width is compared too, because a label demanding room for its whole text would
    // widen the window at a later layout.
    QCOMPARE(log.minimumSizeHint().width(), minimum);
    QVERIFY(filter->toolTip().endsWith("/ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    QVERIFY(filter->toolTip().startsWith(QString("Filtre : indicatif Q1ABCDEF")));
}

void TestLogWindow::columnTitlesSort()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    QHeaderView *header = control<QTableView>(&log, "DBGridLog")->horizontalHeader();
    const int call = LogColumns::indexOf("CALL");
    // The first click on a title sorts upwards and a second click on the same one downwards, as
    // the two expected lists show.
    emit header->sectionClicked(call);
    QCOMPARE(shownCalls(log), (QStringList{"Q1ABC", "Q1ABC", "Q1ABC/P", "Q2XYZ", "Q3DEF"}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), call);
    emit header->sectionClicked(call);
    QCOMPARE(shownCalls(log), (QStringList{"Q3DEF", "Q2XYZ", "Q1ABC/P", "Q1ABC", "Q1ABC"}));
    // A filter keeps its rows when sorted.
    control<QPushButton>(&log, "BJT65")->click();
    // A new column starts upwards again although the last sort ran downwards: 20251231 comes
    // before 20260101.
    emit header->sectionClicked(LogColumns::indexOf("QSO_DATE"));
    QCOMPARE(shownCalls(log), (QStringList{"Q1ABC/P", "Q1ABC"}));
    QVERIFY(control<QLabel>(&log, "LFiltre")->isVisible());
    // Column 0 is the id; of the two JT65 rows, ids 1 and 4, the first must come out on top.
    emit header->sectionClicked(0);
    QCOMPARE(log.SQLQueryLog()->idAt(0), 1);
}

void TestLogWindow::typingDoesNotOpenAnEditor()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    auto *grid = control<QTableView>(&log, "DBGridLog");
    log.setCurrentRow(0);
    // The mode cell can be edited, as F2 shows below, so typing is ignored because of how editing
    // starts and not because the cell is read-only.
    grid->setCurrentIndex(log.SQLQueryLog()->index(0, LogColumns::indexOf("MODE")));
    grid->setFocus();
    QTest::keyClicks(grid, "FT4");
    // True when a visible line editor exists in the grid; hidden ones left from earlier edits do
    // not count.
    auto editorOpen = [grid] {
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return true;
        return false;
    };
    QVERIFY(!editorOpen());
    QCOMPARE(log.SQLQueryLog()->value(0, "MODE"), QString("JT9"));
    QVERIFY(!log.SQLQueryLog()->isEditing());
    // The operator's own gesture still edits.
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(editorOpen());
}

// A deletion that cannot be written must keep the window open with the change still pending, so
// that closing can be tried again once the lock is gone.
void TestLogWindow::closingStepKeepsChangesWhenTheFileIsLocked()
{
    TLog log;
    log.SQLQueryLog()->connection().close();
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    log.setCurrentRow(1);
    control<QToolButton>(&log, "NavDelete")->click();
    confirmDelete(log);
    // The open write transaction makes the window's own write fail as long as it lasts.
    QVERIFY(m_db->exec("BEGIN IMMEDIATE"));
    QVERIFY(m_db->exec("UPDATE adif SET CONT='EU'"));
    QVERIFY(!log.close()); // the busy wait ends, the error is shown, the window stays
    QVERIFY(log.isVisible());
    QCOMPARE(log.SQLQueryLog()->rowCount(), 4);
    QVERIFY(log.SQLQueryLog()->hasPendingChanges());
    QMessageBox *box = nullptr;
    // The answered confirmation box may still be a child of the window, so it is left out when
    // looking for the error.
    for (QMessageBox *b : log.findChildren<QMessageBox *>())
        if (b->objectName() != "ConfirmDelete")
            box = b;
    QVERIFY(box);
    QVERIFY2(box->text().contains("locked"), qPrintable(box->text()));
    box->close();
    QVERIFY(m_db->exec("COMMIT"));
    // The second attempt writes the deletion that was kept and may then close.
    QVERIFY(log.close());
    QCOMPARE(m_db->count(), 4);
}

// Edits id 2 in the edit window and follows the values to the file: nothing is written while
// typing, closing the window writes it all, and the grid then shows the new values.
void TestLogWindow::editWindowWritesTheCurrentRow()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    log.setCurrentRow(1); // Q2XYZ, id 2
    control<QAction>(&log, "MenuEditQSO")->trigger();
    auto *edit = log.findChild<TFModifQSO *>();
    QVERIFY(edit);
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    QCOMPARE(edit->size(), QSize(625, 190));
    QCOMPARE(edit->windowTitle(), QString("Modification du QSO"));
    QCOMPARE(control<QLabel>(edit, "LabConutry")->text(), QString("Entité DXCC"));
    QCOMPARE(control<QLineEdit>(edit, "Edit1")->text(), QString("2"));
    QCOMPARE(control<QLineEdit>(edit, "DBEditId")->text(), QString("2"));
    QCOMPARE(control<QLineEdit>(edit, "DBEditCALL")->text(), QString("Q2XYZ"));
    // Both boxes mirror the Y values that init() gave this row.
    QVERIFY(control<QCheckBox>(edit, "DBCQslR")->isChecked());
    QVERIFY(control<QCheckBox>(edit, "DBCQsoExport")->isChecked());

    QLineEdit *call = control<QLineEdit>(edit, "DBEditCALL");
    call->selectAll();
    QTest::keyClicks(call, "q2xyz/m");
    QCOMPARE(call->text(), QString("Q2XYZ/M"));
    QLineEdit *country = control<QLineEdit>(edit, "DBEditCOUNTRY");
    country->selectAll();
    QTest::keyClicks(country, "C");
    // keyClicks works from keys and handles plain ASCII characters, so the accented letter is sent
    // as a key event carrying its text.
    QKeyEvent nonAscii(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("ô"));
    QApplication::sendEvent(country, &nonAscii);
    // The apostrophe, the semicolon and the double quotes have to reach the file unchanged, which
    // would fail if the value were pasted into the statement text.
    QTest::keyClicks(country, "te d'Ivoire; \"x\"");
    control<QCheckBox>(edit, "DBCQslE")->click();
    // Still the old call: the typed changes wait in the edit window's row.
    QCOMPARE(m_db->value(2, "CALL"), QString("Q2XYZ"));
    control<QPushButton>(edit, "BQuitter")->click();
    QCOMPARE(m_db->value(2, "CALL"), QString("Q2XYZ/M"));
    QCOMPARE(m_db->value(2, "COUNTRY"), QString::fromUtf8("Côte d'Ivoire; \"x\""));
    QCOMPARE(m_db->value(2, "QSL_SENT"), QString("Y"));
    // Either outcome is accepted, since the window may be hidden at once and deleted later.
    QVERIFY(edit->isHidden() || !log.findChild<TFModifQSO *>());
    const IniFile config(m_tree->file("init/Kelvoran.ini"));
    QVERIFY(!config.readText("ModifQSO", "AFenModifQSOW", "").isEmpty());
    // The grid shows the written row after the refresh.
    QCOMPARE(log.SQLQueryLog()->value(log.SQLQueryLog()->rowOfId(2), "CALL"), QString("Q2XYZ/M"));
}

// The navigator's edit button edits the current row whichever of its cells is current (most are
// not editable in the grid), in the edit window, where the QSO's number is shown but never typed.
void TestLogWindow::editButtonOpensTheCurrentRow()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    auto *button = control<QToolButton>(&log, "NavEdit");
    auto *grid = control<QTableView>(&log, "DBGridLog");
    // An invalid index leaves the grid without a current cell.
    grid->setCurrentIndex({});
    QVERIFY(!button->isEnabled()); // nothing to edit
    grid->setCurrentIndex(log.SQLQueryLog()->index(2, LogColumns::indexOf("CALL"))); // Q1ABC, id 5: a cell the grid does not edit
    QCOMPARE(grid->currentIndex().column(), LogColumns::indexOf("CALL"));
    QVERIFY(button->isEnabled());
    button->click();
    auto *edit = log.findChild<TFModifQSO *>();
    QVERIFY(edit);
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    QCOMPARE(control<QLineEdit>(edit, "DBEditCALL")->text(), QString("Q1ABC"));
    auto *number = control<QLineEdit>(edit, "DBEditId");
    QCOMPARE(number->text(), QString("5"));
    QVERIFY(number->isReadOnly());
    QCOMPARE(number->focusPolicy(), Qt::NoFocus);
    // The edit window leaves the grid as it was, filled.
    QCOMPARE(log.SQLQueryLog()->rowCount(), 5);
    QVERIFY(grid->isVisible());
}

// Pairs each locale with the form expected for one and the same stored date; day and month differ
// (3 and 1), so swapping them would be noticed.
void TestLogWindow::datesShownAsTheLocaleWritesThem_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown"); // 3 January 2026, stored 20260103
    QTest::newRow("French") << "fr_FR" << "03/01/2026";
    QTest::newRow("American, four-digit year") << "en_US" << "1/3/2026";
    QTest::newRow("German, four-digit year") << "de_DE" << "03.01.2026";
    QTest::newRow("Finnish") << "fi_FI" << "3.1.2026";
    QTest::newRow("no locale: no month name") << "C" << "2026-01-03";
}

// Checks the text the grid paints for a date against the locale, while the model and the file keep
// the eight digits.
void TestLogWindow::datesShownAsTheLocaleWritesThem()
{
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    const QLocale before;
    // Set before the window is built, because the grid takes its locale and the width of its date
    // column from the default.
    QLocale::setDefault(QLocale(locale));
    // A failing check returns from the function early, so the former locale is put back by a guard
    // and not by a last statement; otherwise later tests would run under this one.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    TLog log;
    auto *grid = control<QTableView>(&log, "DBGridLog");
    const int column = LogColumns::indexOf("QSO_DATE");
    QAbstractItemDelegate *delegate = grid->itemDelegateForIndex(log.SQLQueryLog()->index(0, column));
    auto text = [&](const QVariant &value) {
        // displayText is the function that turns a value into the painted text, so it is called
        // directly on the delegate of the date column, without drawing anything.
        return static_cast<QStyledItemDelegate *>(delegate)->displayText(value, grid->locale());
    };
    QCOMPARE(log.SQLQueryLog()->value(0, "CALL"), QString("Q3DEF"));
    QCOMPARE(text(log.SQLQueryLog()->index(0, column).data()), shown);
    QVERIFY(grid->columnWidth(column) > grid->fontMetrics().horizontalAdvance(shown));
    // The log keeps its own form; a value that is no date is shown as it is, to be corrected.
    QCOMPARE(log.SQLQueryLog()->value(0, "QSO_DATE"), QString("20260103"));
    QCOMPARE(m_db->value(3, "QSO_DATE"), QString("20260103"));
    // Seven digits are not a complete date, and the next value has a month 13; both have to come
    // through unchanged and not as an empty or corrected date.
    QCOMPARE(text(QString("2026013")), QString("2026013"));
    QCOMPARE(text(QString("20261301")), QString("20261301"));
    QCOMPARE(text(QString()), QString());
}

// Inserts through the edit window's navigator: a blank row appears at the top of the grid, reaches
// the file when posted, and the navigator then moves through the grid's rows.
void TestLogWindow::editWindowInsertsANewQso()
{
    TLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    log.setCurrentRow(2);
    control<QAction>(&log, "MenuEditQSO")->trigger();
    auto *edit = log.findChild<TFModifQSO *>();
    QVERIFY(edit);
    control<QToolButton>(edit, "NavInsert")->click();
    // The new row becomes row 0 although row 2 was current when the edit window opened.
    QCOMPARE(log.currentRow(), 0);
    QCOMPARE(control<QLineEdit>(edit, "DBEditCALL")->text(), QString());
    QTest::keyClicks(control<QLineEdit>(edit, "DBEditCALL"), "q8new");
    QTest::keyClicks(control<QLineEdit>(edit, "DBEditMODE"), "FT8");
    control<QCheckBox>(edit, "DBCQsoExport")->click();
    // The typed QSO exists only in the grid until it is posted.
    QCOMPARE(m_db->count(), 5);
    control<QToolButton>(edit, "NavPost")->click();
    QCOMPARE(m_db->count(), 6);
    QCOMPARE(m_db->count("CALL='Q8NEW' AND MODE='FT8' AND export='Y'"), 1);
    // Moving on with the navigator shows the next row of the grid.
    control<QToolButton>(edit, "NavNext")->click();
    // Compared with what the grid holds in row 1, since the edit window and the grid share the
    // current row.
    QCOMPARE(control<QLineEdit>(edit, "DBEditCALL")->text(), log.SQLQueryLog()->value(1, "CALL"));
    control<QToolButton>(edit, "NavLast")->click();
    QCOMPARE(control<QLineEdit>(edit, "DBEditCALL")->text(), QString("Q1ABC/P"));
}

void TestLogWindow::reloadFailureGoesToStandardOutput()
{
    TLog log;
    // Dropping the table from the other connection makes the next read of the window fail.
    QVERIFY(m_db->exec("DROP TABLE adif"));
    // A failure of the whole-log button is printed rather than thrown, so the click returns
    // normally and its text can be captured.
    const QByteArray out = captureStdout([&] { control<QPushButton>(&log, "BLogEntier")->click(); });
    QVERIFY2(out.startsWith("Message d'erreur = "), out.constData());
    QVERIFY(out.contains("no such table"));
    QCOMPARE(log.SQLQueryLog()->rowCount(), 0);
    // Even with an empty grid after the failure, the window can still be closed with its button.
    QVERIFY(control<QPushButton>(&log, "BQuitterLog")->isEnabled());
    // A filter passes its failure to the caller.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, log.LogFilter("MODE", "FT8"));
}

void TestLogWindow::largeLogShowsFirstRowsAtOnce()
{
    // One transaction around the 3000 inserts saves a commit for each of them.
    m_db->exec("BEGIN");
    // The date in 2020 puts all these rows below the fixture's, so Q3DEF remains in row 0. The
    // time is i modulo 2400 padded to four digits: 7 gives "0007" and 2400 starts again at "0000".
    for (int i = 0; i < 3000; ++i)
        m_db->insert(qso(QString("Q%1X").arg(i), "20200101", QString("%1").arg(i % 2400, 4, 10, QChar('0')), "20m", "FT8"));
    m_db->exec("COMMIT");
    TLog log;
    QVERIFY(log.SQLQueryLog()->rowCount() > 0);
    // 3000 rows and the five of the fixture make 3005; fewer right after construction shows that
    // the window did not wait for them all.
    QVERIFY(log.SQLQueryLog()->rowCount() < 3005);
    QCOMPARE(log.SQLQueryLog()->value(0, "CALL"), QString("Q3DEF"));
    // The wait runs the event loop, which is where the remaining rows are loaded.
    QTRY_COMPARE_WITH_TIMEOUT(log.SQLQueryLog()->rowCount(), 3005, 30000);
}

void TestLogWindow::missingIndexesAddedInTheBackground()
{
    // The fixture's log was written without the program's indexes.
    QVERIFY(!missingLogIndexes(m_path).isEmpty());
    // Marks the build as pending, which is what keeps a window opened now from creating the
    // indexes itself.
    setLogIndexBuildPending(m_path, true);
    {
        // A window opened meanwhile works on the log and leaves the indexes to the build.
        TLog log;
        QCOMPARE(log.SQLQueryLog()->rowCount(), 5);
        QVERIFY(!missingLogIndexes(m_path).isEmpty());
    }
    // Created with new because it deletes itself when it closes; the guarded pointer becomes null
    // at that moment, which the last check relies on.
    auto *indexing = new TFIndexLog;
    indexing->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFIndexLog> guard(indexing);
    // Attached before start(), so that the signal cannot be missed however quickly the build ends.
    QSignalSpy finished(indexing, &TFIndexLog::finished);
    // The indexes the windows read at once come first: the program goes on when they are there.
    QStringList missingWhenReady{"not told"};
    // Takes stock of the missing indexes at the moment of the signal; looking later would also see
    // those built afterwards. The initial "not told" survives if the signal does not come.
    connect(indexing, &TFIndexLog::startupIndexesReady, this,
            [&] { missingWhenReady = missingLogIndexes(m_path); });
    indexing->start(m_path);
    indexing->show();
    // A progress bar with a maximum of 0 shows mere activity, so a positive one means that the
    // number of steps is known.
    QVERIFY(control<QProgressBar>(indexing, "PBIndexation")->maximum() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toString(), QString());
    QVERIFY(indexing->isStartupReady());
    QVERIFY(!missingWhenReady.contains("not told"));
    // Other indexes may still be missing at that moment, but none of those needed at startup.
    QVERIFY(std::none_of(missingWhenReady.begin(), missingWhenReady.end(), isStartupLogIndex));
    // Makes sure that isStartupLogIndex recognises real names; if it answered no to everything,
    // the check above would pass without meaning anything.
    QVERIFY(isStartupLogIndex("adif_call_mode_band_dxcc") && isStartupLogIndex("adif_date_time"));
    QVERIFY(missingLogIndexes(m_path).isEmpty());
    QVERIFY(!isLogIndexBuildPending(m_path));
    QTRY_VERIFY(guard.isNull()); // closed and gone once done
}

void TestLogWindow::numbersOfABigLogFitTheirColumn()
{
    // The id is set by hand, as reaching nine digits by inserting rows would take far too long.
    QVERIFY(m_db->exec("INSERT INTO adif (id, CALL, QSO_DATE) VALUES (123456789, 'Q9BIG', '20260104')"));
    TLog log;
    log.show();
    auto *grid = control<QTableView>(&log, "DBGridLog");
    // The number has to fit with more than 8 pixels to spare, so the id column must grow beyond a
    // width chosen for short numbers.
    QVERIFY(grid->columnWidth(0) > grid->fontMetrics().horizontalAdvance("123456789") + 8);
}

// Provides the main function with a QApplication, which the widgets need. The moc output is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestLogWindow)
#include "TestLogWindow.moc"
