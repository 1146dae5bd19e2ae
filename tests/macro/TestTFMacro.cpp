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
    return new TFMacro({[this](const QString &t) { sent << t; }, [this] { return call; }, [this] { return name; }});
}

void TestTFMacro::loadsCaptionsAndSendsTexts()
{
    tree->writeFile(QStringLiteral("init/macro.ini"),
                    "[macro]\nBRIG1=IC-7300 100W\nBRIG2=\nBFREE1=QRZ?\nBFREE12=A TEXT LONGER THAN 13\n");
    std::unique_ptr<TFMacro> w(makeWindow());
    QCOMPARE(w->BRIG1->text(), QStringLiteral("IC-7300 100W"));
    QCOMPARE(w->BFree[0]->text(), QStringLiteral("QRZ?"));
    QCOMPARE(w->BFree[11]->text(), QStringLiteral("A TEXT LONGER THAN 13"));
    QCOMPARE(w->Editors[13]->text(), QStringLiteral("A TEXT LONGER THAN 13")); // shown whole
    QTest::mouseClick(w->BRIG1, Qt::LeftButton);
    QTest::mouseClick(w->BRIG2, Qt::LeftButton);
    QTest::mouseClick(w->BFree[11], Qt::LeftButton);
    QCOMPARE(sent, (QStringList{"IC-7300 100W", "", "A TEXT LONGER THAN 13"}));
    // A send that fails shows the error and leaves the window usable.
    TFMacro failing({[](const QString &) { throw KelvoranError(QStringLiteral("refused")); }, {}, {}});
    QTest::mouseClick(failing.BRIG1, Qt::LeftButton);
}

void TestTFMacro::contextButtons()
{
    std::unique_ptr<TFMacro> w(makeWindow());
    QTest::mouseClick(w->BRRR73, Qt::LeftButton); // no contact shown yet
    call = QStringLiteral("Q1ABC");
    QTest::mouseClick(w->BRRR73, Qt::LeftButton);
    name = QStringLiteral("Jean Pierre");
    QTest::mouseClick(w->BTUname73, Qt::LeftButton);
    name = QStringLiteral("Callsign not found");
    QTest::mouseClick(w->BTUname73, Qt::LeftButton);
    QCOMPARE(sent, (QStringList{" RRR 73", "Q1ABC RRR 73", "TU Jean 73", "TU FB QSO 73"}));
}

void TestTFMacro::editAndValidate()
{
    tree->writeFile(QStringLiteral("init/macro.ini"), "[macro]\nBFREE3=OLD\n");
    std::unique_ptr<TFMacro> w(makeWindow());
    w->show();
    QCOMPARE(w->Panel2->geometry(), QRect(0, 0, w->width(), 232));
    QVERIFY(w->BFree[2]->geometry().right() < w->width()); // every column inside the window
    QTest::mouseClick(w->BFreeText, Qt::LeftButton);
    QVERIFY(w->Panel2->isHidden());
    QCOMPARE(w->Panel3->geometry().topLeft(), QPoint(0, 0)); // the editors move into the window
    w->Editors[0]->setText(QStringLiteral("RIG ONE"));
    w->Editors[4]->clear();
    QTest::mouseClick(w->BValider, Qt::LeftButton);
    QVERIFY(!w->Panel2->isHidden());
    QCOMPARE(w->Panel3->geometry().top(), 232);
    QCOMPARE(w->BRIG1->text(), QStringLiteral("RIG ONE"));
    QCOMPARE(w->BFree[2]->text(), QString());
    // The file holds what was validated; a new window reads it back.
    std::unique_ptr<TFMacro> again(makeWindow());
    QCOMPARE(again->macroTexts(), w->macroTexts());
    QCOMPARE(again->BRIG1->text(), QStringLiteral("RIG ONE"));
}

void TestTFMacro::validateWithoutFolderKeepsEditors()
{
    std::unique_ptr<TFMacro> w(makeWindow()); // no "init" folder: the write fails
    QTest::mouseClick(w->BFreeText, Qt::LeftButton);
    w->Editors[1]->setText(QStringLiteral("CQ TEST"));
    QTest::mouseClick(w->BValider, Qt::LeftButton);
    QCOMPARE(w->BRIG2->text(), QStringLiteral("CQ TEST")); // held texts and captions changed
    QVERIFY(w->Panel2->isHidden());                        // the pad is not shown again
    QVERIFY(!QFile::exists(tree->file(QStringLiteral("init/macro.ini"))));
}

void TestTFMacro::typingIsUpperCaseAndLimited()
{
    std::unique_ptr<TFMacro> w(makeWindow());
    w->show();
    QTest::mouseClick(w->BFreeText, Qt::LeftButton);
    QTest::keyClicks(w->Editors[2], QStringLiteral("cq dx de q1abc now"));
    QCOMPARE(w->Editors[2]->text(), QStringLiteral("CQ DX DE Q1AB"));
}

void TestTFMacro::languageCaptions()
{
    {
        std::unique_ptr<TFMacro> w(makeWindow()); // no language file
        QCOMPARE(w->BValider->text(), QStringLiteral("Valider"));
        QCOMPARE(w->BFreeText->text(), QStringLiteral("Modifier"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Macro"));
        QVERIFY(w->maximumWidth() <= 318 && w->maximumHeight() <= 233);
    }
    tree->writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=EN\n");
    tree->copyFromData(QStringLiteral("lang/EN"));
    std::unique_ptr<TFMacro> w(makeWindow());
    QCOMPARE(w->BValider->text(), QStringLiteral("Save"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Macros"));
}

QTEST_MAIN(TestTFMacro)
#include "TestTFMacro.moc"
