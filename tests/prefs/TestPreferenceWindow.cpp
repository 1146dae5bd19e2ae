/*
 * Drives the real preferences window through its named controls and checks the results in the
 * configuration file, the secret store and the message boxes. A test first builds a TestDataTree
 * and usually writes a Kelvoran.ini, then creates the window, which is given no path and finds the
 * file by itself; the tree therefore has to come first. Before each test a new in-memory secret
 * store is installed and the shared colours are put back, so passwords and colours do not leak
 * from one test to the next. Clicks act at once, and the file is then read again from disk.
 */
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "prefs/TFPreference.h"
#include "settings/WindowSupport.h"
#include "settings/ColorTexts.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

class TestPreferenceWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void everyTabIsLoadedWhenTheWindowOpens();
    void pickingAColour();
    void resetThenShowingTheLogTab();
    void savePutsThePasswordInTheStore();
    void saveWithoutSecretServiceKeepsThePasswordOutOfTheFile_data();
    void saveWithoutSecretServiceKeepsThePasswordOutOfTheFile();
    void leftoverPasswordWithoutSecretServiceIsToldAndPrivate();
    void captions();
    void stationCheckedBeforeSave_data();
    void stationCheckedBeforeSave();

private:
    // Borrowed pointer: SecretStore owns the store after install, and init points this at a new
    // one before the next test. It lets a test look at the saved secrets or make the store fail.
    MemorySecretStore *m_store = nullptr;
    // Reads the file anew on each call, so call it after the click whose effect is to be checked;
    // a copy taken earlier would not show the change.
    IniFile config(const TestDataTree &tree) { return IniFile(tree.file(QStringLiteral("init/Kelvoran.ini"))); }
    void resetHeldColours()
    {
        // Goes through the whole key range because ColorTexts outlives the window and a test may
        // have changed any of its texts.
        for (int i = 0; i < ColorKeyCount; ++i)
            ColorTexts::instance().setText(ColorKey(i), ColorTexts::resetValue(ColorKey(i)));
    }
};

// QtTest calls this before each test function and, for tests with a table, before each row.
void TestPreferenceWindow::init()
{
    auto store = std::make_unique<MemorySecretStore>();
    // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
    m_store = store.get();
    SecretStore::install(std::move(store));
    resetHeldColours();
}

void TestPreferenceWindow::everyTabIsLoadedWhenTheWindowOpens()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   "[Network]\nAdresse=192.0.2.1\nPort=2240\n[Station]\nSIndicatif=F4ABC\nSLocator=JN18eu\n[Generale]\nLang=IT\n");
    auto *w = new TFPreference;
    // The network tab was never shown; its fields hold the file's values all the same.
    QCOMPARE(control<QLineEdit>(w, "EAdresse")->text(), QStringLiteral("192.0.2.1"));
    QCOMPARE(control<QLineEdit>(w, "EPort")->text(), QStringLiteral("2240"));
    QCOMPARE(control<QLineEdit>(w, "Edit6")->text(), QStringLiteral("F4ABC"));
    QCOMPARE(control<QComboBox>(w, "CBLang")->currentIndex(), -1);
    // Logging QSOs logged in WSJT-X is on when the file does not say.
    QVERIFY(control<QCheckBox>(w, "CBLogWsjtx")->isChecked());
    // The box starts ticked by default, so unticking it shows that Save writes the control's state
    // and not the default.
    control<QCheckBox>(w, "CBLogWsjtx")->setChecked(false);
    control<QPushButton>(w, "BSauveConfig")->click();
    const IniFile saved = config(tree);
    // The fallback is true, so the check fails if the key was not written.
    QCOMPARE(saved.readBool(QStringLiteral("Network"), QStringLiteral("LogWsjtxQso"), true), false);
    QCOMPARE(saved.readText(QStringLiteral("Network"), QStringLiteral("Adresse"), {}), QStringLiteral("192.0.2.1"));
    // The language box had no entry selected, and Save must not turn that into a language of its
    // own choosing.
    QCOMPARE(saved.readText(QStringLiteral("Generale"), QStringLiteral("Lang"), {}), QStringLiteral("IT"));
}

void TestPreferenceWindow::pickingAColour()
{
    TestDataTree tree;
    TFPreference w;
    w.show();
    control<QTabWidget>(&w, "PageControl1")->setCurrentWidget(control<QWidget>(&w, "TabSheetApparence"));
    QPushButton *text = w.findChild<QPushButton *>(QStringLiteral("BCoulCQText"));
    // A one-letter button says in a pop-up which colour it picks.
    QCOMPARE(text->toolTip(), QString::fromUtf8("Couleur du texte de l'indicatif d'un CQ."));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("BCoulB4Back"))->toolTip(),
             QString::fromUtf8("Couleur de fond d'une station déjà contactée (B4)."));
    QVERIFY(keepsToolTips(text));
    // The click returns while the colour dialog is still open, which lets the test choose a colour
    // and accept it from here.
    text->click();
    QVERIFY(control<QColorDialog>(&w, "ColorDialog1")->isVisible());
    control<QColorDialog>(&w, "ColorDialog1")->setCurrentColor(QColor(0x39, 0xA4, 0xFF));
    control<QColorDialog>(&w, "ColorDialog1")->accept();
    // The text holds the bytes as blue, green, red after a leading 00: red 39, green A4 and blue
    // FF give $00FFA439.
    QCOMPARE(ColorTexts::instance().text(ColorKey::ECoulCQText), QStringLiteral("$00FFA439"));
    QLineEdit *preview = w.findChild<QLineEdit *>(QStringLiteral("Edit2"));
    QCOMPARE(preview->text(), QStringLiteral("XXXXXX"));
    // The preview takes the new colour on accept, before anything is saved.
    QCOMPARE(preview->palette().color(QPalette::Text), QColor(0x39, 0xA4, 0xFF));
    QVERIFY(!config(tree).hasKey(QStringLiteral("Apparence"), QStringLiteral("ECoulCQText"))); // only Save writes
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("BCoulTextOffBack"))->isEnabled());
}

void TestPreferenceWindow::resetThenShowingTheLogTab()
{
    TestDataTree tree;
    // Both flags are stored as the opposite of what reset gives, so a reload shows in both check
    // boxes.
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[LogADIF]\nQSO_DATE=0\nFREQ=1\n");
    ColorTexts::instance().setText(ColorKey::ECoulCQ, QStringLiteral("clLime"));
    TFPreference w;
    w.show();
    QVERIFY(!control<QCheckBox>(&w, "CBDate")->isChecked());
    // Reset changes the file at once, while the controls keep the old values. Until a tab is shown
    // again, the window and the file can therefore disagree.
    control<QPushButton>(&w, "BRAZConfig")->click();
    QVERIFY(!control<QCheckBox>(&w, "CBDate")->isChecked()); // controls unchanged until the tab shows again
    // Showing the tab loads its controls from the file again: the date goes from off to on, the
    // frequency from on to off.
    control<QTabWidget>(&w, "PageControl1")->setCurrentWidget(control<QWidget>(&w, "TabSheetLog"));
    QVERIFY(control<QCheckBox>(&w, "CBDate")->isChecked());
    QVERIFY(!control<QCheckBox>(&w, "CBFreq")->isChecked());
    // Reset writes the colours to the file but leaves the held texts alone, so the program keeps
    // using clLime.
    QCOMPARE(ColorTexts::instance().text(ColorKey::ECoulCQ), QStringLiteral("clLime"));
    QVERIFY(w.isVisible());
}

void TestPreferenceWindow::savePutsThePasswordInTheStore()
{
    TestDataTree tree;
    // The section name is in lower case, yet the password must be found under it and, after Save,
    // removed.
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[station]\nSIndicatif=F4ABC\nSLocator=JN18eu\nSHamQTHPass=legacy\n");
    auto *w = new TFPreference;
    QCOMPARE(control<QLineEdit>(w, "Edit14")->text(), QStringLiteral("legacy")); // a password left in the file is still used
    QCOMPARE(control<QLineEdit>(w, "Edit14")->echoMode(), QLineEdit::Password);
    // The semicolon and both kinds of quote would be at risk in an INI file or a quoted command;
    // the store must return them unchanged.
    control<QLineEdit>(w, "Edit14")->setText(QStringLiteral("s3cr3t;'\""));
    control<QPushButton>(w, "BSauveConfig")->click();
    // The secret is filed under the callsign of the station.
    QCOMPARE(m_store->secrets[QStringLiteral("F4ABC")], QStringLiteral("s3cr3t;'\""));
    QVERIFY(!config(tree).hasKey(QStringLiteral("Station"), QStringLiteral("SHamQTHPass")));
    // Searching the raw text also catches the password under another key or in a comment, which
    // the key lookup above would miss.
    QVERIFY(!QString::fromUtf8(tree.readFile(QStringLiteral("init/Kelvoran.ini"))).contains(QStringLiteral("s3cr3t")));

    // The next window reads it back from the store.
    TFPreference again;
    // The file no longer holds a password, so this text can only have come from the store.
    QCOMPARE(control<QLineEdit>(&again, "Edit14")->text(), QStringLiteral("s3cr3t;'\""));
}

void TestPreferenceWindow::saveWithoutSecretServiceKeepsThePasswordOutOfTheFile_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("key"); // the sentence the operator reads, in the interface's language
    // The failure kind travels as an int and is cast back in the test; each kind has its own
    // sentence in the language file.
    QTest::newRow("no service") << int(SecretStore::Failure::NoService) << QStringLiteral("MsgNoSecretStore");
    QTest::newRow("denied") << int(SecretStore::Failure::Denied) << QStringLiteral("MsgSecretStoreDenied");
    QTest::newRow("other") << int(SecretStore::Failure::Other) << QStringLiteral("MsgSecretStoreFailed");
}

void TestPreferenceWindow::saveWithoutSecretServiceKeepsThePasswordOutOfTheFile()
{
    QFETCH(int, failure);
    QFETCH(QString, key);
    TestDataTree tree;
    // The language files are needed because the box is compared with the German sentence read from
    // them.
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=DE\n[Station]\nSIndicatif=F4ABC\nSLocator=JN18eu\n");
    const IniFile lang(tree.file(QStringLiteral("lang/DE/lang.kvl")));
    // Both settings are made before the window exists, so the store is already failing when the
    // window first asks for the password.
    m_store->available = false;
    m_store->unavailableAs = SecretStore::Failure(failure);
    auto *w = new TFPreference;
    control<QLineEdit>(w, "Edit14")->setText(QStringLiteral("hunter2"));
    control<QPushButton>(w, "BSauveConfig")->click();
    QVERIFY(!QString::fromUtf8(tree.readFile(QStringLiteral("init/Kelvoran.ini"))).contains(QStringLiteral("hunter2")));
    QMessageBox *box = nullptr;
    // The click returns with the message box still open, so the box is looked up among the visible
    // top-level windows.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(top); b && b->isVisible())
            box = b;
    QVERIFY(box);
    // The German sentence around the store's own words.
    QCOMPARE(box->text(), lang.readText(QStringLiteral("Preference"), key, {}).arg(QStringLiteral("No secret service is available")));
    QVERIFY(!box->text().contains(QStringLiteral("hunter2")));
    // Closed so that the search in the next row cannot pick up this box.
    box->close();
}

void TestPreferenceWindow::leftoverPasswordWithoutSecretServiceIsToldAndPrivate()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Station]\nSIndicatif=F4ABC\nSLocator=JN18eu\nSHamQTHPass=legacy\n");
    const QString path = tree.file(QStringLiteral("init/Kelvoran.ini"));
    // The file starts readable by group and others, so that the tightening done during Save can be
    // seen.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadOther));
    m_store->available = false;
    auto *w = new TFPreference;
    control<QLineEdit>(w, "Edit14")->setText(QStringLiteral("hunter2"));
    control<QPushButton>(w, "BSauveConfig")->click();
    // The old password is still in the file: the message says so, and only the owner can read it.
    QVERIFY(QString::fromUtf8(tree.readFile(QStringLiteral("init/Kelvoran.ini"))).contains(QStringLiteral("legacy")));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask leaves out the owner's bits; what remains must be empty, so group and others lose
    // read access too.
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
    QMessageBox *box = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(top); b && b->isVisible())
            box = b;
    QVERIFY(box);
    // No language files are copied here, so the check looks for the key and the path, which the
    // operator needs to find the leftover password, and not for a whole sentence. The text is
    // printed if the check fails.
    QVERIFY2(box->text().contains(QStringLiteral("SHamQTHPass")) && box->text().contains(path), qPrintable(box->text()));
    QVERIFY(!box->text().contains(QStringLiteral("legacy")) && !box->text().contains(QStringLiteral("hunter2")));
    box->close();
}

void TestPreferenceWindow::captions()
{
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=EN\n");
    const IniFile lang(tree.file(QStringLiteral("lang/EN/lang.kvl")));
    TFPreference w;
    // Looks up a caption in the Preference section; a key missing from the language file gives an
    // empty text, so the comparison then fails unless the control is empty too.
    auto en = [&](const char *key) { return lang.readText(QStringLiteral("Preference"), QLatin1String(key), {}); };
    QCOMPARE(w.windowTitle(), en("FenCap"));
    QCOMPARE(control<QPushButton>(&w, "BSauveConfig")->text(), en("BSauveConfig"));
    QCOMPARE(control<QTabWidget>(&w, "PageControl1")->tabText(2), en("TabSheetLog"));
    QCOMPARE(control<QCheckBox>(&w, "CBDate")->text(), en("CBDate"));
    // The texts for the status bar are stored under the control's name with an H added.
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("BCoulCQBack"))->statusTip(), en("BCoulCQBackH"));
    QCOMPARE(control<QLineEdit>(&w, "EPort")->statusTip(), en("EPortH"));
    // This caption comes from the Generale section, unlike the others checked here.
    QCOMPARE(control<QPushButton>(&w, "BQuitter")->text(), lang.readText(QStringLiteral("Generale"), QStringLiteral("BQuitter"), {}));
}

void TestPreferenceWindow::stationCheckedBeforeSave_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("French") << "FR";
    QTest::newRow("English") << "EN";
}

// No station yet: the fields start empty, Save says why next to each field and writes nothing
// until both are right; what is typed is then saved in the form the program compares with.
void TestPreferenceWindow::stationCheckedBeforeSave()
{
    QFETCH(QString, language);
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    // The exact bytes are kept so that a refused Save can be shown to have left the file
    // untouched, line for line.
    const QByteArray ini = "[Generale]\nLang=" + language.toUtf8() + "\n";
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), ini);
    const IniFile lang(tree.file(QStringLiteral("lang/%1/lang.kvl").arg(language)));
    auto text = [&](const char *key) { return lang.readText(QStringLiteral("Preference"), QLatin1String(key), {}); };
    TFPreference w;
    w.show();
    // The labels count as visible only inside a window that is shown, and the mouse click further
    // down needs one as well.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Counts the saved signal, which must stay silent while Save is refused.
    QSignalSpy saved(&w, &TFPreference::saved);
    auto *call = control<QLineEdit>(&w, "Edit6");
    auto *locator = control<QLineEdit>(&w, "Edit7");
    QCOMPARE(locator->text(), QString());
    auto *callProblem = control<QLabel>(&w, "LCallProblem");
    auto *locatorProblem = control<QLabel>(&w, "LLocatorProblem");
    QVERIFY(!callProblem->isVisible() && !locatorProblem->isVisible());

    // The window is moved to another tab first, so that the check below can show Save bringing the
    // operator back to the faulty fields.
    control<QTabWidget>(&w, "PageControl1")->setCurrentWidget(control<QWidget>(&w, "TabSheetLog"));
    control<QPushButton>(&w, "BSauveConfig")->click();
    QCOMPARE(tree.readFile(QStringLiteral("init/Kelvoran.ini")), ini);
    QCOMPARE(saved.count(), 0);
    QVERIFY(w.isVisible());
    QCOMPARE(control<QTabWidget>(&w, "PageControl1")->currentWidget(), control<QWidget>(&w, "TabSheetGeneral"));
    QVERIFY(callProblem->isVisible());
    QCOMPARE(callProblem->text(), text("MsgCallEmpty"));
    QVERIFY(locatorProblem->isVisible());
    QCOMPARE(locatorProblem->text(), text("MsgLocatorShape"));

    // A callsign with a space, a locator typed after a click in its field.
    QTest::keyClicks(call, QStringLiteral("f4 xyz"));
    // Typing in the field takes its message away at once, without waiting for another Save.
    QVERIFY(!callProblem->isVisible());
    QTest::mouseClick(locator, Qt::LeftButton);
    QTest::keyClicks(locator, QStringLiteral("jn18eu"));
    // While typing, the field shows capitals throughout; the small last pair, as in JN18eu,
    // appears when the locator is saved.
    QCOMPARE(locator->text(), QStringLiteral("JN18EU"));
    control<QPushButton>(&w, "BSauveConfig")->click();
    // The locator is right by now, but one remaining fault is enough to keep the whole file from
    // being written.
    QCOMPARE(tree.readFile(QStringLiteral("init/Kelvoran.ini")), ini);
    QCOMPARE(callProblem->text(), text("MsgCallSpaces"));
    QVERIFY(!locatorProblem->isVisible());

    call->clear();
    QTest::keyClicks(call, QStringLiteral("f4xyz/p"));
    control<QPushButton>(&w, "BSauveConfig")->click();
    // A count of 1 covers all three clicks: the two refused ones sent no signal.
    QCOMPARE(saved.count(), 1);
    const IniFile written = config(tree);
    QCOMPARE(written.readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), {}), QStringLiteral("F4XYZ/P"));
    QCOMPARE(written.readText(QStringLiteral("Station"), QStringLiteral("SLocator"), {}), QStringLiteral("JN18eu"));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestPreferenceWindow)
#include "TestPreferenceWindow.moc"
