// Windows fit their texts in every language and open at the default size on a first start.
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogSchema.h"
#include "log/QsoSession.h"
#include "log/TFqso.h"
#include "log/TLog.h"
#include "macro/TFMacro.h"
#include "map/TFLocatorMonde.h"
#include "prefs/TFPreference.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

class TestWindowsFit : public QObject {
    Q_OBJECT
private slots:
    void firstStartOpensAt300By300();
    void qsoToolBarShowsEveryButton_data();
    void qsoToolBarShowsEveryButton();
    void captionsAreNotCut_data() { qsoToolBarShowsEveryButton_data(); }
    void captionsAreNotCut();
};

void TestWindowsFit::firstStartOpensAt300By300()
{
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=DE\n");
    ensureLogDatabase(tree.file(QStringLiteral("sqlite/log.sqlite")));
    TLog log;
    TFPreference preferences;
    for (QWidget *w : {static_cast<QWidget *>(&log), static_cast<QWidget *>(&preferences)}) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->size(), QSize(300, 300));
    }
}

void TestWindowsFit::qsoToolBarShowsEveryButton_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"FR", "EN", "DE", "FI"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

void TestWindowsFit::qsoToolBarShowsEveryButton()
{
    QFETCH(QString, code);
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=" + code.toLatin1() + "\n");
    QsoSession session;
    TFqso qso(session);
    qso.show();
    QVERIFY(QTest::qWaitForWindowExposed(&qso));
    QVERIFY(qso.width() >= 260);
    auto *bar = control<QToolBar>(&qso, "ToolBar1");
    for (const char *name : {"BRAZ", "BHeureMan", "BLogEnter", "BQuitter"}) {
        auto *b = control<QToolButton>(&qso, name);
        QVERIFY2(b->isVisible() && bar->rect().contains(b->geometry()), name);
    }
}

// Buttons of a design width and the log's columns take the width of their captions.
void TestWindowsFit::captionsAreNotCut()
{
    QFETCH(QString, code);
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=" + code.toLatin1() + "\n");
    QsoSession session;
    TFMacro macros(session, {});
    TFLocatorMonde map;
    TLog log;
    for (QWidget *w : {static_cast<QWidget *>(&macros), static_cast<QWidget *>(&map), static_cast<QWidget *>(&log)}) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            const QString text = QString(b->text()).remove(QLatin1Char('&'));
            QVERIFY2(b->fontMetrics().horizontalAdvance(text) + 4 <= b->width(), qPrintable(code + QLatin1Char(' ') + text));
        }
    }
    auto *grid = log.findChild<QTableView *>();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c),
                     qPrintable(code + QLatin1Char(' ') + grid->model()->headerData(c, Qt::Horizontal).toString()));
}

QTEST_MAIN(TestWindowsFit)
#include "TestWindowsFit.moc"
