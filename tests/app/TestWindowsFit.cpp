// Windows fit their texts in every language and open at the default size on a first start.
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogSchema.h"
#include "log/TFqso.h"
#include "log/TLog.h"
#include "prefs/TFPreference.h"

#include <QToolBar>
#include <QToolButton>
#include <QtTest>

class TestWindowsFit : public QObject {
    Q_OBJECT
private slots:
    void firstStartOpensAt300By300();
    void qsoToolBarShowsEveryButton_data();
    void qsoToolBarShowsEveryButton();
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
    TFqso qso({});
    qso.show();
    QVERIFY(QTest::qWaitForWindowExposed(&qso));
    QVERIFY(qso.width() >= 260);
    auto *bar = control<QToolBar>(&qso, "ToolBar1");
    for (const char *name : {"BRAZ", "BHeureMan", "BLogEnter", "BQuitter"}) {
        auto *b = control<QToolButton>(&qso, name);
        QVERIFY2(b->isVisible() && bar->rect().contains(b->geometry()), name);
    }
}

QTEST_MAIN(TestWindowsFit)
#include "TestWindowsFit.moc"
