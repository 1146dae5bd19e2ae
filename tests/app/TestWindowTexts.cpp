// Every text an operator reads in a window comes from the language file: run under a language
// whose every text is marked, a text without the mark was written in the code.
#include "app/KelvoranApp.h"
#include "app/TFKelvoran.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogFixture.h"
#include "log/TLog.h"
#include "settings/AppPaths.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QtTest>

namespace {

// The mark counts wherever it stands, so a caption put together from several pieces passes as soon
// as one of them came from the marked file.
const QChar kMark(0x00A4); // ¤

// The English file with every text marked.
QByteArray markedLanguage()
{
    QFile file(TestDataTree::sourceDataDir() + QStringLiteral("lang/EN/lang.kvl"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray out;
    // Only the first equals sign divides a line, so a line such as Quit=Exit becomes Quit=¤Exit
    // and a value with its own equals sign stays whole. Section headers, lines without an equals
    // sign and empty values are copied unmarked, so an entry that is empty in English stays empty
    // here.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (line.startsWith('[') || eq < 0 || eq + 1 == line.size())
            out += line + '\n';
        else
            out += line.left(eq + 1) + QString(kMark).toUtf8() + line.mid(eq + 1) + '\n';
    }
    return out;
}

// Names, units and the terms hams use as they are: these may stand in any language.
bool languageFree(const QString &text)
{
    // Hyphens belong to a word, so WSJT-X is looked up as one piece. Spaces and punctuation are
    // never looked at, and a text made only of them passes.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\d][\\p{L}\\d-]*"));
    // The pattern is anchored and case-sensitive: 20m, 70cm and FT8 match as whole words, K1ABC
    // and 20M do not.
    static const QRegularExpression kept(QStringLiteral(
        "^(\\d+|\\d+c?m|[A-Z]+\\d+|Kelvoran|ver|WSJT-X|HamQTH|HamSpots|LoTW|eQSL|QSO|QSL|DXCC|RST|CQ|WAZ|ITU|WAS|UDP|"
        "ADIF|B4|UTC|MHz|VHF|UHF|RRR|TU|XXXXXX?|Français|English|Deutsch|Suomi)$"));
    // A macro's placeholders: <C> the call, <N> the name.
    auto words = word.globalMatch(QString(text).remove(QRegularExpression(QStringLiteral("<[A-Z]>"))));
    // One unknown word condemns the text: "UTC 20m" passes, "QSO count" fails at "count".
    while (words.hasNext())
        if (!kept.match(words.next().captured()).hasMatch())
            return false;
    return true;
}

// Qt's own dialogs speak through Qt's translations, not the language file.
bool insideQtDialog(const QWidget *w)
{
    // The walk begins with the widget itself, so both the dialog and a label deep inside it are
    // recognised.
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QColorDialog *>(w) || qobject_cast<const QFileDialog *>(w)
            || qobject_cast<const QMessageBox *>(w))
            return true;
    return false;
}

bool qtStandardButton(const QAbstractButton *button)
{
    // A button added to the box with its own caption has no standard role, reports NoButton and is
    // still checked. The cast drops const only because standardButton() takes a plain pointer.
    auto *box = qobject_cast<const QDialogButtonBox *>(button->parentWidget());
    return box && box->standardButton(const_cast<QAbstractButton *>(button)) != QDialogButtonBox::NoButton;
}

// Gathers offending texts as window/object, kind and text. Everything goes through add(), which
// decides what is an offence; widget() and actions() only choose which texts of a widget are put
// to it.
struct Collector {
    QStringList found;
    void add(const QObject *where, const QString &what, QString text)
    {
        // Tags would otherwise be taken for words by languageFree().
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        // The shortcut sign goes before the word check, since it would split a word: E&nglish
        // would be read as E and nglish, and neither is on the list.
        text.remove(QLatin1Char('&')).remove(VersionText());
        if (text.trimmed().isEmpty() || text.contains(kMark) || languageFree(text))
            return;
        const QWidget *w = qobject_cast<const QWidget *>(where);
        const QString window = w ? w->window()->objectName() : QString();
        // The four strings are filled in by a single arg() call, so a %1 inside a reported text is
        // printed as it is and not replaced.
        found << QStringLiteral("%1/%2 %3: \"%4\"").arg(window, where->objectName(), what, text);
    }
    void actions(const QWidget *w)
    {
        // The entries of a menu are the actions of its QMenu, so they are read when widget()
        // reaches that menu. The report gives the widget as the place and the action's name in the
        // kind.
        for (const QAction *a : w->actions()) {
            if (a->isSeparator())
                continue;
            add(w, QStringLiteral("action ") + a->objectName(), a->text());
            add(w, QStringLiteral("action hint ") + a->objectName(), a->statusTip());
        }
    }
    void widget(const QWidget *w)
    {
        if (insideQtDialog(w))
            return;
        if (w->isWindow())
            add(w, QStringLiteral("title"), w->windowTitle());
        add(w, QStringLiteral("hint"), w->statusTip());
        add(w, QStringLiteral("tooltip"), w->toolTip());
        actions(w);
        // At most one branch applies. A standard button fails its condition, falls through the
        // remaining casts and adds nothing. Combo boxes and tabs are read in full, not just the
        // current entry, while hidden table columns are left out.
        if (auto *label = qobject_cast<const QLabel *>(w))
            add(w, QStringLiteral("text"), label->text());
        else if (auto *button = qobject_cast<const QAbstractButton *>(w); button && !qtStandardButton(button))
            add(w, QStringLiteral("text"), button->text());
        else if (auto *group = qobject_cast<const QGroupBox *>(w))
            add(w, QStringLiteral("title"), group->title());
        else if (auto *edit = qobject_cast<const QLineEdit *>(w))
            add(w, QStringLiteral("placeholder"), edit->placeholderText());
        else if (auto *combo = qobject_cast<const QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                add(w, QStringLiteral("entry"), combo->itemText(i));
        else if (auto *tabs = qobject_cast<const QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(w, QStringLiteral("tab"), tabs->tabText(i));
        else if (auto *view = qobject_cast<const QTableView *>(w); view && view->model())
            for (int c = 0; c < view->model()->columnCount(); ++c)
                if (!view->isColumnHidden(c))
                    add(w, QStringLiteral("column"), view->model()->headerData(c, Qt::Horizontal).toString());
        if (auto *menu = qobject_cast<const QMenu *>(w))
            add(w, QStringLiteral("menu"), menu->title());
    }
};

} // namespace

class TestWindowTexts : public QObject {
    Q_OBJECT
private slots:
    void everyTextComesFromTheLanguageFile();
};

// The language, the settings and one logged contact are on disk before the application is built.
// The menus then open the windows, and the collector reads what is showing.
void TestWindowTexts::everyTextComesFromTheLanguageFile()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    // The folder name must match Lang=ZZ in the settings below, which selects this language.
    tree.writeFile(QStringLiteral("lang/ZZ/lang.kvl"), markedLanguage());
    // Nothing reaches the network: every address is a closed local port.
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   "[Generale]\nLang=ZZ\n[Station]\nSIndicatif=F4ABC\n"
                   "[Online]\nHamQthBase=http://127.0.0.1:9/\nHamSpotsBase=http://127.0.0.1:9/\n"
                   "HelpBase=http://127.0.0.1:9/\n[RefData]\nCountryUrl=http://127.0.0.1:9/\n");
    {
        // The inner block destroys the fixture before the application is constructed.
        FixtureDb fixture(tree.file(QStringLiteral("sqlite/log.sqlite")));
        fixture.createTable();
        // The wait for log rows further down needs at least this one contact.
        fixture.insert({{QStringLiteral("CALL"), QStringLiteral("K1ABC")},
                        {QStringLiteral("QSO_DATE"), QStringLiteral("20261201")},
                        {QStringLiteral("BAND"), QStringLiteral("20M")},
                        {QStringLiteral("MODE"), QStringLiteral("FT8")}});
    }
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    TFKelvoran *main = app.windows().FKelvoran;
    // Triggering the entries opens the windows read below. Submenu holders, disabled and unnamed
    // entries are passed over, and MenuIQuitter is left out by name.
    for (QAction *item : main->menuBar()->findChildren<QAction *>())
        if (item->isEnabled() && !item->menu() && !item->objectName().isEmpty()
            && item->objectName() != QLatin1String("MenuIQuitter"))
            item->trigger();
    TLog *log = app.windows().FLog.data();
    // Keeps the event loop running until the log has a row, for up to a minute, before its own
    // menu entries are triggered.
    QTRY_VERIFY_WITH_TIMEOUT(log->findChild<QAbstractItemView *>()->model()->rowCount() > 0, 60000);
    for (const char *item : {"MenuRechIndic", "MenuImportADIF", "MenuEditQSO"})
        control<QAction>(log, item)->trigger();
    Collector texts;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || insideQtDialog(window))
            continue;
        texts.widget(window);
        // findChildren() leaves out the window itself, hence the separate call above. It does
        // return hidden children, so tab pages that are not in front are read too.
        for (const QWidget *w : window->findChildren<QWidget *>())
            texts.widget(w);
        // Both states of the cluster window's automatic refresh.
        if (auto *toggle = window->findChild<QAbstractButton *>(QStringLiteral("ToggleBox1"))) {
            // The loop above has read the first state. The second click puts it back.
            toggle->click();
            texts.widget(toggle);
            toggle->click();
        }
    }
    // Without this, a run in which few windows were created could pass with nothing to report.
    QVERIFY(QApplication::topLevelWidgets().size() > 15);
    // A visible dialog with a parent window is met twice, as a top-level widget and as a child.
    texts.found.removeDuplicates();
    // All findings are printed before the check, so one run shows the complete list.
    for (const QString &text : texts.found)
        qWarning("%s", qPrintable(text));
    QVERIFY2(texts.found.isEmpty(), "texts written in the code, listed above");
}

QTEST_MAIN(TestWindowTexts)
#include "TestWindowTexts.moc"
