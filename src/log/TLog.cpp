/*
 * Runs the log window, a grid over the rows of the adif table with mode buttons, a row navigator
 * and menus that decide which rows are read. The view is held in m_filterColumn, m_filterValue,
 * m_filterMatch, m_sortColumn and m_sortDescending. A change of view first writes pending edits,
 * then sets these fields, then opens a new statement, whose remaining rows a timer fetches between
 * events. Signals of the result set lead back to showViewState, which redraws the filter bar, the
 * sort arrow and the count. Closing applies the changes and closes the result set, so showing the
 * window again has to reopen it.
 */
#include "log/TLog.h"

#include "log/AdifExport.h"
#include "log/LogDatabase.h"
#include "log/MfskCorrection.h"
#include "log/LogResultSet.h"
#include "log/TFADIF.h"
#include "log/TFModifQSO.h"
#include "log/TFRechIndic.h"
#include "settings/Captions.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/ShownModes.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "settings/LanguageKeys.h"
#include "settings/WindowSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {
const QString kSection = QStringLiteral("Log");
const QString kPrefix = QStringLiteral("AFenLog");

// Newest first, the same order viewStatement falls back on when no column is sorted.
const QString kReload = QStringLiteral("SELECT * FROM adif ORDER BY QSO_DATE DESC ,TIME_ON DESC");
// Oldest first; LogOrderNat opens it with no filter and no sort arrow.
const QString kNaturalOrder = QStringLiteral("SELECT * FROM adif ORDER BY QSO_DATE, TIME_ON");
// 'N' is the text N; a double-quoted "N" would only be taken as text while no column has that name.
const QString kLastQsos = QStringLiteral("SELECT * FROM adif WHERE export='N' ORDER BY QSO_DATE, TIME_ON");

// One visible column: its name in the adif table, its caption key, the title used when no caption
// is found, and a starting width in pixels that loadCaptions may enlarge.
struct GridColumn {
    const char *column;
    const char *key;
    const char *title;
    int width;
};
// The order here is the order on screen, left to right. A name must be known to LogColumns,
// because buildGrid uses the index found for it directly to unhide and move the section.
constexpr GridColumn kGrid[] = {
    {"id", "id", "N°", 50},           {"CALL", "Call", "Indicatif", 70}, {"QSO_DATE", "Date", "Date", 75},
    {"TIME_ON", "HeureOn", "Heure", 52}, {"BAND", "Bande", "Bande", 52},   {"MODE", "Mode", "Mode", 52},
    {"GRIDSQUARE", "Loc", "Loc", 70},  {"RST_SENT", "RSTs", "RSTs", 45},  {"RST_RCVD", "RSTr", "RSTr", 45},
    {"QSL_SENT", "QSLs", "QSLs", 45},  {"QSL_RCVD", "QSLr", "QSLr", 45},
};

// The log keeps its dates as ADIF writes them (20260103); the grid shows them as the operator's
// locale writes a date, always with the year's four digits (without a locale: 2026-01-03, which
// names no month in a language).
class LocaleDateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Changes the painted text only; the model keeps the eight digits. With a short format of
    // dd/MM/yy, 20260103 is shown as 03/01/2026.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        const QString stored = value.toString();
        const QDate date = QDate::fromString(stored, QStringLiteral("yyyyMMdd"));
        if (stored.size() != 8 || !date.isValid())
            return stored; // shown as it is, to be corrected
        if (locale.language() == QLocale::C)
            return date.toString(Qt::ISODate);
        // The test for yyyy has to come first: replacing yy in a format that already has four
        // letters would turn yyyy into eight.
        QString format = locale.dateFormat(QLocale::ShortFormat);
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        return locale.toString(date, format);
    }
};

// A SQL LIKE pattern for a call's beginning or part, the typed text matched as it is.
QString likePattern(const QString &text, CallMatch match)
{
    // The backslash is doubled before the others, otherwise the ones added in front of % and _
    // would be doubled too. A_B becomes A\_B% for a beginning and %A\_B% for a part;
    // filterCondition names the same escape character.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return (match == CallMatch::Part ? QStringLiteral("%") : QString()) + escaped + QStringLiteral("%");
}

// Qt marks a shortcut letter in a menu text with an ampersand; filterDescription puts the same
// text in a label, where it has no place.
QString withoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

// Flushed at once, so the message does not wait in the buffer when the output goes to a pipe or a
// file.
void reportFailure(const QString &text)
{
    std::printf("Message d'erreur = %s\n", qPrintable(text));
    std::fflush(stdout);
}

// The grid's delete key asks first, like the navigator's delete button.
class DeleteKeyFilter : public QObject {
public:
    // The log is the filter's parent, so the filter is destroyed with the window and m_log stays
    // valid for as long as it can be called.
    DeleteKeyFilter(TLog *log) : QObject(log), m_log(log) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true ends the event here, so the grid does not handle the key press as well.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            m_log->DBNavigator1Delete();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TLog *m_log;
};

// Writes the text of an open cell editor into the result set, as leaving the cell would.
void commitOpenEditor(QTableView *grid)
{
    // The focused widget counts as an open editor only when it lies inside the grid's viewport;
    // with the focus elsewhere there is nothing to commit.
    QWidget *editor = QApplication::focusWidget();
    if (!editor || !grid->viewport()->isAncestorOf(editor))
        return;
    // commitData is a protected slot of the view, so it is reached by name. It hands the text to
    // the model; callers still have to post or apply it.
    QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget *, editor));
}
} // namespace

// The order matters: buildGrid needs the result set as its model, loadCaptions needs the grid,
// buttons and menus, and the log is opened last, once the signals that refresh the display are
// connected.
TLog::TLog(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FLog"));
    setWindowTitle(QStringLiteral("Log"));

    // Part of the window's creation: the log's own connection and its first opening.
    m_SQLQueryLog = new LogResultSet(logDatabasePath(), this);
    m_SQLQueryLog->setObjectName(QStringLiteral("SQLQueryLog"));
    QString error;
    // A failure found here makes the constructor skip the opening at its end.
    m_startupFailed = logStartupFailure(logDatabasePath(), &error);

    m_fetchTimer = new QTimer(this);
    // With an interval of 0 the timer fires whenever the event queue has been worked off, so rows
    // load one batch at a time while the window keeps answering.
    m_fetchTimer->setInterval(0);
    connect(m_fetchTimer, &QTimer::timeout, this, [this] {
        if (m_SQLQueryLog->canFetchMore())
            m_SQLQueryLog->fetchMore();
        // Tested again after the fetch, so the timer stops in the same tick as the last batch. The
        // state is shown once more because the count must lose its "…" even if that last fetch
        // inserted no rows.
        if (!m_SQLQueryLog->canFetchMore()) {
            m_fetchTimer->stop();
            showViewState();
        }
    });

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The active filter, in words, on a line of its own above the grid: the whole window's width
    // for it, and the button row keeps its buttons.
    auto *filterBar = new QWidget(central);
    auto *filterLayout = new QHBoxLayout(filterBar);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(filterBar);
    buildGrid();
    layout->addWidget(DBGridLog, 1);

    auto *bar = new QWidget(central);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    BLogEntier = named(new QPushButton(QStringLiteral("Log Entier"), bar), "BLogEntier");
    BJT65 = named(new QPushButton(QStringLiteral("JT65"), bar), "BJT65");
    BJT9 = named(new QPushButton(QStringLiteral("JT9"), bar), "BJT9");
    Button1 = named(new QPushButton(QStringLiteral("FT8"), bar), "Button1");
    BFT4 = named(new QPushButton(QStringLiteral("FT4"), bar), "BFT4");
    // The buttons of the modes shown (ShownModes); the others stay hidden.
    const QStringList shown = ShownModes::modes();
    for (const auto &[button, mode] : {std::pair<QPushButton *, const char *>{BJT65, "JT65"}, {BJT9, "JT9"},
                                       {Button1, "FT8"}, {BFT4, "FT4"}})
        button->setVisible(shown.contains(QLatin1String(mode)));
    DBNavigator1 = named(new QWidget(bar), "DBNavigator1");
    auto *navLayout = new QHBoxLayout(DBNavigator1);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(1);
    // The hints given here are first values; loadCaptions asks for the captions NavDeleteH,
    // NavEditH and so on for the same buttons.
    auto navButton = [&](const char *name, const QString &text, const QString &hint) {
        auto *b = named(new QToolButton(DBNavigator1), name);
        b->setText(text);
        setHint(b, hint);
        navLayout->addWidget(b);
        return b;
    };
    NavDelete = navButton("NavDelete", QStringLiteral("−"), QStringLiteral("Supprimer le QSO"));
    NavEdit = navButton("NavEdit", QStringLiteral("▲"), QStringLiteral("Modifier le QSO"));
    NavPost = navButton("NavPost", QStringLiteral("✓"), QStringLiteral("Enregistrer la modification"));
    NavCancel = navButton("NavCancel", QStringLiteral("✗"), QStringLiteral("Annuler la modification"));
    NavRefresh = navButton("NavRefresh", QStringLiteral("↻"), QStringLiteral("Enregistrer et relire le log"));
    BQuitterLog = named(new QPushButton(QStringLiteral("Fermer"), bar), "BQuitterLog");
    LFiltre = named(new QLabel(filterBar), "LFiltre");
    LFiltre->setStyleSheet(QStringLiteral("QLabel { background-color: #fff3b0; color: black; padding: 1px 4px; }"));
    BSansFiltre = named(new QToolButton(filterBar), "BSansFiltre");
    BSansFiltre->setText(QStringLiteral("✕"));
    LNombre = named(new QLabel(bar), "LNombre");
    for (QWidget *w : {static_cast<QWidget *>(BLogEntier), static_cast<QWidget *>(BJT65),
                       static_cast<QWidget *>(BJT9), static_cast<QWidget *>(Button1), static_cast<QWidget *>(BFT4), DBNavigator1})
        barLayout->addWidget(w);
    filterLayout->addWidget(LFiltre, 1); // shortened to the room it has
    filterLayout->addWidget(BSansFiltre);
    filterLayout->addStretch(); // takes only what the whole text leaves
    m_filterBar = filterBar;
    barLayout->addStretch(1);
    barLayout->addWidget(LNombre);
    barLayout->addWidget(BQuitterLog);
    layout->addWidget(scrollsSideways(bar, central));
    setCentralWidget(central);
    buildMenu();

    // Not wrapped in runGuarded: BLogEntierClick asks writeEditsFirst and reopen to report their
    // failures instead of throwing them.
    connect(BLogEntier, &QPushButton::clicked, this, [this] { BLogEntierClick(); });
    connect(BJT65, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { BJT65Click(); }); });
    connect(BJT9, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { BJT9Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { Button1Click(); }); });
    connect(BFT4, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { BFT4Click(); }); });
    // "Fermer" closes: the closing step, then the window hides (it reloads when shown again).
    connect(BQuitterLog, &QPushButton::clicked, this, [this] {
        // The window hides only if FormClose went through; when the changes cannot be written, it
        // stays open with them.
        if (runGuarded(this, [this] { FormClose(); }))
            hide();
    });
    connect(BSansFiltre, &QToolButton::clicked, this, [this] { BLogEntierClick(); });
    // The count comes from the model's row count, so a reset, an insertion and a removal each have
    // to refresh it.
    connect(m_SQLQueryLog, &QAbstractItemModel::modelReset, this, [this] { showViewState(); });
    connect(m_SQLQueryLog, &QAbstractItemModel::rowsInserted, this, [this] { showViewState(); });
    connect(m_SQLQueryLog, &QAbstractItemModel::rowsRemoved, this, [this] { showViewState(); });
    connect(NavDelete, &QToolButton::clicked, this, [this] { DBNavigator1Delete(); });
    // Edits the current row in the QSO edit window, whichever cell of it is current; without a
    // current row there is nothing to edit and the button is off.
    connect(NavEdit, &QToolButton::clicked, this, [this] {
        if (currentRow() >= 0)
            runGuarded(this, [this] { MenuEditQSOClick(); });
    });
    // No row is current yet and no signal has said so; from here on the button follows
    // currentRowChanged.
    NavEdit->setEnabled(false);
    connect(this, &TLog::currentRowChanged, NavEdit, [this](int row) { NavEdit->setEnabled(row >= 0); });
    connect(NavPost, &QToolButton::clicked, this, [this] {
        runGuarded(this, [this] {
            // Text still in an open editor has to reach the result set before the post, or it
            // would be missing from what is written.
            commitOpenEditor(DBGridLog);
            m_SQLQueryLog->post();
        });
    });
    connect(NavCancel, &QToolButton::clicked, this, [this] { m_SQLQueryLog->cancel(); });
    connect(NavRefresh, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { DBNavigator1Refresh(); }); });
    connect(m_SQLQueryLog, &LogResultSet::afterPost, this, [this] { SQLQueryLogAfterPost(); });
    // A failed write goes to showError, while a refused value is shown in a warning box that
    // leaves the log usable.
    connect(m_SQLQueryLog, &LogResultSet::writeFailed, this, [this](const QString &message) { showError(this, message); });
    connect(m_SQLQueryLog, &LogResultSet::valueRefused, this,
            [this](const QString &message) { showInformation(QStringLiteral("ValueRefused"), message, true); });

    // FormCreate
    RestoreWindowGeometry(this, kSection, kPrefix);
    loadCaptions();
    if (!m_startupFailed) {
        try {
            // Opened directly rather than through reopen, so a failure prints nothing here. The
            // number column is fitted later, when showEvent reloads the log.
            m_SQLQueryLog->open(kReload);
            startFetching();
        } catch (const KelvoranError &) {
            // A missing table or an unreadable file: the window starts empty and the failure
            // shows again at the log's first use.
        }
    }
}

TLog::~TLog() = default;

// Called once from the constructor, with the result set already created. A column's logical index
// is its position in LogColumns, whatever its place on the screen.
void TLog::buildGrid()
{
    DBGridLog = named(new QTableView(this), "DBGridLog");
    DBGridLog->setModel(m_SQLQueryLog);
    // id, CALL, QSO_DATE and TIME_ON are shown but left out of this list; the two QSL columns are
    // declared as check boxes below instead.
    m_SQLQueryLog->setEditableColumns({"BAND", "MODE", "GRIDSQUARE", "RST_SENT", "RST_RCVD"});
    m_SQLQueryLog->setCheckColumns({"QSL_SENT", "QSL_RCVD"});
    QHeaderView *header = DBGridLog->horizontalHeader();
    // The operator can drag the columns about, so code that needs a column's place must ask
    // visualIndex and not rely on the logical index.
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #333333; color: white; }"));
    DBGridLog->verticalHeader()->setDefaultSectionSize(20);
    DBGridLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGridLog->verticalHeader()->hide();
    DBGridLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGridLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Single cells are selected, not rows, so there is a current column as well; setCurrentRow and
    // DBNavigator1Refresh keep it when they move the current cell.
    DBGridLog->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGridLog->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts on the operator's gesture only: a cell that became current never opens an
    // editor by itself, so keys typed while this window happens to be active change nothing.
    DBGridLog->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed);
    header->setSectionsClickable(true);
    // Hidden until showViewState finds a sorted column.
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { runGuarded(this, [&] { sortBy(column); }); });
    // Only the grid's columns are shown, in the grid's order.
    for (int c = 0; c < m_SQLQueryLog->columnCount(); ++c)
        DBGridLog->setColumnHidden(c, true);
    // Counts the places filled so far. With id at 0 and CALL at 1, QSO_DATE is taken from where it
    // stands and moved to 2. visualIndex is read anew on each pass because every earlier move may
    // have shifted the other sections.
    int visual = 0;
    for (const GridColumn &g : kGrid) {
        const int logical = LogColumns::indexOf(QLatin1String(g.column));
        DBGridLog->setColumnHidden(logical, false);
        header->moveSection(header->visualIndex(logical), visual++);
        DBGridLog->setColumnWidth(logical, g.width);
        m_SQLQueryLog->setTitle(QLatin1String(g.column), QString::fromUtf8(g.title));
    }
    DBGridLog->installEventFilter(new DeleteKeyFilter(this));
    // A view does not take ownership of its delegate, so the grid is given as its parent.
    DBGridLog->setItemDelegateForColumn(LogColumns::indexOf(QStringLiteral("QSO_DATE")), new LocaleDateDelegate(DBGridLog));

    // Leaving a row posts its edit, which writes it at once: the edit of any row but the one now
    // current (a box ticked on another row is in the edit buffer without that row being current).
    connect(DBGridLog->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                // Moving between cells of one row keeps the edit open; going from row 4, being
                // edited, to row 5 posts row 4. The signal below is emitted whether or not the
                // post succeeded, so its listeners follow the grid in both cases.
                if (m_SQLQueryLog->isEditing() && m_SQLQueryLog->editedRow() != current.row())
                    runGuarded(this, [this] { m_SQLQueryLog->post(); });
                emit currentRowChanged(current.row());
            });
    // A click on a check box changes its row without making it current: the row being edited
    // becomes the current one, so that leaving it writes the tick like any edit.
    connect(m_SQLQueryLog, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        // Say row 2 is current and a box is ticked in row 7: the edited row is 7, so the ticked
        // cell becomes current. The handler above then sees that the edited row is the current one
        // and does not post yet. Without the last condition every edit in the current row would
        // set the current cell again.
        const int edited = m_SQLQueryLog->editedRow();
        if (edited >= 0 && topLeft.row() == edited && currentRow() != edited)
            DBGridLog->setCurrentIndex(m_SQLQueryLog->index(edited, topLeft.column()));
    });
    // A selection model drops its current index on a model reset without emitting a signal, so the
    // row is announced by hand; otherwise NavEdit could stay enabled with no current row.
    connect(m_SQLQueryLog, &QAbstractItemModel::modelReset, this, [this] { emit currentRowChanged(currentRow()); });

    PopupMenu1 = named(new QMenu(DBGridLog), "PopupMenu1");
    MenuEditQSO = named(PopupMenu1->addAction(QStringLiteral("Editer...")), "MenuEditQSO");
    DBGridLog->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area this position is in viewport coordinates, hence the mapping through the
    // viewport; mapping from the grid itself would ignore the height of the header.
    connect(DBGridLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGridLog->viewport()->mapToGlobal(pos)); });
    connect(MenuEditQSO, &QAction::triggered, this, [this] { runGuarded(this, [this] { MenuEditQSOClick(); }); });
}

// Texts set here are first values which loadCaptions replaces, so the menus must be built before
// it runs. The entries are kept in members because filterDescription reads the texts of three of
// them.
void TLog::buildMenu()
{
    MenuF = named(menuBar()->addMenu(QStringLiteral("Log")), "MenuF");
    MenuQuitter = named(MenuF->addAction(QStringLiteral("Quitter")), "MenuQuitter");
    MenuRecherche = named(menuBar()->addMenu(QStringLiteral("Recherche")), "MenuRecherche");
    MenuRechIndic = named(MenuRecherche->addAction(QStringLiteral("Indicatif...")), "MenuRechIndic");
    MenuTri = named(menuBar()->addMenu(QStringLiteral("Tri")), "MenuTri");
    MenuQSLnonE = named(MenuTri->addAction(QStringLiteral("QSL non envoyée")), "MenuQSLnonE");
    MenuQSLnonR = named(MenuTri->addAction(QStringLiteral("QSL non reçues")), "MenuQSLnonR");
    MenuQSONonExport = named(MenuTri->addAction(QStringLiteral("QSO non exportés")), "MenuQSONonExport");
    MenuADIF = named(menuBar()->addMenu(QStringLiteral("ADIF")), "MenuADIF");
    MenuImportADIF = named(MenuADIF->addAction(QStringLiteral("Import")), "MenuImportADIF");
    MenuExportADIF = named(MenuADIF->addAction(QStringLiteral("Exporter tout le log")), "MenuExportADIF");
    MenuExportADIFDernier =
        named(MenuADIF->addAction(QStringLiteral("Exporter les derniers QSO")), "MenuExportADIFDernier");

    // The function is copied into the slot, because it has to live on after buildMenu returns. A
    // failure is left to runGuarded and its result is ignored.
    auto guarded = [this](QAction *action, std::function<void()> fn) {
        connect(action, &QAction::triggered, this, [this, fn] { runGuarded(this, fn); });
    };
    // Connected by hand rather than with guarded, since hiding depends on whether FormClose
    // succeeded.
    connect(MenuQuitter, &QAction::triggered, this, [this] {
        if (runGuarded(this, [this] { FormClose(); }))
            hide();
    });
    guarded(MenuRechIndic, [this] { MenuRechIndicClick(); });
    guarded(MenuQSLnonE, [this] { LogFilter(QStringLiteral("QSL_SENT"), QStringLiteral("N")); });
    guarded(MenuQSLnonR, [this] { LogFilter(QStringLiteral("QSL_RCVD"), QStringLiteral("N")); });
    MenuLotw = named(menuBar()->addMenu(QStringLiteral("LoTW")), "MenuLotw");
    MenuLotwRecevoir = named(MenuLotw->addAction(QStringLiteral("Recevoir les confirmations")), "MenuLotwRecevoir");
    MenuLotwEnvoyer = named(MenuLotw->addAction(QStringLiteral("Envoyer vers LoTW")), "MenuLotwEnvoyer");
    // Evaluated each time the menu opens, so the upload entry follows the present answer of the
    // tqslInstalled hook.
    connect(MenuLotw, &QMenu::aboutToShow, this, [this] { showLotwMenu(); });
    guarded(MenuLotwRecevoir, [this] {
        // The entry does nothing as long as no hook has been set.
        if (m_lotwHooks.download)
            m_lotwHooks.download();
    });
    guarded(MenuLotwEnvoyer, [this] {
        if (m_lotwHooks.upload)
            m_lotwHooks.upload();
    });
    guarded(MenuImportADIF, [this] { MenuImportADIFClick(); });
    guarded(MenuExportADIF, [this] { MenuExportADIFClick(); });
    guarded(MenuExportADIFDernier, [this] { MenuExportADIFDernierClick(); });
    guarded(MenuQSONonExport, [this] { LogFilter(QStringLiteral("export"), QStringLiteral("N")); });
}

// Needs every widget and menu to exist. Column widths only grow here, so a column the operator has
// made wider keeps its width. It ends with showViewState because the filter text and the count are
// made from captions too.
void TLog::loadCaptions()
{
    const Captions captions(kSection);
    applyCaptions(this, captions, {"FenCap", "BLogEntier", "BLogEntierH", "BJT65H", "BJT9H", "Button1H", "BFT4H"});
    applyCaptions(this, captions, {"NavDeleteH", "NavEditH", "NavPostH", "NavCancelH", "NavRefreshH"});
    MenuEditQSO->setText(captions.text(QStringLiteral("MenuEditQSO")));
    BQuitterLog->setText(captions.shared(QStringLiteral("BQuitter")));
    setHint(BQuitterLog, captions.shared(QStringLiteral("BQuitterH")));
    // A menu takes its title itself but carries its status tip on its menuAction; a plain entry
    // takes both.
    auto caption = [&](QObject *item, const QString &key) {
        const QString text = captions.text(key);
        const QString hint = captions.hint(key);
        if (auto *menu = qobject_cast<QMenu *>(item)) {
            menu->setTitle(text);
            menu->menuAction()->setStatusTip(hint);
        } else if (auto *action = qobject_cast<QAction *>(item)) {
            action->setText(text);
            action->setStatusTip(hint);
        }
    };
    caption(MenuF, "MenuF");
    caption(MenuQuitter, "MenuQuitter");
    caption(MenuRecherche, "MenuRecherche");
    caption(MenuRechIndic, "MenuRechIndic");
    caption(MenuTri, "MenuTri");
    caption(MenuQSLnonE, "MenuQSLnonE");
    caption(MenuQSLnonR, "MenuQSLnonR");
    caption(MenuQSONonExport, "MenuQSONonExport");
    caption(MenuADIF, "MenuADIF");
    caption(MenuImportADIF, "MenuImportADIF");
    caption(MenuExportADIF, "MenuExportADIF");
    caption(MenuExportADIFDernier, "MenuExportADIFDernier");
    {
        // These entries have a caption section of their own. The upload entry is left to
        // showLotwMenu, as its text depends on whether tqsl is installed.
        const Captions lotwCaptions(QStringLiteral("LoTW"));
        MenuLotw->setTitle(lotwCaptions.text(QStringLiteral("MenuLotw")));
        MenuLotwRecevoir->setText(lotwCaptions.text(QStringLiteral("MenuLotwRecevoir")));
        MenuLotwRecevoir->setStatusTip(lotwCaptions.hint(QStringLiteral("MenuLotwRecevoir")));
    }
    showLotwMenu();
    // Run after the texts are set, because the shortcut letters have to be chosen from the final
    // wording.
    assignMnemonics(menuBar());
    assignMnemonics(PopupMenu1);
    // A title longer than its column's design width widens the column rather than being cut.
    for (const GridColumn &g : kGrid) {
        m_SQLQueryLog->setTitle(QLatin1String(g.column), captions.text(QLatin1String(g.key), QString::fromUtf8(g.title)));
        const int logical = LogColumns::indexOf(QLatin1String(g.column));
        // The size hint is computed from the header's text, so the title has to be set before it
        // is asked for.
        const int needed = DBGridLog->horizontalHeader()->sectionSizeHint(logical);
        if (DBGridLog->columnWidth(logical) < needed)
            DBGridLog->setColumnWidth(logical, needed);
    }
    // The widest date the locale writes fits its column.
    const int dateColumn = LogColumns::indexOf(QStringLiteral("QSO_DATE"));
    // The sample has a two-digit day and month, so a format without leading zeros is measured at
    // its longest. It goes through the delegate to get the format the cells use.
    const QString widestDate = LocaleDateDelegate().displayText(QStringLiteral("20281228"), DBGridLog->locale());
    const int dateWidth = DBGridLog->fontMetrics().horizontalAdvance(widestDate) + 16; // the cell's margins
    if (DBGridLog->columnWidth(dateColumn) < dateWidth)
        DBGridLog->setColumnWidth(dateColumn, dateWidth);
    setHint(BSansFiltre, captions.text(QStringLiteral("BSansFiltreH"), QStringLiteral("Revenir au log entier")));
    showViewState();
}

// Called after each opening. If the first batch already held every row, the timer is not started
// at all.
void TLog::startFetching()
{
    // The first rows are on screen now; the rest follow between events.
    if (m_SQLQueryLog->canFetchMore())
        m_fetchTimer->start();
}

// Opens a statement in place of the current one. A non-empty column means that the statement
// contains :donnee, to which value is bound; with an empty column nothing is bound. Pending edits
// must have been written before, as reading the rows again drops them.
void TLog::reopen(const QString &statement, bool reportFailure, const QString &column, const QString &value)
{
    // A tick meant for the old rows must not run while the result set is being replaced;
    // startFetching starts the timer again for the new ones.
    m_fetchTimer->stop();
    try {
        // The value is bound and not written into the statement, so a quote typed by the operator
        // cannot change its meaning.
        if (column.isEmpty())
            m_SQLQueryLog->open(statement);
        else
            m_SQLQueryLog->open(statement, {{QStringLiteral("donnee"), value}});
        startFetching();
    } catch (const KelvoranError &e) {
        // The parameter hides the function of the same name, which is why the call below is
        // qualified with ::. When failures are not to be reported here, the exception goes on to
        // the caller.
        if (!reportFailure)
            throw;
        ::reportFailure(englishText(e));
    }
    // Reached after a success and after a reported failure, but not after a rethrown one.
    fitIdColumn();
}

// An edit or a tick not yet written is written before the rows are read again, which would
// drop it. When it cannot be written, the view stays as it is, with it: false, after telling
// the operator (showFailure), or KelvoranError. (An open cell editor is left alone: the log
// lock filters at every status message, and a click elsewhere commits the editor anyway.)
bool TLog::writeEditsFirst(bool showFailure)
{
    // Here a failure becomes a message and false. In the other branch it leaves as an exception,
    // so a return from there means that the edits were written, and callers passing false need not
    // test the result.
    if (showFailure)
        return runGuarded(this, [this] { m_SQLQueryLog->applyEdits(); });
    m_SQLQueryLog->applyEdits();
    return true;
}

// A log past 99,999 QSOs has numbers wider than the column's first width: it widens to the
// largest number of the log (never narrows).
void TLog::fitIdColumn()
{
    // The largest number is asked of the table, since the rows loaded so far may not include it.
    // If the query fails, the width stays as it was.
    QSqlQuery q(m_SQLQueryLog->connection().database());
    if (!q.exec(QStringLiteral("SELECT MAX(id) FROM adif")) || !q.next())
        return;
    // One zero for each digit: a largest id of 104233 is measured as 000000. An empty table gives
    // NULL, which converts to 0 and so to a single digit.
    const QString widest(QString::number(q.value(0).toLongLong()).size(), QLatin1Char('0'));
    q.finish();
    const int logical = LogColumns::indexOf(QStringLiteral("id"));
    const int needed = DBGridLog->fontMetrics().horizontalAdvance(widest) + 16; // the cell's margins
    if (DBGridLog->columnWidth(logical) < needed)
        DBGridLog->setColumnWidth(logical, needed);
}

// Back to the whole log, newest first. Showing the window, imports, exports and the MFSK
// correction all use it to read the rows again, so any filter or sort is dropped by them too.
void TLog::BLogEntierClick()
{
    if (!writeEditsFirst(true))
        return;
    // Cleared before the reopening, because a model reset on the way makes showViewState read
    // these fields.
    m_filterColumn.clear();
    m_filterValue.clear();
    m_sortColumn = -1;
    reopen(kReload, true);
    // The hook is optional. It runs even if the reopening failed, since reopen only reports that
    // failure here.
    if (m_statsRefresh)
        m_statsRefresh();
    // FormClose switches the button off; a reload makes closing possible again.
    BQuitterLog->setEnabled(true);
}

// Throws KelvoranError for an unknown column or when pending edits cannot be written. Both happen
// before the view fields are touched, so they still describe the rows on screen.
void TLog::LogFilter(const QString &column, const QString &value)
{
    // The column goes into the statement text: only a column of the table is accepted.
    if (!LogColumns::isTextColumn(column))
        throw KelvoranError(QStringLiteral("Not a column of the log: \"%1\"").arg(column));
    writeEditsFirst(false);
    m_filterColumn = column;
    m_filterValue = value;
    m_filterMatch = CallMatch::Exact;
    m_sortColumn = -1;
    reopen(QStringLiteral("SELECT * FROM adif WHERE %1=:donnee ORDER BY QSO_DATE DESC ,TIME_ON DESC").arg(column),
           false, column, value);
}

void TLog::LogFilterCall(const QString &call, CallMatch match)
{
    // An empty beginning or part would give the pattern % or %%, which fits any call. It is
    // treated as an exact search instead and finds rows whose CALL is empty.
    if (match == CallMatch::Exact || call.isEmpty()) {
        LogFilter(QStringLiteral("CALL"), call);
        return;
    }
    writeEditsFirst(false);
    m_filterColumn = QStringLiteral("CALL");
    m_filterValue = call;
    m_filterMatch = match;
    m_sortColumn = -1;
    // viewStatement and boundFilterValue both read the fields set above, so this call has to come
    // last.
    reopen(viewStatement(), false, m_filterColumn, boundFilterValue());
}

// Expects a filter column to be set. The column name stands in the text as it is, which is why
// LogFilter checks it first; the value stays a placeholder.
QString TLog::filterCondition() const
{
    if (m_filterMatch == CallMatch::Exact)
        return QStringLiteral("%1=:donnee").arg(m_filterColumn);
    return QStringLiteral("%1 LIKE :donnee ESCAPE '\\'").arg(m_filterColumn);
}

QString TLog::boundFilterValue() const
{
    // Has to make the same choice as filterCondition: F4 is bound as F4 for an equality, and as
    // F4% for a beginning.
    return m_filterMatch == CallMatch::Exact ? m_filterValue : likePattern(m_filterValue, m_filterMatch);
}

// Goes from the special cases to the general one: calls by kind of match, modes, the menu's
// filters, then title and value. With the built-in texts, QSL_SENT with N reads "Filtre : QSL non
// envoyée", and BAND with 20m reads "Filtre : Bande = 20m".
QString TLog::filterDescription() const
{
    const Captions captions(kSection);
    if (m_filterColumn == QLatin1String("CALL")) {
        switch (m_filterMatch) {
        case CallMatch::Exact:
            return captions.text(QStringLiteral("LFiltreIndicatif"), QStringLiteral("Filtre : indicatif %1")).arg(m_filterValue);
        case CallMatch::Beginning:
            return captions.text(QStringLiteral("LFiltreDebut"), QStringLiteral("Filtre : indicatifs commençant par %1"))
                .arg(m_filterValue);
        case CallMatch::Part:
            return captions.text(QStringLiteral("LFiltrePartie"), QStringLiteral("Filtre : indicatifs contenant %1"))
                .arg(m_filterValue);
        }
    }
    if (m_filterColumn == QLatin1String("MODE"))
        return captions.text(QStringLiteral("LFiltreMode"), QStringLiteral("Filtre : QSO en %1")).arg(m_filterValue);
    // The filters of the menu are named as the menu names them.
    const std::pair<const char *, QAction *> menuFilters[] = {
        {"QSL_SENT", MenuQSLnonE}, {"QSL_RCVD", MenuQSLnonR}, {"export", MenuQSONonExport}};
    for (const auto &[column, action] : menuFilters)
        if (m_filterColumn == QLatin1String(column) && m_filterValue == QLatin1String("N"))
            return captions.text(QStringLiteral("LFiltreMenu"), QStringLiteral("Filtre : %1")).arg(withoutMnemonic(action->text()));
    const QString title = m_SQLQueryLog->headerData(LogColumns::indexOf(m_filterColumn), Qt::Horizontal).toString();
    return captions.text(QStringLiteral("LFiltre"), QStringLiteral("Filtre : %1 = %2")).arg(title, m_filterValue);
}

// An empty m_filterColumn is what marks a view as unfiltered, so clearing it is enough. No column
// is marked as sorted, although the rows run by date.
void TLog::LogOrderNat()
{
    if (!writeEditsFirst(true))
        return;
    m_filterColumn.clear();
    m_sortColumn = -1;
    reopen(kNaturalOrder, true);
}

void TLog::LogExportLastQSO()
{
    if (!writeEditsFirst(true))
        return;
    // The statement already contains this condition and needs no bound value. The fields are set
    // all the same, so that the filter bar names the view and a later sort by column keeps the
    // filter.
    m_filterColumn = QStringLiteral("export");
    m_filterValue = QStringLiteral("N");
    m_filterMatch = CallMatch::Exact;
    m_sortColumn = -1;
    reopen(kLastQsos, true);
}

// Builds the statement from the view fields. A filter on MODE sorted by BAND in descending order
// gives WHERE MODE=:donnee ORDER BY BAND DESC, QSO_DATE DESC, TIME_ON DESC, id DESC.
QString TLog::viewStatement() const
{
    QString statement = QStringLiteral("SELECT * FROM adif");
    if (!m_filterColumn.isEmpty())
        statement += QStringLiteral(" WHERE ") + filterCondition();
    const QString direction = m_sortDescending ? QStringLiteral(" DESC") : QString();
    // Column 0 is id and is sorted by itself. Any other column gets further keys, so that rows
    // with the same value come newest first and in a fixed order.
    if (m_sortColumn == 0)
        statement += QStringLiteral(" ORDER BY id") + direction;
    else if (m_sortColumn > 0)
        statement += QStringLiteral(" ORDER BY %1%2, QSO_DATE DESC, TIME_ON DESC, id DESC")
                         .arg(LogColumns::all()[m_sortColumn], direction);
    else
        statement += QStringLiteral(" ORDER BY QSO_DATE DESC ,TIME_ON DESC");
    return statement;
}

// A click on a column title sorts by that column; a second click turns the order round.
void TLog::sortBy(int column)
{
    if (column < 0 || column >= LogColumns::all().size())
        return;
    // Text in an open editor goes to the result set first, then everything pending is written; the
    // reopening below would drop both.
    commitOpenEditor(DBGridLog);
    writeEditsFirst(false);
    // Compared before m_sortColumn is replaced: the first click on a column sorts ascending, the
    // second descending, and a click on another column starts ascending again.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    // A filter in force is kept. Without one the column is empty, and reopen then ignores the
    // value passed along.
    reopen(viewStatement(), false, m_filterColumn, boundFilterValue());
}

// Only reads the view fields, so it can be called at any time after the widgets exist, and as
// often as the model signals.
void TLog::showViewState()
{
    const Captions captions(kSection);
    QHeaderView *header = DBGridLog->horizontalHeader();
    header->setSortIndicatorShown(m_sortColumn >= 0);
    if (m_sortColumn >= 0)
        header->setSortIndicator(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // A closed result set shows no filter, even if the fields still hold one.
    const bool filtered = !m_filterColumn.isEmpty() && m_SQLQueryLog->isOpen();
    if (filtered)
        setElidedText(LFiltre, filterDescription());
    LFiltre->setVisible(filtered);
    BSansFiltre->setVisible(filtered);
    m_filterBar->setVisible(filtered);
    // Counts the rows loaded so far. With 512 loaded and more to come, the label reads "512… QSO"
    // with the built-in text.
    const int rows = m_SQLQueryLog->rowCount();
    LNombre->setText(captions.text(QStringLiteral("LNombre"), QStringLiteral("%1 QSO"))
                         .arg(QLocale().toString(rows) + (m_SQLQueryLog->canFetchMore() ? QStringLiteral("…") : QString())));
}

void TLog::BJT65Click() { LogFilter(QStringLiteral("MODE"), QStringLiteral("JT65")); }
void TLog::BJT9Click() { LogFilter(QStringLiteral("MODE"), QStringLiteral("JT9")); }
void TLog::Button1Click() { LogFilter(QStringLiteral("MODE"), QStringLiteral("FT8")); }
void TLog::BFT4Click() { LogFilter(QStringLiteral("MODE"), QStringLiteral("FT4")); }

void TLog::SQLQueryLogAfterPost()
{
    // The changes were applied and committed by the post itself.
    if (m_statsRefresh)
        m_statsRefresh();
}

// Shared by the close button, the menu's quit entry and closeEvent. A write failure leaves as an
// exception, and each of them uses runGuarded's result to keep the window open.
void TLog::FormClose()
{
    // Saved first, so the geometry is kept even when the changes cannot be written.
    SaveWindowGeometry(this, kSection, kPrefix);
    // No further batch may be fetched once the result set is being closed.
    m_fetchTimer->stop();
    commitOpenEditor(DBGridLog);
    // A failure leaves the result set open with its changes pending: closing it would drop them.
    m_SQLQueryLog->applyUpdates();
    m_SQLQueryLog->close();
    BQuitterLog->setEnabled(false);
}

void TLog::DBNavigator1Refresh()
{
    commitOpenEditor(DBGridLog);
    // Row numbers can change when the log is read again, so the current QSO is remembered by its
    // id and its column by index.
    const qint64 id = m_SQLQueryLog->idAt(currentRow());
    const int column = DBGridLog->currentIndex().column();
    m_fetchTimer->stop();
    m_SQLQueryLog->refresh();
    startFetching();
    const int row = m_SQLQueryLog->rowOfId(id);
    // Reached only if the QSO is still found. Logical column 1 is taken when no cell was current
    // before.
    if (row >= 0)
        DBGridLog->setCurrentIndex(m_SQLQueryLog->index(row, column < 0 ? 1 : column));
}

// Serves both the navigator's button and the Delete key. It only asks: open returns at once, and
// the deletion happens later in the handler of finished.
void TLog::DBNavigator1Delete()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const qint64 id = m_SQLQueryLog->idAt(row);
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Kelvoran"),
                                Captions(kSection).text(QStringLiteral("MsgDelete")), QMessageBox::Yes | QMessageBox::No,
                                this);
    box->setObjectName(QStringLiteral("ConfirmDelete"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Any way of leaving the box other than Yes, Escape included, keeps the QSO.
    connect(box, &QMessageBox::finished, this, [this, box, id](int) {
        if (box->clickedButton() != box->button(QMessageBox::Yes))
            return;
        // Found again by its id: the rows may have moved while the question was open.
        runGuarded(this, [this, id] { m_SQLQueryLog->deleteRow(m_SQLQueryLog->rowOfId(id)); });
    });
    box->open();
}

// Gives -1 when no cell is current; callers test for a negative row before they use it.
int TLog::currentRow() const
{
    const QModelIndex i = DBGridLog->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// A row outside those loaded is ignored, so a request beyond the first or last row leaves the
// current cell alone. The column is kept to avoid a jump sideways.
void TLog::setCurrentRow(int row)
{
    if (row < 0 || row >= m_SQLQueryLog->rowCount())
        return;
    const int column = DBGridLog->currentIndex().isValid() ? DBGridLog->currentIndex().column() : 1;
    DBGridLog->setCurrentIndex(m_SQLQueryLog->index(row, column));
}

void TLog::MenuEditQSOClick()
{
    // The edit window works on the grid's own result set and selection. The two connections below
    // tie them together: the window follows the grid's current row and can ask the grid to move to
    // another.
    auto *window = new TFModifQSO(m_SQLQueryLog, DBGridLog->selectionModel(), [this] { DBNavigator1Refresh(); }, this);
    connect(this, &TLog::currentRowChanged, window, &TFModifQSO::showCurrentRow);
    connect(window, &TFModifQSO::currentRowRequested, this, &TLog::setCurrentRow);
    // Filled before it is shown, so it does not appear empty.
    window->showQso(m_SQLQueryLog->idAt(currentRow()));
    window->show();
}

void TLog::MenuRechIndicClick()
{
    auto *search = new TFRechIndic(this);
    // A search that fails leaves the window open for another try; it closes once the filter is in
    // place.
    connect(search, &TFRechIndic::searchRequested, this, [this, search](const QString &call, CallMatch match) {
        if (runGuarded(search, [&] { LogFilterCall(call, match); }))
            search->close();
    });
    search->show();
}

// Without tqsl the upload entry says how to install it, and does nothing.
void TLog::showLotwMenu()
{
    const Captions captions(QStringLiteral("LoTW"));
    // A hook that has not been set counts as tqsl not being installed.
    const bool installed = m_lotwHooks.tqslInstalled && m_lotwHooks.tqslInstalled();
    const QString key = installed ? QStringLiteral("MenuLotwEnvoyer") : QStringLiteral("MenuLotwEnvoyerAbsent");
    MenuLotwEnvoyer->setText(captions.text(key));
    MenuLotwEnvoyer->setStatusTip(captions.hint(key));
    MenuLotwEnvoyer->setEnabled(installed);
}

void TLog::MenuImportADIFClick()
{
    auto *window = new TFADIF(this);
    // The log is read again whether or not the import failed, and only then is the summary shown,
    // as a warning if it failed.
    connect(window, &TFADIF::importFinished, this, [this](const QString &summary, bool failed) {
        BLogEntierClick();
        showInformation(QStringLiteral("ImportDone"), summary, failed);
    });
    connect(window, &TFADIF::lotwSyncFinished, this, [this] { BLogEntierClick(); });
    window->show();
}

void TLog::MenuExportADIFClick() { exportADIF(false); }

void TLog::MenuExportADIFDernierClick() { exportADIF(true); }

void TLog::exportADIF(bool lastOnly)
{
    // Exported before the reload, so the grid then shows the rows as the export left them. An
    // exception from here goes to the menu's guard and leaves the current view untouched.
    const AdifExportResult result = ExportADIF(lastOnly);
    BLogEntierClick();
    const Captions captions(kSection);
    QString text = captions.text(QStringLiteral("LExportes"))
                       .arg(QString::number(result.written), QDir::toNativeSeparators(result.path));
    // An error in marking the rows does not hide the export: the count and the path stay in the
    // message, a second line gives the error, and the box becomes a warning.
    if (!result.markError.isEmpty()) {
        reportFailure(result.markError);
        text += QLatin1Char('\n') + captions.text(QStringLiteral("LNonMarques")).arg(result.markError);
    }
    showInformation(QStringLiteral("ExportDone"), text, !result.markError.isEmpty());
}

// A message that does not stop the program: the log stays usable while it is shown.
void TLog::showInformation(const QString &name, const QString &text, bool warning)
{
    auto *box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, QStringLiteral("Kelvoran"),
                                text, QMessageBox::Ok, this);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void TLog::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and need no reload. A show by the program does, since closing the window closes
    // the result set.
    if (!event->spontaneous()) {
        BLogEntierClick();
        runGuarded(this, [this] { offerMfskCorrection(); });
    }
}

// Once per log folder: the "MFSK" rows of earlier imports, counted, may become FT4.
void TLog::offerMfskCorrection()
{
    // The first test covers a question still on screen when the window is hidden and shown again,
    // the second an answer given earlier.
    if (m_mfskQuestion || readConfigBool(openConfig(), ConfigKey::MfskCorrectionOffered))
        return;
    const int rows = MfskCorrection::count(logDatabasePath());
    // Returns without noting anything in the configuration, so rows that a later import brings in
    // can still lead to the question.
    if (rows == 0)
        return;
    const Captions captions(kSection);
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Kelvoran"),
                                captions.text(QStringLiteral("MsgMfsk")).arg(QLocale().toString(rows)),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("MfskCorrection"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    m_mfskQuestion = box;
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
        runGuarded(this, [this, yes] {
            if (yes) {
                // The correction works through the database path, not through the window's result
                // set, so the rows are read again before the number changed is shown.
                const int changed = MfskCorrection::correct(logDatabasePath());
                BLogEntierClick();
                const QString done =
                    Captions(kSection).text(QStringLiteral("MsgMfskDone")).arg(QLocale().toString(changed));
                showInformation(QStringLiteral("MfskCorrected"), done, false);
            }
            // Asked once: answered, whatever the answer (a failed correction asks again).
            IniFile config = openConfig();
            writeConfigBool(config, ConfigKey::MfskCorrectionOffered, true);
        });
    });
    box->show();
}

void TLog::closeEvent(QCloseEvent *event)
{
    // Takes the same closing step as the button, so the window's own close box cannot lose an edit
    // either.
    if (runGuarded(this, [this] { FormClose(); }))
        event->accept();
    else
        event->ignore(); // the changes could not be written: the window stays with them
}
