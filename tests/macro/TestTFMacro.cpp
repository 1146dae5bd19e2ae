/*
 * Drives the macro window as a user would, with mouse clicks and typed keys, and records what it
 * hands over for sending. A real QsoSession feeds it: a status message sets the station in contact
 * and a looked-up name completes the thanks text, and the captions follow both. The texts come
 * from init/macro.ini in a temporary tree made for each test, so a window must be created after
 * the files it is to read. Refusals appear as message boxes, which the tests find among the
 * top-level widgets.
 */
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/QsoSession.h"
#include "macro/TFMacro.h"
#include "settings/KelvoranError.h"

#include <QApplication>
#include <QFrame>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// The reference data knows no call: the contact is only its call, frequency and mode.
class NoLookups : public ContactLookups {
public:
    QString entity(const QString &) override { return {}; }
    bool dataFlag(const QString &, const QString &) override { return false; }
    QString dataState(const QString &) override { return {}; }
    QString stateName(const QString &, const QString &) override { return {}; }
};

} // namespace

class TestTFMacro : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadsCaptionsAndSendsTexts();
    void contextButtons();
    void nameFollowsTheStationInContact();
    void editAndValidate();
    void validateWithoutFolderKeepsEditors();
    void typingIsUpperCaseAndLimited();
    void heldTextsStayAsTheyAre();
    void unsendableTextsAreRefused_data();
    void unsendableTextsAreRefused();
    void buttonsKeepTheirPlace();
    void languageCaptions();

private:
    TFMacro *makeWindow();
    // Found by the object name MacroRefused, so other message boxes, such as the one for a failed
    // write, are not taken for a refusal.
    static QString refusal(); // the text of the refusal shown, or empty
    // WSJT-X's status message with this DX call.
    void contact(const QString &call) { session->showStatus({.dxCall = call, .frequencyHz = 14074000, .mode = "FT8"}); }
    TestDataTree *tree = nullptr;
    // Texts in the order they were handed over; the halt button adds the marker "<halt>", so both
    // paths can be checked in one list.
    QStringList sent;
    NoLookups lookups;
    // The windows refer to this session, so they must be gone before cleanup() resets it; the
    // tests hold them in local variables for that reason.
    std::unique_ptr<QsoSession> session;
};

void TestTFMacro::init()
{
    tree = new TestDataTree;
    sent.clear();
    session = std::make_unique<QsoSession>(QsoSession::Sources{.lookups = &lookups});
}

void TestTFMacro::cleanup()
{
    // Boxes do not block the test and may remain open. One left over would be found by refusal()
    // in the next test and falsify its answer.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w))
            delete w;
    session.reset();
    delete tree;
}

// The caller owns the window. The texts and language are read from the tree as it is now, so later
// changes to the files need a new window.
TFMacro *TestTFMacro::makeWindow()
{
    return new TFMacro(*session, {.sendFreeText = [this](const QString &t) { sent << t; },
                                  .haltTx = [this] { sent << QStringLiteral("<halt>"); }});
}

QString TestTFMacro::refusal()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == QLatin1String("MacroRefused"))
            return box->text();
    return {};
}

void TestTFMacro::loadsCaptionsAndSendsTexts()
{
    // BRIG2 is present but empty, and BFREE12 has 21 characters, more than the 13 that can be
    // sent.
    tree->writeFile(QStringLiteral("init/macro.ini"),
                    "[macro]\nBRIG1=IC-7300 100W\nBRIG2=\nBFREE1=QRZ?\nBFREE12=A TEXT LONGER THAN 13\n");
    std::unique_ptr<TFMacro> w(makeWindow());
    QCOMPARE(control<QPushButton>(w.get(), "BRIG1")->text(), QStringLiteral("IC-7300 100W"));
    QCOMPARE(control<QPushButton>(w.get(), "BFree1")->text(), QStringLiteral("QRZ?"));
    QCOMPARE(control<QPushButton>(w.get(), "BFree12")->text(), QStringLiteral("A TEXT LONGER THAN 13"));
    // The editors run in the order of the texts, starting at Edit4: Edit4 and Edit5 belong to
    // BRIG1 and BRIG2, Edit6 to BFree1 and so on up to Edit17 for BFree12.
    QCOMPARE(control<QLineEdit>(w.get(), "Edit17")->text(), QStringLiteral("A TEXT LONGER THAN 13")); // shown whole
    QTest::mouseClick(control<QPushButton>(w.get(), "BRIG1"), Qt::LeftButton);
    // An empty text is not refused; it is handed over as an empty string.
    QTest::mouseClick(control<QPushButton>(w.get(), "BRIG2"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w.get(), "BFree12"), Qt::LeftButton);
    QCOMPARE(sent, (QStringList{"IC-7300 100W", ""})); // the long text is refused, not sent cut
    QVERIFY(refusal().contains(QStringLiteral("A TEXT LONGER THAN 13")));
    // A send that fails shows the error and leaves the window usable.
    TFMacro failing(*session, {.sendFreeText = [](const QString &) { throw KelvoranError(QStringLiteral("refused")); }});
    // The exception is thrown inside a click handler, so the window has to catch it there; if it
    // escaped, it would pass through Qt's event handling and end the test.
    QTest::mouseClick(control<QPushButton>(&failing, "BRIG1"), Qt::LeftButton);
}

void TestTFMacro::contextButtons()
{
    std::unique_ptr<TFMacro> w(makeWindow());
    // Neither button may send a half-finished text: without a call or a name the click is refused
    // and the list stays empty.
    QTest::mouseClick(control<QPushButton>(w.get(), "BRRR73"), Qt::LeftButton); // no contact shown yet
    QTest::mouseClick(control<QPushButton>(w.get(), "BTUname73"), Qt::LeftButton); // no name
    QVERIFY(sent.isEmpty());
    QVERIFY(!refusal().isEmpty());
    contact(QStringLiteral("Q1ABC"));
    QCOMPARE(control<QPushButton>(w.get(), "BRRR73")->text(), QStringLiteral("Q1ABC RRR 73"));
    QTest::mouseClick(control<QPushButton>(w.get(), "BRRR73"), Qt::LeftButton);
    // The third argument is only the caption. The text sent is built from the name, so the button
    // shows "TU JEAN PI 73" while "TU Jean 73" goes out.
    session->nameLookedUp(QStringLiteral("Q1ABC"), QStringLiteral("Jean Pierre"), QStringLiteral("TU JEAN PI 73"));
    QCOMPARE(control<QPushButton>(w.get(), "BTUname73")->text(), QStringLiteral("TU JEAN PI 73"));
    QTest::mouseClick(control<QPushButton>(w.get(), "BTUname73"), Qt::LeftButton);
    // A failed lookup still gives something to send: the wording of the failure is turned into "TU
    // FB QSO 73" instead of being used as a name.
    session->nameLookedUp(QStringLiteral("Q1ABC"), QStringLiteral("Callsign not found"), QString());
    QTest::mouseClick(control<QPushButton>(w.get(), "BTUname73"), Qt::LeftButton);
    QCOMPARE(sent, (QStringList{"Q1ABC RRR 73", "TU Jean 73", "TU FB QSO 73"}));
    // Halt Tx goes to the link, not as a text.
    QTest::mouseClick(control<QPushButton>(w.get(), "BHaltTx"), Qt::LeftButton);
    QCOMPARE(sent.last(), QStringLiteral("<halt>"));
}

// "TU <N> 73" always names the station now in contact: the name of an earlier station goes with
// its call, and a name that arrives for a call no longer in contact is not taken.
void TestTFMacro::nameFollowsTheStationInContact()
{
    std::unique_ptr<TFMacro> w(makeWindow());
    QPushButton *tu = control<QPushButton>(w.get(), "BTUname73");
    contact(QStringLiteral("JA1XYZ"));
    session->nameLookedUp(QStringLiteral("JA1XYZ"), QStringLiteral(" Taro"), QStringLiteral("TU TARO 73"));
    // WSJT-X repeats its status, so a status with an unchanged call must not clear the name
    // already found.
    contact(QStringLiteral("JA1XYZ")); // the same station: its name stays
    QCOMPARE(tu->text(), QStringLiteral("TU TARO 73"));

    contact(QStringLiteral("K1ABC"));
    QCOMPARE(tu->text(), QStringLiteral("TU <N> 73"));
    // The caption now holds the placeholder <N>, and a click must not send it.
    QTest::mouseClick(tu, Qt::LeftButton);
    QVERIFY(sent.isEmpty());
    QVERIFY(!refusal().isEmpty());
    // The lookup for the earlier station ends only after the change of contact; the session has to
    // compare the call, or K1ABC would be thanked as Taro.
    session->nameLookedUp(QStringLiteral("JA1XYZ"), QStringLiteral(" Taro"), QStringLiteral("TU TARO 73")); // late
    QCOMPARE(tu->text(), QStringLiteral("TU <N> 73"));

    session->nameLookedUp(QStringLiteral("K1ABC"), QStringLiteral(" Bob"), QStringLiteral("TU BOB 73"));
    QCOMPARE(tu->text(), QStringLiteral("TU BOB 73"));
    QTest::mouseClick(tu, Qt::LeftButton);
    QCOMPARE(sent, QStringList{QStringLiteral("TU Bob 73")});
    // No DX call at all: no name either.
    contact(QString());
    QCOMPARE(tu->text(), QStringLiteral("TU <N> 73"));
    // The caption is the call followed by " RRR 73", so an empty call leaves the leading blank.
    QCOMPARE(control<QPushButton>(w.get(), "BRRR73")->text(), QStringLiteral(" RRR 73"));
}

void TestTFMacro::editAndValidate()
{
    tree->writeFile(QStringLiteral("init/macro.ini"), "[macro]\nBFREE3=OLD\n");
    std::unique_ptr<TFMacro> w(makeWindow());
    w->show();
    // Panel2 is the pad with the buttons and fills the window; Panel3 with the editors waits
    // beneath it, from 232 down.
    QCOMPARE(control<QFrame>(w.get(), "Panel2")->geometry(), QRect(0, 0, w->width(), 232));
    QVERIFY(control<QPushButton>(w.get(), "BFree3")->geometry().right() < w->width()); // every column inside the window
    QTest::mouseClick(control<QPushButton>(w.get(), "BFreeText"), Qt::LeftButton);
    QVERIFY(control<QFrame>(w.get(), "Panel2")->isHidden());
    QCOMPARE(control<QFrame>(w.get(), "Panel3")->geometry().topLeft(), QPoint(0, 0)); // the editors move into the window
    control<QLineEdit>(w.get(), "Edit4")->setText(QStringLiteral("RIG ONE"));
    // Edit8 belongs to BFree3, whose old text OLD must vanish from the button and not survive as a
    // default.
    control<QLineEdit>(w.get(), "Edit8")->clear();
    QTest::mouseClick(control<QPushButton>(w.get(), "BValider"), Qt::LeftButton);
    QVERIFY(!control<QFrame>(w.get(), "Panel2")->isHidden());
    // After validation the editors go back below the pad, to the height of Panel2.
    QCOMPARE(control<QFrame>(w.get(), "Panel3")->geometry().top(), 232);
    QCOMPARE(control<QPushButton>(w.get(), "BRIG1")->text(), QStringLiteral("RIG ONE"));
    QCOMPARE(control<QPushButton>(w.get(), "BFree3")->text(), QString());
    // The file holds what was validated; a new window reads it back.
    std::unique_ptr<TFMacro> again(makeWindow());
    // Compares all the texts, so the ones that were not edited must have come through the file
    // unchanged too.
    QCOMPARE(again->macroTexts(), w->macroTexts());
    QCOMPARE(control<QPushButton>(again.get(), "BRIG1")->text(), QStringLiteral("RIG ONE"));
}

void TestTFMacro::validateWithoutFolderKeepsEditors()
{
    std::unique_ptr<TFMacro> w(makeWindow()); // no "init" folder: the write fails
    QTest::mouseClick(control<QPushButton>(w.get(), "BFreeText"), Qt::LeftButton);
    control<QLineEdit>(w.get(), "Edit5")->setText(QStringLiteral("CQ TEST"));
    // The write fails, yet the click must return normally: the new text is already on the button,
    // and the editors stay in view so that it can be saved again.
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
    // Of the 18 characters typed, the first 13 are taken and turned into capitals on the way; the
    // rest is dropped.
    QTest::keyClicks(control<QLineEdit>(w.get(), "Edit6"), QStringLiteral("cq dx de q1abc now"));
    QCOMPARE(control<QLineEdit>(w.get(), "Edit6")->text(), QStringLiteral("CQ DX DE Q1AB"));
}

// A held text goes into its editor as it is: a validation that does not touch it writes it back
// unchanged; typed letters become capitals and typing stops at 13 characters, also after a
// longer held text was loaded.
void TestTFMacro::heldTextsStayAsTheyAre()
{
    tree->writeFile(QStringLiteral("init/macro.ini"), "[macro]\nBRIG1=cq test\nBRIG2=A TEXT LONGER THAN 13\n");
    std::unique_ptr<TFMacro> w(makeWindow());
    w->show();
    QTest::mouseClick(control<QPushButton>(w.get(), "BFreeText"), Qt::LeftButton);
    auto *held = control<QLineEdit>(w.get(), "Edit4");
    auto *longer = control<QLineEdit>(w.get(), "Edit5");
    QCOMPARE(held->text(), QStringLiteral("cq test"));
    QCOMPARE(longer->text(), QStringLiteral("A TEXT LONGER THAN 13"));
    // Validated without touching an editor: the small letters must survive both the held text and
    // the file, so capitals may be made only while typing.
    QTest::mouseClick(control<QPushButton>(w.get(), "BValider"), Qt::LeftButton);
    QCOMPARE(w->macroTexts()[0], QStringLiteral("cq test"));
    QVERIFY(tree->readFile(QStringLiteral("init/macro.ini")).contains("BRIG1=cq test"));

    QTest::mouseClick(control<QPushButton>(w.get(), "BFreeText"), Qt::LeftButton);
    held->setFocus();
    // Moves the cursor to the end without selecting, so the keys add to the held text instead of
    // replacing it.
    held->end(false);
    QTest::keyClicks(held, QStringLiteral(" de q1abc"));
    // "cq test" has 7 characters, which leaves room for 6 more: " DE Q1". The letters already
    // there are not changed.
    QCOMPARE(held->text(), QStringLiteral("cq test DE Q1")); // 13 characters, the typed part in capitals
    longer->setFocus();
    longer->end(false);
    QTest::keyClicks(longer, QStringLiteral("xy"));
    QCOMPARE(longer->text(), QStringLiteral("A TEXT LONGER THAN 13")); // no longer by typing
    // Deleting brings the 21 characters down to 20, still above 13, so the z typed next is
    // rejected.
    QTest::keyClick(longer, Qt::Key_Backspace);
    QTest::keyClicks(longer, QStringLiteral("z"));
    QCOMPARE(longer->text(), QStringLiteral("A TEXT LONGER THAN 1")); // shorter is allowed, longer than 13 is not

    // A window made again loads the file's text unchanged as well.
    std::unique_ptr<TFMacro> again(makeWindow());
    // The typing above was not validated, so the file still holds "cq test".
    QCOMPARE(control<QLineEdit>(again.get(), "Edit4")->text(), QStringLiteral("cq test"));
}

// A text is sendable if it has at most 13 characters and only signs that FT8 knows; small letters
// pass because FT8 sends them as capitals.
void TestTFMacro::unsendableTextsAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sendable");
    QTest::newRow("13 characters") << "CQ DX F4ABC J" << true;
    QTest::newRow("14 characters") << "CQ DX F4ABC JN" << false;
    // The text is handed over in small letters as it was held; it is not converted before sending.
    QTest::newRow("lower case, sent as capitals by FT8") << "tnx 73 gl" << true;
    QTest::newRow("every sign FT8 has") << "+-./? 09AZ" << true;
    QTest::newRow("accent") << "MERCI RENÉ" << false;
    QTest::newRow("comma") << "TNX,73" << false;
    QTest::newRow("empty") << "" << true;
}

void TestTFMacro::unsendableTextsAreRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, sendable);
    // The file is written as UTF-8, and the refusal must later quote the accented text correctly,
    // so reading has to use the same encoding.
    tree->writeFile(QStringLiteral("init/macro.ini"), "[macro]\nBFREE1=" + text.toUtf8() + "\n");
    std::unique_ptr<TFMacro> w(makeWindow());
    QTest::mouseClick(control<QPushButton>(w.get(), "BFree1"), Qt::LeftButton);
    // Sent and refused exclude each other: a sendable text arrives unchanged and shows no box, any
    // other shows the box and nothing is sent.
    QCOMPARE(sent, sendable ? QStringList{text} : QStringList());
    QCOMPARE(refusal().isEmpty(), sendable);
    if (!sendable)
        QVERIFY(refusal().contains(text));
}

// A button that grew with its caption would shift its neighbours under the operator's mouse, so
// the longest captions must leave every geometry as it was.
void TestTFMacro::buttonsKeepTheirPlace()
{
    std::unique_ptr<TFMacro> w(makeWindow());
    w->show();
    // A new caption only requests a new layout through a posted event. Without delivering it and
    // activating the layout, the test would compare geometries not yet updated and pass for
    // nothing.
    auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        control<QFrame>(w.get(), "Panel2")->layout()->activate();
    };
    settle();
    QList<QRect> before;
    // findChildren() gives the buttons in the same order both times, so the two lists can be
    // compared place by place.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        before << b->geometry();
    // With this call of 14 characters the caption reaches 21, far wider than a usual one.
    contact(QStringLiteral("VERYLONGCALL/P"));
    session->nameLookedUp(QStringLiteral("VERYLONGCALL/P"), QStringLiteral(" Johnathan"), QStringLiteral("TU JOHNATH 73"));
    QCOMPARE(control<QPushButton>(w.get(), "BRRR73")->text(), QStringLiteral("VERYLONGCALL/P RRR 73"));
    // Setting the captions a second time must not move anything either.
    w->BoutonCaption();
    settle();
    QList<QRect> after;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        after << b->geometry();
    QCOMPARE(after, before);
}

void TestTFMacro::languageCaptions()
{
    {
        // The inner block destroys this window before the language files are written, since the
        // captions are chosen when a window is made.
        std::unique_ptr<TFMacro> w(makeWindow()); // no language file: the built-in French captions
        QCOMPARE(control<QPushButton>(w.get(), "BValider")->text(), QStringLiteral("Valider"));
        QCOMPARE(control<QPushButton>(w.get(), "BFreeText")->text(), QStringLiteral("Modifier")); // fits its button
        QCOMPARE(w->windowTitle(), QStringLiteral("Macros"));
        QVERIFY(w->maximumWidth() <= 318 && w->maximumHeight() <= 233);
    }
    // Both steps are needed before the next window: the setting names the language, and the copied
    // file holds its captions.
    tree->writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=EN\n");
    tree->copyFromData(QStringLiteral("lang/EN"));
    std::unique_ptr<TFMacro> w(makeWindow());
    QCOMPARE(control<QPushButton>(w.get(), "BValider")->text(), QStringLiteral("Save"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Macros"));
}

QTEST_MAIN(TestTFMacro)
#include "TestTFMacro.moc"
