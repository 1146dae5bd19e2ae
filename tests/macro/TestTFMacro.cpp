#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "macro/TFMacro.h"
#include "settings/KelvoranError.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestTFMacro : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadsCaptionsAndSendsTexts();
    void contextButtons();
    void editAndValidate();
    void validateWithoutFolderKeepsEditors();
    void typingIsUpperCaseAndLimited();
    void languageCaptions();

private:
    TFMacro *makeWindow();
    TestDataTree *tree = nullptr;
    QStringList sent;
    QString call, name;
};

void TestTFMacro::init()
{
    tree = new TestDataTree;
    sent.clear();
    call.clear();
    name.clear();
}

void TestTFMacro::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w))
            delete w;
    delete tree;
}

TFMacro *TestTFMacro::makeWindow()
{
    return new TFMacro({[this](const QString &t) { sent << t; }, [this] { return call; }, [this] { return name; },
                        [this] { sent << QStringLiteral("<halt>"); }});
}

void TestTFMacro::loadsCaptionsAndSendsTexts()
{
    tree->writeFile(QStringLiteral("init/macro.ini"),
                    "[macro]\nBRIG1=IC-7300 100W\nBRIG2=\nBFREE1=QRZ?\nBFREE12=A TEXT LONGER THAN 13\n");
    std::unique_ptr<TFMacro> w(makeWindow());
    QCOMPARE(control<QPushButton>(w.get(), "BRIG1")->text(), QStringLiteral("IC-7300 100W"));
    QCOMPARE(control<QPushButton>(w.get(), "BFree1")->text(), QStringLiteral("QRZ?"));
    QCOMPARE(control<QPushButton>(w.get(), "BFree12")->text(), QStringLiteral("A TEXT LONGER THAN 13"));
    QCOMPARE(control<QLineEdit>(w.get(), "Edit17")->text(), QStringLiteral("A TEXT LONGER THAN 13")); // shown whole
    QTest::mouseClick(control<QPushButton>(w.get(), "BRIG1"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w.get(), "BRIG2"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w.get(), "BFree12"), Qt::LeftButton);
    QCOMPARE(sent, (QStringList{"IC-7300 100W", "", "A TEXT LONGER THAN 13"}));
    // A send that fails shows the error and leaves the window usable.
    TFMacro failing({[](const QString &) { throw KelvoranError(QStringLiteral("refused")); }, {}, {}});
    QTest::mouseClick(control<QPushButton>(&failing, "BRIG1"), Qt::LeftButton);
}

void TestTFMacro::contextButtons()
{
    std::unique_ptr<TFMacro> w(makeWindow());
    QTest::mouseClick(control<QPushButton>(w.get(), "BRRR73"), Qt::LeftButton); // no contact shown yet
    call = QStringLiteral("Q1ABC");
    QTest::mouseClick(control<QPushButton>(w.get(), "BRRR73"), Qt::LeftButton);
    name = QStringLiteral("Jean Pierre");
    QTest::mouseClick(control<QPushButton>(w.get(), "BTUname73"), Qt::LeftButton);
    name = QStringLiteral("Callsign not found");
    QTest::mouseClick(control<QPushButton>(w.get(), "BTUname73"), Qt::LeftButton);
    QCOMPARE(sent, (QStringList{" RRR 73", "Q1ABC RRR 73", "TU Jean 73", "TU FB QSO 73"}));
    // Halt Tx goes to the link, not as a text.
    QTest::mouseClick(control<QPushButton>(w.get(), "BHaltTx"), Qt::LeftButton);
    QCOMPARE(sent.last(), QStringLiteral("<halt>"));
}

void TestTFMacro::editAndValidate()
{
    tree->writeFile(QStringLiteral("init/macro.ini"), "[macro]\nBFREE3=OLD\n");
    std::unique_ptr<TFMacro> w(makeWindow());
    w->show();
    QCOMPARE(control<QFrame>(w.get(), "Panel2")->geometry(), QRect(0, 0, w->width(), 232));
    QVERIFY(control<QPushButton>(w.get(), "BFree3")->geometry().right() < w->width()); // every column inside the window
    QTest::mouseClick(control<QPushButton>(w.get(), "BFreeText"), Qt::LeftButton);
    QVERIFY(control<QFrame>(w.get(), "Panel2")->isHidden());
    QCOMPARE(control<QFrame>(w.get(), "Panel3")->geometry().topLeft(), QPoint(0, 0)); // the editors move into the window
    control<QLineEdit>(w.get(), "Edit4")->setText(QStringLiteral("RIG ONE"));
    control<QLineEdit>(w.get(), "Edit8")->clear();
    QTest::mouseClick(control<QPushButton>(w.get(), "BValider"), Qt::LeftButton);
    QVERIFY(!control<QFrame>(w.get(), "Panel2")->isHidden());
    QCOMPARE(control<QFrame>(w.get(), "Panel3")->geometry().top(), 232);
    QCOMPARE(control<QPushButton>(w.get(), "BRIG1")->text(), QStringLiteral("RIG ONE"));
    QCOMPARE(control<QPushButton>(w.get(), "BFree3")->text(), QString());
    // The file holds what was validated; a new window reads it back.
    std::unique_ptr<TFMacro> again(makeWindow());
    QCOMPARE(again->macroTexts(), w->macroTexts());
    QCOMPARE(control<QPushButton>(again.get(), "BRIG1")->text(), QStringLiteral("RIG ONE"));
}

void TestTFMacro::validateWithoutFolderKeepsEditors()
{
    std::unique_ptr<TFMacro> w(makeWindow()); // no "init" folder: the write fails
    QTest::mouseClick(control<QPushButton>(w.get(), "BFreeText"), Qt::LeftButton);
    control<QLineEdit>(w.get(), "Edit5")->setText(QStringLiteral("CQ TEST"));
    QTest::mouseClick(control<QPushButton>(w.get(), "BValider"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(w.get(), "BRIG2")->text(), QStringLiteral("CQ TEST")); // held texts and captions changed
    QVERIFY(control<QFrame>(w.get(), "Panel2")->isHidden());                        // the pad is not shown again
    QVERIFY(!QFile::exists(tree->file(QStringLiteral("init/macro.ini"))));
}

void TestTFMacro::typingIsUpperCaseAndLimited()
{
    std::unique_ptr<TFMacro> w(makeWindow());
    w->show();
    QTest::mouseClick(control<QPushButton>(w.get(), "BFreeText"), Qt::LeftButton);
    QTest::keyClicks(control<QLineEdit>(w.get(), "Edit6"), QStringLiteral("cq dx de q1abc now"));
    QCOMPARE(control<QLineEdit>(w.get(), "Edit6")->text(), QStringLiteral("CQ DX DE Q1AB"));
}

void TestTFMacro::languageCaptions()
{
    {
        std::unique_ptr<TFMacro> w(makeWindow()); // no language file: the built-in French captions
        QCOMPARE(control<QPushButton>(w.get(), "BValider")->text(), QStringLiteral("Valider"));
        QCOMPARE(control<QPushButton>(w.get(), "BFreeText")->text(), QStringLiteral("Modifier les macros"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Macros"));
        QVERIFY(w->maximumWidth() <= 318 && w->maximumHeight() <= 233);
    }
    tree->writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=EN\n");
    tree->copyFromData(QStringLiteral("lang/EN"));
    std::unique_ptr<TFMacro> w(makeWindow());
    QCOMPARE(control<QPushButton>(w.get(), "BValider")->text(), QStringLiteral("Save"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Macros"));
}

QTEST_MAIN(TestTFMacro)
#include "TestTFMacro.moc"
