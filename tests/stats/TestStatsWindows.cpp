#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/IniFile.h"
#include "stats/StatsFixture.h"
#include "stats/StatsWindows.h"
#include "stats/TDMStats.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

class TestStatsWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bandMatrixCellsAreTheCounts();
    void emptyLogShowsLabelsAndEmptyCells();
    void generalWindowTotalsAndRefresh();
    void shownModesAndBandsMakeTheGrids();
    void dxccModeWindowMarksAndSorts();
    void dxccModeWindowWorkedMarksAndBandSort();
    void dxccListLongPrefixStaysOnItsRow();
    void failuresShowInTheWindow();
    void gridsEndWithTheirLastRow_data();
    void gridsEndWithTheirLastRow();

private:
    static QString cell(QWidget *w, const char *grid, int row, int column)
    {
        // Rows as the design counts them: row 0 is the title row.
        QTableWidgetItem *item = control<QTableWidget>(w, QLatin1String(grid))->item(row - 1, column);
        return item ? item->text() : QString();
    }
    // KELVORAN_SCREENSHOTS=DIR keeps a picture of each window looked at (for a reader's eye).
    static void keepPicture(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KELVORAN_SCREENSHOTS");
        if (!dir.isEmpty())
            w->grab().save(dir + '/' + name + ".png");
    }
    TestDataTree *tree = nullptr;
};

void TestStatsWindows::init()
{
    tree = new TestDataTree;
    QVERIFY(tree->layProgramTree());
}

void TestStatsWindows::cleanup()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    delete tree;
}

void TestStatsWindows::bandMatrixCellsAreTheCounts()
{
    writeStatsFixture(logDatabasePath());
    TDMStats stats;
    struct Case {
        QWidget *window;
        const char *grid;
        const char *section;
        const char *labelPrefix;
        std::function<int(int block, const QString &, const QString &, const QString &)> count;
    };
    const Case cases[] = {
        {new TFStatsDXCC(stats), "SGDxcc", "StatsDxcc", "SGDXCCLigne",
         [&](int, const QString &m, const QString &b, const QString &f) { return stats.DXCCCount(b, m, f); }},
        {new TFStatsLocator(stats), "SGLoc", "StatsLoc", "SGLocLigne",
         [&](int, const QString &m, const QString &b, const QString &f) { return stats.StatsLoc(m, b, f); }},
        {new TFStatsWAS(stats), "SGWAS", "StatsWAS", "SGWASLigne",
         [&](int, const QString &m, const QString &b, const QString &f) { return stats.WASCount(m, b, f); }},
        {new TFStatsWAZITU(stats), "SGWAZITU", "StatsWAZITU", "SGWAZITULigne",
         [&](int block, const QString &m, const QString &b, const QString &f) {
             return stats.ZoneCount(block == 0 ? "CQZ" : "ITUZ", m, b, f);
         }},
    };
    int nonEmpty = 0;
    // By default every mode (JT65, JT9, FT8, FT4: two rows each) and every band (160 m ... 2 m
    // with 60 m: one column each).
    const Captions captions(QStringLiteral("StatsGen"));
    for (const Case &c : cases) {
        c.window->show();
        auto *grid = control<QTableWidget>(c.window, QLatin1String(c.grid));
        const int rows = grid->rowCount();
        QCOMPARE(rows, QLatin1String(c.grid) == QLatin1String("SGWAZITU") ? 16 : 8);
        QCOMPARE(grid->columnCount(), 13);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Log"));
        QCOMPARE(grid->horizontalHeaderItem(3)->text(), QString("60m"));
        QCOMPARE(grid->horizontalHeaderItem(12)->text(), QString("2m"));
        for (int r = 1; r <= rows; ++r) {
            const int block = (r - 1) / 8, mode = ((r - 1) % 8) / 2;
            const QString flag = (r - 1) % 2 == 0 ? "N" : "Y";
            const QString prefix = QLatin1String(c.grid) != QLatin1String("SGWAZITU") ? "" : block == 0 ? "WAZ " : "ITU ";
            QCOMPARE(cell(c.window, c.grid, r, 0),
                     prefix + captions.text(flag == "N" ? "RowWorked" : "RowConfirmed").arg(StatsLists::modes()[mode]));
            for (int b = 0; b < 12; ++b) {
                const int n = c.count(block, StatsLists::modes()[mode], StatsLists::bands()[b], flag);
                QCOMPARE(cell(c.window, c.grid, r, b + 1), n > 0 ? QString::number(n) : QString());
                nonEmpty += n > 0;
            }
        }
        QCOMPARE(static_cast<StatsGridWindow *>(c.window)->failureText(), QString());
        // Every row in sight: no scroll bar over the last band's column.
        QTRY_VERIFY_WITH_TIMEOUT(grid->viewport()->height() >= rows * 23, 30000);
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        keepPicture(c.window, QLatin1String(c.grid));
    }
    QVERIFY(nonEmpty >= 15);
    // A few cells by hand: a confirmed QSO counts in both rows; US and Hawaii share "MA"; the
    // 60 m QSO has its column.
    QCOMPARE(cell(cases[0].window, "SGDxcc", 1, 0), QString::fromUtf8("JT65 contactés"));
    QCOMPARE(cell(cases[0].window, "SGDxcc", 8, 0), QString::fromUtf8("FT4 confirmés"));
    QCOMPARE(cell(cases[0].window, "SGDxcc", 5, 6), QString("4"));
    QCOMPARE(cell(cases[0].window, "SGDxcc", 6, 6), QString("3"));
    QCOMPARE(cell(cases[0].window, "SGDxcc", 6, 3), QString("1"));
    QCOMPARE(cell(cases[2].window, "SGWAS", 5, 6), QString("2"));
    QCOMPARE(cell(cases[2].window, "SGWAS", 1, 4), QString("1"));
    QCOMPARE(cell(cases[2].window, "SGWAS", 2, 4), QString("1"));
    QCOMPARE(cell(cases[3].window, "SGWAZITU", 13, 6), QString("3"));
    QCOMPARE(cell(cases[3].window, "SGWAZITU", 13, 0), QString::fromUtf8("ITU FT8 contactés"));
    // Every column and row in sight: the label column, 40 pixels a band, 23 a row.
    QCOMPARE(cases[3].window->maximumSize(), QSize(180 + 12 * 40, 17 * 23));
    QCOMPARE(cases[3].window->minimumSize(), QSize(180 + 12 * 40, 17 * 23));
    QCOMPARE(cases[0].window->size(), QSize(150 + 12 * 40, 9 * 23));

    // Closing releases the window and keeps its geometry.
    QPointer<QWidget> dxcc = cases[0].window;
    dxcc->move(120, 140);
    dxcc->close();
    QTRY_VERIFY_WITH_TIMEOUT(dxcc.isNull(), 30000);
    QVERIFY(tree->readFile("init/Kelvoran.ini").contains("AFenStatsDxcc"));
}

void TestStatsWindows::emptyLogShowsLabelsAndEmptyCells()
{
    TDMStats stats;
    auto *w = new TFStatsWAZITU(stats);
    for (int r = 1; r <= 16; ++r) {
        QVERIFY(!cell(w, "SGWAZITU", r, 0).isEmpty());
        for (int c = 1; c <= 12; ++c)
            QCOMPARE(cell(w, "SGWAZITU", r, c), QString());
    }
    auto *g = new TFStatGenerales(stats);
    g->show();
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(cell(g, "SGQso", r, c), QString("0"));
    QVERIFY(!g->windowTitle().isEmpty());
}

void TestStatsWindows::generalWindowTotalsAndRefresh()
{
    writeStatsFixture(logDatabasePath());
    TDMStats stats;
    TFStatGenerales w(stats);
    // Made at start-up, it counts nothing until it is shown.
    QCOMPARE(cell(&w, "SGQso", 1, 3), QString());
    w.logChanged();
    QCOMPARE(cell(&w, "SGQso", 1, 3), QString());
    w.show();
    const char *keys[6][4] = {{"W65", "W9", "W8", "W4"},
                              {"C65", "C9", "C8", "C4"},
                              {"DxccW65", "DxccW9", "DxccW8", "DxccW4"},
                              {"DxccC65", "DxccC9", "DxccC8", "DxccC4"},
                              {"LocW65", "LocW9", "LocW8", "LocW4"},
                              {"LocC65", "LocC9", "LocC8", "LocC4"}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            QCOMPARE(cell(&w, "SGQso", r + 1, c + 1), QString::number(stats.TotalQSO(keys[r][c])));
    QCOMPARE(cell(&w, "SGQso", 1, 3), QString("8"));
    keepPicture(&w, "SGQso");
    auto addQso = [](const char *call) {
        FixtureDb db(logDatabasePath());
        db.insert(qso(call, "20260101", "1200", "20m", "FT8", {{"DXCC", "339"}, {"QSL_RCVD", "Y"}}));
    };
    addQso("JA1A");
    w.logChanged(); // shown: counted again
    QCOMPARE(cell(&w, "SGQso", 1, 3), QString("9"));
    QCOMPARE(cell(&w, "SGQso", 4, 3), QString("5"));
    // Hidden, a change is not counted; showing the window again counts it.
    w.hide();
    addQso("JA1B");
    w.logChanged();
    QCOMPARE(cell(&w, "SGQso", 1, 3), QString("9"));
    w.show();
    QCOMPARE(cell(&w, "SGQso", 1, 3), QString("10"));
    auto *grid = control<QTableWidget>(&w, "SGQso");
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("JT65"));
    QCOMPARE(grid->horizontalHeaderItem(4)->text(), QString("FT4"));
    // Closing hides the window; it stays for the next menu choice.
    w.show();
    w.close();
    QVERIFY(!w.isVisible());
}

// The operator's choice of modes and bands: the columns and rows follow it, in the known order
// whatever the order written, and every one of them is in sight.
void TestStatsWindows::shownModesAndBandsMakeTheGrids()
{
    writeStatsFixture(logDatabasePath());
    {
        FixtureDb db(logDatabasePath());
        db.insert(qso("JA1A", "20260101", "1200", "60m", "FT4", {{"DXCC", "339"}, {"QSL_RCVD", "Y"}}));
    }
    IniFile config(AppPaths::configFile());
    config.writeText("Affichage", "Modes", "ft4, FT8");
    config.writeText("Affichage", "Bandes", "20m 60m 70cm");
    TDMStats stats;
    auto *dxcc = new TFStatsDXCC(stats);
    dxcc->show();
    auto *grid = control<QTableWidget>(dxcc, "SGDxcc");
    QCOMPARE(grid->columnCount(), 3);
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("60m"));
    QCOMPARE(grid->horizontalHeaderItem(2)->text(), QString("20m"));
    QCOMPARE(grid->rowCount(), 4);
    QStringList labels, row;
    for (int r = 1; r <= 4; ++r) {
        labels << cell(dxcc, "SGDxcc", r, 0);
        row << cell(dxcc, "SGDxcc", r, 1) + '/' + cell(dxcc, "SGDxcc", r, 2);
    }
    QCOMPARE(labels, (QStringList{QString::fromUtf8("FT8 contactés"), QString::fromUtf8("FT8 confirmés"),
                                  QString::fromUtf8("FT4 contactés"), QString::fromUtf8("FT4 confirmés")}));
    QCOMPARE(row, (QStringList{"1/4", "1/3", "1/", "1/"}));

    auto *general = new TFStatGenerales(stats);
    general->show();
    auto *totals = control<QTableWidget>(general, "SGQso");
    QCOMPARE(totals->columnCount(), 3);
    QCOMPARE(totals->horizontalHeaderItem(2)->text(), QString("FT4"));
    QCOMPARE(cell(general, "SGQso", 1, 2), QString("1"));
    QCOMPARE(cell(general, "SGQso", 4, 2), QString("1"));

    // Nothing cut: the grid's columns and rows fit the window (no scroll bar needed).
    for (QWidget *w : {static_cast<QWidget *>(dxcc), static_cast<QWidget *>(general)}) {
        auto *g = w->findChild<QTableWidget *>();
        int width = 0;
        for (int c = 0; c < g->columnCount() - 1; ++c)
            width += g->columnWidth(c);
        QVERIFY2(width + 40 <= w->width(), qPrintable(w->objectName()));
        QVERIFY2(g->horizontalHeader()->height() + g->rowCount() * 23 <= w->height(), qPrintable(w->objectName()));
    }

    // A text naming no known mode shows them all.
    config.writeText("Affichage", "Modes", "SSB");
    auto *all = new TFStatsLocator(stats);
    QCOMPARE(control<QTableWidget>(all, "SGLoc")->rowCount(), 8);
}

void TestStatsWindows::dxccModeWindowMarksAndSorts()
{
    writeStatsFixture(logDatabasePath());
    tree->writeFile("resources/DXCC.csv", "PREF;DXCC;COUNTRY\nKH6;110;Hawaii\nK;291;United States\n"
                                          "KH6K;110;Kure again\nG;223;England\nF;227;France\n");
    TDMStats stats;
    auto *w = new TFStatsDXCCFT8(stats);
    w->show();
    auto *grid = control<QTableWidget>(w, "SGDXCCListe");
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->columnCount(), 14);
    QCOMPARE(grid->horizontalHeaderItem(2)->text(), QString("COUNTRY"));
    QCOMPARE(grid->horizontalHeaderItem(7)->text(), QString("20"));
    QCOMPARE(w->windowTitle(), QString("DXCC FT8"));
    auto marked = [grid](int row) {
        QString s;
        for (int c = 3; c < 14; ++c)
            s += grid->item(row, c)->text().isEmpty() ? "." : grid->item(row, c)->text();
        return grid->item(row, 1)->text() + ':' + s;
    };
    QCOMPARE(marked(0), QString("110:....X......"));
    QCOMPARE(marked(1), QString("291:....X......"));
    QCOMPARE(marked(2), QString("110:....X......")); // one number on two lines: both marked
    QCOMPARE(marked(3), QString("223:..........."));  // 60m, "20M" and "ft8" mark nothing
    QCOMPARE(marked(4), QString("227:....o......"));  // worked, not confirmed
    QCOMPARE(grid->item(0, 7)->background().color(), QColor(0xC0, 0xDC, 0xC0));
    keepPicture(w, "SGDXCCListe");
    QCOMPARE(grid->item(0, 7)->foreground().color(), QColor(0xC0, 0xDC, 0xC0));

    // A click on a column title sorts by it; entity numbers sort as numbers.
    QHeaderView *header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QStringList order;
    for (int r = 0; r < grid->rowCount(); ++r)
        order << grid->item(r, 1)->text();
    QCOMPARE(order.first(), QString("110"));
    QCOMPARE(order.last(), QString("291"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    QCOMPARE(grid->item(0, 2)->text(), QString("England"));
}

// Worked-only cells are marked apart from confirmed ones (and explained), the check box hides
// them, and a band's column title sorts confirmed first, then worked, then nothing.
void TestStatsWindows::dxccModeWindowWorkedMarksAndBandSort()
{
    writeStatsFixture(logDatabasePath());
    // 20 m in FT8: 291 and 110 confirmed, 227 worked only, 223 and 339 not worked.
    tree->writeFile("resources/DXCC.csv", "PREF;DXCC;COUNTRY\nJA;339;Japan\nG;223;England\nF;227;France\n"
                                          "K;291;United States\nKH6;110;Hawaii\n");
    TDMStats stats;
    auto *w = new TFStatsDXCCFT8(stats);
    w->show();
    auto *grid = control<QTableWidget>(w, "SGDXCCListe");
    auto *showWorked = control<QCheckBox>(w, "CBShowWorked");
    QVERIFY(showWorked->isChecked());
    const int band20 = 7;
    auto column = [grid](int c) {
        QStringList cells;
        for (int r = 0; r < grid->rowCount(); ++r)
            cells << grid->item(r, 1)->text() + '=' + grid->item(r, c)->text();
        return cells.join(' ');
    };
    QCOMPARE(column(band20), QString("339= 223= 227=o 291=X 110=X"));
    QTableWidgetItem *worked = grid->item(2, band20), *confirmed = grid->item(3, band20);
    QVERIFY(worked->foreground().color() != confirmed->foreground().color());
    QVERIFY(worked->foreground().color() != worked->background().color()); // the "o" is seen
    QCOMPARE(worked->toolTip(), QString::fromUtf8("contacté, non confirmé"));
    const QString legend = control<QLabel>(w, "LLegend")->text();
    QVERIFY2(legend.contains(QString::fromUtf8("contacté, non confirmé")) && legend.contains(QString::fromUtf8("confirmé")),
             qPrintable(legend));
    keepPicture(w, "SGDXCCListe-worked");

    QHeaderView *header = grid->horizontalHeader();
    auto clickTitle = [header](int c) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    };
    auto marksOf = [grid](int c) {
        QString s;
        for (int r = 0; r < grid->rowCount(); ++r)
            s += grid->item(r, c)->text().isEmpty() ? "." : grid->item(r, c)->text();
        return s;
    };
    clickTitle(band20);
    QCOMPARE(marksOf(band20), QString("XXo.."));
    QCOMPARE(grid->item(2, 1)->text(), QString("227"));
    clickTitle(band20); // the other way
    QCOMPARE(marksOf(band20), QString("..oXX"));

    // Hidden worked marks: the cell is empty and sorts with the unworked.
    showWorked->click();
    QVERIFY(!showWorked->isChecked());
    QCOMPARE(marksOf(band20), QString("...XX"));
    clickTitle(band20);
    QCOMPARE(marksOf(band20), QString("XX..."));
    showWorked->click();
    QCOMPARE(marksOf(band20).count('o'), 1);
    // Sorting by an entity column keeps each row's marks.
    clickTitle(1);
    QCOMPARE(column(band20), QString("110=X 223= 227=o 291=X 339="));
}

// A prefix longer than the design's column is shown whole on one line, not wrapped into the
// next row's height.
void TestStatsWindows::dxccListLongPrefixStaysOnItsRow()
{
    writeStatsFixture(logDatabasePath());
    const QString longPrefix = QStringLiteral("VP8/h, VP8/o, VP8/s");
    tree->writeFile("resources/DXCC.csv", ("PREF;DXCC;COUNTRY\nF;227;France\n" + longPrefix + ";240;South Georgia\n").toUtf8());
    TDMStats stats;
    auto *w = new TFStatsDXCCJT9(stats);
    w->show();
    auto *grid = control<QTableWidget>(w, "SGDXCCListe");
    QVERIFY(!grid->wordWrap());
    QVERIFY(grid->columnWidth(0) >= grid->fontMetrics().horizontalAdvance(longPrefix));
    QCOMPARE(grid->rowHeight(1), grid->rowHeight(0));
    // The window widens by what the column took: the band columns stay in sight.
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        columns += grid->columnWidth(c);
    QVERIFY(grid->viewport()->width() >= columns);
}

void TestStatsWindows::failuresShowInTheWindow()
{
    // No DXCC list: the window says which file, and does not query the log.
    QFile::remove(tree->file("resources/DXCC.csv"));
    TDMStats stats;
    auto *w = new TFStatsDXCCJT65(stats);
    w->show();
    QVERIFY2(w->failureText().contains("resources/DXCC.csv"), qPrintable(w->failureText()));
    QVERIFY(control<QWidget>(w, "LFailure")->isVisible());
    QVERIFY(!stats.isConnected());

    // No table: the band-matrix window shows the engine's message and stays open.
    {
        FixtureDb db(logDatabasePath());
        db.exec("DROP TABLE adif");
    }
    auto *m = new TFStatsLocator(stats);
    m->show();
    QVERIFY2(m->failureText().contains("adif"), qPrintable(m->failureText()));
    QVERIFY(m->height() > 161);
    keepPicture(m, "failure");
    auto *g = new TFStatGenerales(stats);
    g->show();
    QVERIFY(!g->failureText().isEmpty());
    {
        FixtureDb db(logDatabasePath());
        db.createTable();
    }
    g->calcul(); // the log is back: the message goes
    QCOMPARE(g->failureText(), QString());
    QCOMPARE(cell(g, "SGQso", 1, 1), QString("0"));
}

// A window opened for the first time is as tall as its grid's rows: no empty strip of grid
// under the last row (the scroll area's default size hint is taller than six rows).
void TestStatsWindows::gridsEndWithTheirLastRow_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("gridName");
    QTest::newRow("QSO totals") << 0 << "SGQso";
    QTest::newRow("WAZ - ITU") << 1 << "SGWAZITU";
    QTest::newRow("DXCC") << 2 << "SGDxcc";
    QTest::newRow("locators") << 3 << "SGLoc";
}

void TestStatsWindows::gridsEndWithTheirLastRow()
{
    QFETCH(int, window);
    QFETCH(QString, gridName);
    writeStatsFixture(logDatabasePath());
    TDMStats stats;
    QWidget *w = window == 0   ? static_cast<QWidget *>(new TFStatGenerales(stats))
                 : window == 1 ? static_cast<QWidget *>(new TFStatsWAZITU(stats))
                 : window == 2 ? static_cast<QWidget *>(new TFStatsDXCC(stats))
                               : static_cast<QWidget *>(new TFStatsLocator(stats));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *grid = control<QTableWidget>(w, gridName);
    int rows = grid->horizontalHeader()->height();
    for (int r = 0; r < grid->rowCount(); ++r)
        rows += grid->rowHeight(r);
    QCOMPARE(grid->height(), rows);
    QCOMPARE(w->height(), rows);
    QVERIFY(!grid->verticalScrollBar()->isVisible());
}

QTEST_MAIN(TestStatsWindows)
#include "TestStatsWindows.moc"
