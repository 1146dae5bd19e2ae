/*
 * Prints reports from a generated log and checks what an operator would see: field values, PDF
 * text read back through pdftotext, the preview window, error boxes and full disks. Tests usually
 * write the log first, then build TDMStats and TFReport on it, save or preview a report, and
 * compare pages, numbers or call signs in the result. They share one temporary data tree, rebuilt
 * around each test and data row, and the log at logDatabasePath(). Log rows carry numbered calls,
 * so a lost, repeated or misplaced line shows up in the extracted text.
 */
#include "common/FindControl.h"
#include "common/SmallDisk.h"
#include "common/TestDataTree.h"
#include "log/TLog.h"
#include "log/LogResultSet.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "settings/SafeFile.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "stats/DxccList.h"
#include "stats/ReportPages.h"
#include "stats/ReportPreview.h"
#include "stats/ReportTemplate.h"
#include "stats/ReportValues.h"
#include "stats/StatsFixture.h"
#include "stats/TDMStats.h"
#include "stats/TFReport.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

// Qt Test pairs a slot named x_data with x by name and runs x once per row, so a renamed test must
// keep both names in step. init() and cleanup() run around each of those rows, not just around
// each function.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void variablesAndSums_data();
    void variablesAndSums();
    void dxccReportPdfHoldsTheCountsAndTotals_data();
    void dxccReportPdfHoldsTheCountsAndTotals();
    void logReportIsPagedInOrderAndLeavesTheLogWindowAlone();
    void missingOrBrokenTemplateNamesTheFile();
    void logReportAsksFirst();
    void previewCountsPagesAndSavesOnAWorker();
    void stoppedPdfLeavesNoFile();
    void pdfOnAFullDiskKeepsTheOldFileAndSaysWhy_data();
    void pdfOnAFullDiskKeepsTheOldFileAndSaysWhy();
    void pdfOnAFullDiskStopsSoon();
    void templateOfTheInterfaceLanguage();
    void translatedTemplatesKeepTheLayout();

private:
    QString pdfText(const QString &pdf);
    // Line 1 escapes HTML, line 2 is too long for its cell (laid out alone, on two lines).
    static QString country(int i)
    {
        // Rows count from 0, so these two texts belong to calls Q001X and Q002X; every other row,
        // Q000X included, is France.
        return i == 1 ? "Côte d'Ivoire <&>"
             : i == 2 ? "Saint Helena Ascension and Tristan da Cunha Dependencies"
                      : "France";
    }
    // Fills the log with numbered calls: row 7 becomes Q007X. From row 1000 on the number has four
    // digits (Q1000X), which callOrder() does not match, so tests that check the order stay below
    // that. All rows have the same date and time, so only the call tells them apart.
    static void writeLog(int qsos)
    {
        FixtureDb db(logDatabasePath());
        // One transaction for all rows; otherwise SQLite would commit each insert on its own,
        // which is slow for the 3000-row log.
        db.exec("BEGIN");
        for (int i = 0; i < qsos; ++i)
            db.insert(qso(QStringLiteral("Q%1X").arg(i, 3, 10, QLatin1Char('0')), "20260101", "1200", "20m", "FT8",
                          {{"QSL_SENT", i == 0 ? "Y" : "N"}, {"COUNTRY", country(i)}}));
        db.exec("COMMIT");
    }
    // Returns the call numbers in reading order with repeats kept. Comparing the size and then
    // each index therefore detects missing, doubled and swapped rows alike.
    static QList<int> callOrder(const QString &text)
    {
        QList<int> order;
        for (const auto &m : QRegularExpression("\\bQ(\\d{3})X\\b").globalMatch(text))
            order << m.captured(1).toInt();
        return order;
    }
    // Takes only digit runs that stand alone as words: "20m" and "FT8" give nothing, because no
    // word boundary lies between a digit and a letter.
    static QList<int> numbersOf(const QString &line)
    {
        QList<int> n;
        for (const auto &m : QRegularExpression("\\b\\d+\\b").globalMatch(line))
            n << m.captured().toInt();
        return n;
    }
    // Owned by the fixture: created in init() and deleted in cleanup(), so a path taken from it is
    // good for one test row only.
    TestDataTree *tree = nullptr;
};

void TestReports::init()
{
    tree = new TestDataTree;
    // A failed check in init() makes Qt Test skip the test function, so no test runs on a
    // half-built tree.
    QVERIFY(tree->layProgramTree());
    // Fresh copies of the main templates each time, since some tests delete or overwrite them.
    for (int i = 0; i < kReportCount; ++i)
        tree->copyFromData(QLatin1String(reportInfo(i).templateFile));
}

void TestReports::cleanup()
{
    // Deleting one window can delete another in this list, such as a message box owned by the
    // reports window. The QPointer of such a box turns null, and deleting null does nothing; plain
    // pointers would be freed twice.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Goes last, so the files are still there while windows are being destroyed.
    delete tree;
}

// Extracts the text with pdftotext writing to standard output. "-layout" keeps the cells of a
// table row on one line, which the row checks need, and a form feed closes each page, which
// callers split on to count pages. A missing tool, a timeout or an error code aborts the whole
// test program instead of failing one test.
QString TestReports::pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qFatal("pdftotext failed (poppler-utils): %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The expected numbers cover the shared fixture plus the two FT4 contacts that variablesAndSums()
// adds, so a change to either one means counting these rows again.
void TestReports::variablesAndSums_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    auto row = [](const char *name, ReportKind kind, const char *text, const char *expected) {
        QTest::newRow(name) << int(kind) << QString(text) << QString(expected);
    };
    row("DXCC worked", ReportKind::Dxcc, "[DxccCountW20FT8]", "4");
    row("DXCC confirmed", ReportKind::Dxcc, "[DxccCountC20FT8]", "3");
    row("DXCC all-band totals", ReportKind::Dxcc, "[DxccTotalWFT8] [DxccTotalCFT8] [DxccTotalWJT65]", "5 4 1");
    // 4 FT8 entities on 20m, plus 1 JT65 entity on 40m, plus the literal 10 make 15.
    row("sum of variables and numbers", ReportKind::Dxcc, "[=DxccCountW20FT8+DxccCountW40JT65+10]", "15");
    row("locator", ReportKind::Locator, "[LocCountW20FT8]/[LocCountC20FT8]", "2/1");
    row("WAS", ReportKind::Was, "[WasCountW20FT8]/[WasCountC20FT8]", "2/1");
    row("WAZ and ITU", ReportKind::Waz, "[WazCountW20FT8]", "3");
    row("ITU", ReportKind::Itu, "[ItuCountC20FT8]", "2");
    row("QSO totals", ReportKind::Qso, "[NbQSOW8] [NbQSOC8] [NbQSOW65] [NbQSODxccW65]", "8 4 1 1");
    row("60m is a report band", ReportKind::Dxcc, "[DxccCountW60FT8]/[DxccCountC60FT8]", "1/1");
    // JA1A on 60m is confirmed, giving 1/1; W1Z on 20m is not, giving 1/0.
    row("FT4 on a band", ReportKind::Dxcc, "[DxccCountW60FT4]/[DxccCountC60FT4] [DxccCountW20FT4]/[DxccCountC20FT4]",
        "1/1 1/0");
    // The two FT4 contacts have different entities, one of them confirmed: 2 and 1. The FT8 total
    // stays at 5, so the modes are not mixed.
    row("FT4 all-band totals", ReportKind::Dxcc, "[DxccTotalWFT4] [DxccTotalCFT4] [DxccTotalWFT8]", "2 1 5");
    row("FT4 QSO totals", ReportKind::Qso, "[NbQSOW4] [NbQSOC4] [NbQSODxccW4] [NbQSOW8]", "2 1 2 8");
    // W1Z's state CT gives the 1. The locator field belongs to another report, so it stays in the
    // text with its brackets.
    row("FT4 in the other reports", ReportKind::Was, "[WasCountW20FT4] [LocCountW20FT4]", "1 [LocCountW20FT4]");
    row("FT4 zones", ReportKind::Waz, "[WazCountW20FT4]", "1");
    // Covers a field of another report, a letter other than W or C, and ordinary bracketed text:
    // none of them may be blanked or raise an error.
    row("unknown names stay as written", ReportKind::Dxcc, "[WasCountW20FT8] [DxccCountX20FT8] [x y]", "[WasCountW20FT8] [DxccCountX20FT8] [x y]");
    // The log report knows the station's fields but none of the statistics, so the count is left
    // as written.
    row("station on the log report", ReportKind::Log, "[Indicatif] [Locator] [DxccCountW20FT8]", "F4AAA JN18 [DxccCountW20FT8]");
}

void TestReports::variablesAndSums()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    writeStatsFixture(logDatabasePath());
    {
        FixtureDb db(logDatabasePath()); // two FT4 QSOs, as an import of WSJT-X's log stores them
        db.insert(qso("JA1A", "20260101", "1200", "60m", "FT4", {{"DXCC", "339"}, {"QSL_RCVD", "Y"}}));
        db.insert(qso("W1Z", "20260101", "1200", "20m", "FT4", {{"DXCC", "291"}, {"STATE", "CT"}, {"CQZ", "5"}}));
    }
    TDMStats stats;
    // The kind travels through the data table as an int and becomes a ReportKind again here.
    const auto values = reportValues(stats, ReportKind(kind), "F4AAA", "JN18");
    QCOMPARE(expandReportFields(text, values, "T.lrf"), expected);
}

void TestReports::dxccReportPdfHoldsTheCountsAndTotals_data()
{
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<bool>("withFt4");
    QTest::newRow("shipped template") << "ReportDxcc.lrf" << true;
    // A template of the operator's written before FT4 had its lines prints as it always did.
    QTest::newRow("template without FT4") << KELVORAN_SOURCE_DIR "/tests/stats/templates/ReportDxcc-modes3.lrf" << false;
}

// Prints the DXCC report from both templates with the same log and reads the table back as
// numbers, so a count put in the wrong column fails just as a wrong count does.
void TestReports::dxccReportPdfHoldsTheCountsAndTotals()
{
    QFETCH(QString, templatePath);
    QFETCH(bool, withFt4);
    writeStatsFixture(logDatabasePath());
    {
        FixtureDb db(logDatabasePath()); // the same entity on 20m in a second mode
        db.insert(qso("W2A", "20260101", "1200", "20m", "JT65", {{"DXCC", "291"}, {"QSL_RCVD", "Y"}}));
        // and on 40m in FT4
        db.insert(qso("JA1A", "20260101", "1200", "40m", "FT4", {{"DXCC", "291"}, {"QSL_RCVD", "Y"}}));
    }
    TDMStats stats;
    const QString pdf = tree->file("dxcc.pdf");
    // A relative name is looked up in the test's tree, where init() copied the shipped templates;
    // an absolute path is used as it is.
    const QString path = QFileInfo(templatePath).isAbsolute() ? templatePath : tree->file(templatePath);
    QCOMPARE(writeReportPdf(path, reportValues(stats, ReportKind::Dxcc, "", ""), false, pdf, logDatabasePath()), 1);
    const QStringList lines = pdfText(pdf).split(QLatin1Char(10));
    // Collects the numbers of the lines that begin with the given label, in page order. The blank
    // after the label and the need for a number keep out headings, and the label is cut off before
    // the numbers are read.
    auto rowsStarting = [&lines](const QString &word) {
        QList<QList<int>> found;
        for (const QString &line : lines)
            if (line.trimmed().startsWith(word + ' ') && !numbersOf(line).isEmpty())
                found << numbersOf(line.trimmed().mid(word.size()));
        return found;
    };
    // Worked, then confirmed: eleven bands and the row's TOTAL.
    const auto jt65 = rowsStarting("JT65"), ft8 = rowsStarting("FT8"), ft4 = rowsStarting("FT4"),
               total = rowsStarting("TOTAL");
    QCOMPARE(jt65.size(), 2);
    // The third value is 40m and the fifth is 20m. JT65 has one contact on each, so the row's own
    // total is 2 although both are the same entity.
    QCOMPARE(jt65[0], (QList<int>{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 2}));
    // The fixture's FT8 contact on 60m appears in none of the eleven columns, so the row adds up
    // to 4 while the all-band line below says 5.
    QCOMPARE(ft8[0], (QList<int>{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 4}));
    QCOMPARE(jt65[1], (QList<int>{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 2}));
    QCOMPARE(ft8[1], (QList<int>{0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 3}));
    // A band's TOTAL adds its mode cells: the entity of 20m JT65 and FT8 counts twice.
    const int ft4On40 = withFt4 ? 1 : 0;
    // With FT4, 40m is 1 JT65 + 1 FT4 = 2 and 20m is 4 FT8 + 1 JT65 = 5, so the row ends in 7.
    // Without FT4 lines it ends in 6.
    QCOMPARE(total[0], (QList<int>{0, 0, 1 + ft4On40, 0, 5, 0, 0, 0, 0, 0, 0, 6 + ft4On40}));
    QCOMPARE(total[1], (QList<int>{0, 0, 1 + ft4On40, 0, 4, 0, 0, 0, 0, 0, 0, 5 + ft4On40}));
    // The all-band lines count each entity once: worked 1 / 0 / 5 (/ 1), confirmed 1 / 0 / 4 (/ 1).
    QList<QList<int>> allBands;
    // The all-band lines have no label, so they are found by shape: three or four numbers and
    // nothing else. The twelve-number rows of the table cannot match.
    for (const QString &line : lines)
        if (QRegularExpression("^\\s*\\d+\\s+\\d+\\s+\\d+(\\s+\\d+)?\\s*$").match(line).hasMatch())
            allBands << numbersOf(line);
    if (withFt4) {
        QCOMPARE(ft4.size(), 2);
        QCOMPARE(ft4[0], (QList<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        QCOMPARE(ft4[1], (QList<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        QCOMPARE(allBands, (QList<QList<int>>{{1, 0, 5, 1}, {1, 0, 4, 1}}));
    } else {
        // The log still holds the FT4 contact; a template that has no FT4 lines simply does not
        // show it.
        QCOMPARE(ft4.size(), 0);
        QCOMPARE(allBands, (QList<QList<int>>{{1, 0, 5}, {1, 0, 4}}));
    }
    // The shipped template writes its headings as French does; the older one as it was.
    QVERIFY(lines.join('\n').contains(withFt4 ? "Nombre de DXCC contactés (cumul)" : "Nombre de DXCC Contactés (cumul)"));
}

void TestReports::logReportIsPagedInOrderAndLeavesTheLogWindowAlone()
{
    {
        FixtureDb db(logDatabasePath());
        db.exec("BEGIN");
        // 260 rows are enough to fill at least five pages, which the page checks below rely on.
        for (int i = 0; i < 260; ++i)
            db.insert(qso(QStringLiteral("Q%1X").arg(i, 3, 10, QLatin1Char('0')), "20260101", "1200", "20m", "FT8",
                          {{"QSL_SENT", i == 0 ? "Y" : "N"}, {"COUNTRY", country(i)}}));
        db.exec("COMMIT");
    }
    TLog log;
    // Remembered before printing: the report reads the same log as the open log window and must
    // not change that window's query.
    const int shown = log.SQLQueryLog()->rowCount();
    QVERIFY(shown > 0);
    TDMStats stats;
    TFReport report(stats);
    const QString pdf = tree->file("log.pdf");
    QVERIFY(report.saveReportPdf(ReportKind::Log, pdf));
    QCOMPARE(log.SQLQueryLog()->rowCount(), shown); // the log window keeps its rows
    const QString text = pdfText(pdf);
    // pdftotext ends the last page with a form feed too, so the empty piece after it has to be
    // dropped to get the page count.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 5, qPrintable(QString::number(pages.size())));
    // The title stands on the first page only, unlike the station lines checked next, which are
    // repeated on each page.
    QCOMPARE(text.count("JOURNAL DE TRAFIC"), 1);
    // No call or locator set yet: every page says so where they would stand, never a placeholder.
    QCOMPARE(text.count(QString::fromUtf8("(indicatif non renseigné : Préférences)")), int(pages.size()));
    QCOMPARE(text.count(QString::fromUtf8("(locator non renseigné : Préférences)")), int(pages.size()));
    QVERIFY(!text.contains("XXXXX"));
    // Every QSO once, in the table's order.
    QRegularExpression call("\\bQ(\\d{3})X\\b");
    QList<int> order;
    for (const auto &m : call.globalMatch(text))
        order << m.captured(1).toInt();
    // The size is checked first because QCOMPARE leaves the test on failure, which keeps order[i]
    // below within range.
    QCOMPARE(order.size(), 260);
    for (int i = 0; i < 260; ++i)
        QCOMPARE(order[i], i);
    // The raw characters must come back: unescaped, "<&>" could be taken as markup, and escaped
    // twice it would print as entities.
    QVERIFY(text.contains("Côte d'Ivoire <&>"));
    // The dot does not match a line break, so the "O" has to stand on the same line as Q000X, the
    // one row whose card was sent.
    QVERIFY(QRegularExpression("Q000X.*\\bO\\b").match(text).hasMatch()); // a sent card prints as "O"
    QVERIFY(text.contains("Saint Helena")); // laid out alone, on two lines
    QVERIFY(text.contains("Cunha"));

    // An empty log: one page, headers and no lines.
    {
        FixtureDb db(logDatabasePath());
        db.exec("DELETE FROM adif");
    }
    QVERIFY(report.saveReportPdf(ReportKind::Log, pdf));
    const QString empty = pdfText(pdf);
    QVERIFY(empty.contains("JOURNAL DE TRAFIC"));
    QVERIFY(!empty.contains("Q000X"));
}

namespace {
// The longest part of an error text of the language file between its %1, %2...
QString fixedWords(const char *key)
{
    // Cutting at the placeholders leaves text that does not depend on the arguments: a message
    // like "Cannot read %1: %2" would give "Cannot read ". Tests can then look for it in a
    // finished message in whatever language is loaded.
    const QStringList parts = Captions(QStringLiteral("Errors")).text(QLatin1String(key)).split(QRegularExpression(QStringLiteral("%\\d")));
    QString longest;
    for (const QString &part : parts)
        if (part.size() > longest.size())
            longest = part;
    return longest;
}
} // namespace

// Each failure must end in a message box that names the template and gives the reason in the
// interface's language. It starts with a deleted file, goes on with four kinds of broken content,
// and finishes with the delivered template to show that the same window still works.
void TestReports::missingOrBrokenTemplateNamesTheFile()
{
    TDMStats stats;
    TFReport report(stats);
    report.show();
    QFile::remove(tree->file("ReportWas.lrf"));
    QTest::mouseClick(control<QPushButton>(&report, "BWAS"), Qt::LeftButton);
    // The box is still there once the click has returned, so it is shown without blocking the
    // caller; a blocking one would hang this test.
    QMessageBox *box = report.findChild<QMessageBox *>();
    QVERIFY(box);
    QVERIFY2(box->text().contains("ReportWas.lrf"), qPrintable(box->text()));
    // In the interface's language (French here), the system's reason aside.
    QVERIFY2(box->text().contains(fixedWords("ReportTemplateUnreadable")), qPrintable(box->text()));
    QVERIFY(!report.preview());
    // Removed so that the next findChild() cannot return this old box in place of the new one.
    delete box;

    // Each content breaks one rule: a sum with a name that has no number, a ROWS mark without its
    // partner, an empty file, and a page setting with an unknown value.
    const std::pair<const char *, const char *> brokenTemplates[] = {
        {"<p>[=WasCountW20FT8+Nothing]</p>", "ReportTemplateNotANumber"},
        {"<!--ROWS--><p>[CALL]</p>", "ReportTemplateUnpaired"},
        {"", "ReportTemplateEmpty"},
        {"<!--PAGE orientation=sideways--><p/>", "ReportTemplatePageSetting"}};
    for (const auto &[broken, key] : brokenTemplates) {
        tree->writeFile("ReportWas.lrf", broken);
        QVERIFY(!report.saveReportPdf(ReportKind::Was, tree->file("was.pdf")));
        QMessageBox *b = report.findChild<QMessageBox *>();
        QVERIFY(b);
        QVERIFY2(b->text().contains("ReportWas.lrf"), qPrintable(b->text()));
        QVERIFY2(b->text().contains(fixedWords("ReportTemplateBroken")) && b->text().contains(fixedWords(key)),
                 qPrintable(b->text()));
        // An English phrase here would mean that the message was only partly translated.
        QVERIFY2(!b->text().contains(QStringLiteral("is broken")), qPrintable(b->text()));
        delete b;
    }

    // The DXCC list's grid file, the same.
    try {
        DxccListGrid::read(tree->file("nowhere/dxcc.txt"));
        // Reached only if read() did not throw. QFAIL records the failure and returns; it throws
        // nothing the handler below could catch.
        QFAIL("a missing DXCC list was read");
    } catch (const OperatorError &e) {
        // The exception carries two texts: message() in the interface's language and englishText()
        // in English.
        QVERIFY2(e.message().contains(fixedWords("DxccListUnreadable")), qPrintable(e.message()));
        QVERIFY(englishText(e).startsWith(QStringLiteral("Cannot read the DXCC list")));
    }
    // The delivered template opens a preview.
    QFile::remove(tree->file("ReportWas.lrf"));
    tree->copyFromData("ReportWas.lrf");
    QTest::mouseClick(control<QPushButton>(&report, "BWAS"), Qt::LeftButton);
    QVERIFY(report.preview());
    QTRY_VERIFY_WITH_TIMEOUT(report.preview()->isVisible(), 30000);
}

void TestReports::logReportAsksFirst()
{
    TDMStats stats;
    TFReport report(stats);
    report.show();
    QCOMPARE(report.size(), QSize(572, 25));
    QVERIFY(!control<QPushButton>(&report, "BLOG")->text().isEmpty());
    // "No" comes first on purpose: after "Yes" a preview exists, and the check that refusing opens
    // none would no longer prove anything.
    for (const bool yes : {false, true}) {
        QTest::mouseClick(control<QPushButton>(&report, "BLOG"), Qt::LeftButton);
        auto *box = control<QMessageBox>(&report, "ReportLogConfirm");
        QCOMPARE(box->windowTitle(), QString("Attention"));
        QVERIFY(!box->text().isEmpty());
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        QCOMPARE(bool(report.preview()), yes);
    }
}

void TestReports::previewCountsPagesAndSavesOnAWorker()
{
    writeLog(300);
    TDMStats stats;
    TFReport report(stats);
    // The page count of a directly saved PDF is the reference for both the preview's count and the
    // PDF saved from the preview.
    const QString whole = tree->file("whole.pdf");
    QVERIFY(report.saveReportPdf(ReportKind::Log, whole));
    const int pages = int(pdfText(whole).split('\f', Qt::SkipEmptyParts).size());
    QVERIFY(pages >= 5);

    report.showReport(ReportKind::Log);
    ReportPreview *preview = report.preview();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->objectName(), QString("ReportPreview"));
    QVERIFY(preview->findChild<QAction *>("SaveAsPdf"));
    // Counting goes on after showReport() has returned. QTRY keeps the event loop running until it
    // is done; before that, pageCount() cannot be relied on.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->counting(), 60000);
    QCOMPARE(preview->pageCount(), pages);
    // The last page shows (laid out alone, from where the counting found it begins).
    preview->goToPage(pages);
    QCOMPARE(preview->currentPage(), pages);
    const QImage last = preview->pageImage(pages, 1.0);
    // Samples every second pixel in both directions and counts those darker than mid grey. More
    // than 50 of them means the page has print on it and is not just blank paper.
    int ink = 0;
    for (int y = 0; y < last.height(); y += 2)
        for (int x = 0; x < last.width(); x += 2)
            ink += qGray(last.pixel(x, y)) < 128;
    QVERIFY(ink > 50);

    // Saved from the preview on the worker thread: the same pages, every QSO once in order.
    QSignalSpy written(preview, &ReportPreview::written);
    const QString pdf = tree->file("preview.pdf");
    preview->savePdf(pdf);
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 120000);
    QVERIFY(written[0][0].toBool());
    const QString text = pdfText(pdf);
    QCOMPARE(int(text.split('\f', Qt::SkipEmptyParts).size()), pages);
    const QList<int> order = callOrder(text);
    QCOMPARE(order.size(), 300);
    for (int i = 0; i < 300; ++i)
        QCOMPARE(order[i], i);
}

void TestReports::stoppedPdfLeavesNoFile()
{
    writeLog(100);
    const QString pdf = tree->file("stopped.pdf");
    // The lookup returns no value for any field, which is enough here: only the log rows and the
    // number of pages matter.
    const PreparedReport report = prepareReport(ReportTemplate::load(tree->file("ReportLog.lrf")),
                                                [](const QString &) { return std::nullopt; }, logDatabasePath());
    int pages = 0;
    // Laying out and writing must agree on the number of pages, and a finished write returns that
    // number.
    QCOMPARE(paginateReport(report, [&pages](int, qint64, qint64) { ++pages; }), writeReportPdfFile(report, pdf));
    QVERIFY(QFile::exists(pdf));
    // Takes away the complete file, so the later check can only be about the stopped run.
    QFile::remove(pdf);
    // Set before writing begins, so the writer meets the stop request at once. A stopped write
    // returns -1, which no page count can be.
    std::atomic<bool> stop{true};
    QCOMPARE(writeReportPdfFile(report, pdf, {}, &stop), -1);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(pages >= 2);
}

void TestReports::pdfOnAFullDiskKeepsTheOldFileAndSaysWhy_data()
{
    QTest::addColumn<int>("leaveBytes"); // below 0: the report's size less that many bytes
    QTest::newRow("full disk") << 0;
    QTest::newRow("nearly full disk") << 16 * 1024; // the first pages fit, the end not
    // Turned into a size once the report has been measured: a PDF of 100000 bytes would get 91808
    // bytes of room, so the write fails near its end.
    QTest::newRow("all but the end fits") << -8 * 1024;
}

void TestReports::pdfOnAFullDiskKeepsTheOldFileAndSaysWhy()
{
    QFETCH(int, leaveBytes);
    writeLog(300);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("needs root to mount a small tmpfs");
    const QString pdf = disk.path() + "report.pdf";
    // Stands for an earlier report under the same name; its bytes must survive the failed save
    // unchanged.
    const QByteArray old = "%PDF-1.4 the last good report\n";
    {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    TDMStats stats;
    TFReport report(stats);
    report.showReport(ReportKind::Log);
    ReportPreview *preview = report.preview();
    QVERIFY(preview);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->counting(), 60000);
    // The report's size is known only after printing it once, so a full copy goes into the test's
    // tree, outside the small disk.
    if (leaveBytes < 0) {
        const QString whole = tree->file("whole.pdf");
        QVERIFY(report.saveReportPdf(ReportKind::Log, whole));
        leaveBytes += int(QFileInfo(whole).size());
    }
    // Filled only now, with the old report already on the disk, so the room left is what the new
    // file can use.
    disk.fill(leaveBytes);

    QSignalSpy written(preview, &ReportPreview::written);
    preview->savePdf(pdf);
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 120000);
    QVERIFY(!written[0][0].toBool());
    const QString error = written[0][1].toString();
    // In the interface's language (French here), naming the file, in the preview.
    QVERIFY2(error.contains(QString::fromUtf8("Impossible d'écrire \"%1\"").arg(pdf)), qPrintable(error));
    QVERIFY2(error.contains(QString::fromUtf8("Le fichier n'a pas été modifié")), qPrintable(error));
    // The box may come after the signal, so it is waited for as well.
    QTRY_VERIFY(preview->findChild<QMessageBox *>());
    QCOMPARE(preview->findChild<QMessageBox *>()->text(), error);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    f.close();
    // The complete listing also catches a partial or temporary file left beside the old report.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList({"filler", "report.pdf"}));

    // Once there is room, the same report is saved; it is larger than the room that was left.
    disk.freeSpace();
    preview->savePdf(pdf);
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 2, 120000);
    QVERIFY(written[1][0].toBool());
    // Confirms that the disk really was too small, with 4096 bytes to spare; otherwise the failure
    // above could have had another cause.
    QVERIFY(QFileInfo(pdf).size() > leaveBytes + 4096);
    QVERIFY(pdfText(pdf).contains("Q299X"));
}

void TestReports::pdfOnAFullDiskStopsSoon()
{
    writeLog(3000);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("needs root to mount a small tmpfs");
    const PreparedReport report = prepareReport(ReportTemplate::load(tree->file("ReportLog.lrf")),
                                                [](const QString &) { return std::nullopt; }, logDatabasePath());
    int total = 0;
    // A dry layout gives the full number of pages, against which the page reached by the failed
    // write is measured.
    paginateReport(report, [&total](int, qint64, qint64) { ++total; });
    disk.fill();
    int reached = 0;
    QVERIFY_THROWS_EXCEPTION(FileWriteError, writeReportPdfFile(report, disk.path() + "report.pdf",
                                                                [&reached](qint64, int page) { reached = page; }));
    // The pages after the failed write are not laid out for nothing.
    QVERIFY2(reached < total / 2, qPrintable(QStringLiteral("%1 of %2 pages").arg(reached).arg(total)));
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"filler"});
}

void TestReports::templateOfTheInterfaceLanguage()
{
    // Every language but French has its own templates; a missing one falls back to the main file.
    for (const char *code : {"EN", "DE", "FI"})
        for (int i = 0; i < kReportCount; ++i)
            QCOMPARE(reportTemplatePath(reportInfo(i).kind, code),
                     tree->file(QStringLiteral("lang/%1/%2").arg(code, reportInfo(i).templateFile)));
    QCOMPARE(reportTemplatePath(ReportKind::Log, "FR"), tree->file("ReportLog.lrf"));
    QCOMPARE(reportTemplatePath(ReportKind::Log, "IT"), tree->file("ReportLog.lrf"));
    // Removing a single file shows that the fallback is decided per template, not per language.
    QFile::remove(tree->file("lang/DE/ReportWas.lrf"));
    QCOMPARE(reportTemplatePath(ReportKind::Was, "DE"), tree->file("ReportWas.lrf"));

    // The reports window prints in the language configured when the button is pressed.
    writeLog(3);
    TDMStats stats;
    TFReport report(stats);
    const QString pdf = tree->file("log.pdf");
    // The language changes while the same TFReport stays alive, so it has to be read at each save
    // and not kept from construction.
    openConfig().writeText("Generale", "Lang", "EN");
    QVERIFY(report.saveReportPdf(ReportKind::Log, pdf));
    const QString english = pdfText(pdf);
    for (const char *text : {"LOGBOOK", "Frequency", "DXCC entity", "Q002X"})
        QVERIFY2(english.contains(text), text);
    for (const char *text : {"JOURNAL", "Frequence", "Entité", "Bande"})
        QVERIFY2(!english.contains(text), text);
    QVERIFY(english.contains("(call not set: Preferences)"));
    openConfig().writeText("Generale", "Lang", "FR");
    // The station's call and locator, as the preferences keep them.
    openConfig().writeText("Station", "SIndicatif", "F4XYZ");
    openConfig().writeText("Station", "SLocator", "JN18eu");
    QVERIFY(report.saveReportPdf(ReportKind::Log, pdf));
    const QString french = pdfText(pdf);
    QVERIFY(french.contains("JOURNAL DE TRAFIC"));
    QVERIFY(french.contains("F4XYZ"));
    QVERIFY(french.contains("JN18eu"));
    // With both station values set, neither of the "not set" notes may remain.
    QVERIFY(!french.contains(QString::fromUtf8("non renseigné")));
    for (const char *text : {"Début", "Indicatif", "Fréquence", "Région"})
        QVERIFY2(french.contains(QString::fromUtf8(text)), text);
}

void TestReports::translatedTemplatesKeepTheLayout()
{
    // A translation changes only the texts the reader sees: the tags, widths and fields are those
    // of the main template, in the same order.
    auto layoutOf = [](const QString &path) {
        QFile f(path);
        // The path is part of the result, so two unreadable files never compare as equal layouts.
        if (!f.open(QIODevice::ReadOnly))
            return QStringList{"unreadable " + path};
        QString text = QString::fromUtf8(f.readAll());
        // The title is dropped together with its tags, so bracketed words in a translated title
        // cannot count as fields.
        text.remove(QRegularExpression("<title>[^<]*</title>"));
        QStringList parts;
        // Keeps tags, the template's own comment marks among them, and bracketed fields, and drops
        // the words between. "<p>Pays [COUNTRY]</p>" becomes "<p>", "[COUNTRY]", "</p>", the same
        // list as for any translation of "Pays".
        for (const auto &m : QRegularExpression("<[^>]*>|\\[[^\\]]*\\]").globalMatch(text))
            parts << m.captured();
        return parts;
    };
    // A language that translates one report translates them all.
    const QString data = TestDataTree::sourceDataDir();
    for (const QString &code : QDir(data + "lang").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QStringList own = QDir(data + "lang/" + code).entryList({"*.lrf"}, QDir::Files);
        if (own.isEmpty())
            continue;
        for (int i = 0; i < kReportCount; ++i) {
            const QString file = QLatin1String(reportInfo(i).templateFile);
            const QString path = data + "lang/" + code + "/" + file;
            QVERIFY2(own.contains(file), qPrintable(path));
            QCOMPARE(layoutOf(path), layoutOf(data + file));
            // The result is not used: the template only has to load without an exception.
            ReportTemplate::load(path);
        }
    }
}

// These tests open real windows, so this main creates a QApplication.
QTEST_MAIN(TestReports)
#include "TestReports.moc"
