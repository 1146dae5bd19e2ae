/*
 * Edits one row of the log window's result set through a line edit per column and three check
 * boxes for Y/N columns. What the operator types goes through edit() into m_rows, whose change
 * signals lead back to showCurrentRow(), which rereads the row. The window does not move the
 * current row itself: it emits currentRowRequested and reads the position from the selection model
 * it shares with the grid. The caller connects that signal before calling showQso(), or the
 * request is lost. Both m_rows and m_current are borrowed and must outlive the window.
 */
#include "log/TFModifQSO.h"

#include "log/LogResultSet.h"
#include "log/TypedLogValue.h"
#include "refdata/CallsignDb.h"
#include "settings/Captions.h"
#include "settings/LanguageKeys.h"
#include "settings/WindowSupport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The constructor restores the geometry with this section and prefix and closeEvent() saves it
// with the same pair; if one side changed alone, the saved position would not be found again. The
// section also selects the captions.
const QString kSection = QStringLiteral("ModifQSO");
const QString kPrefix = QStringLiteral("AFenModifQSO");
} // namespace

TFModifQSO::TFModifQSO(LogResultSet *rows, QItemSelectionModel *current, std::function<void()> refresh,
                       QWidget *parent)
    : QWidget(parent, Qt::Window), m_rows(rows), m_current(current), m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("FModifQSO"));
    setAttribute(Qt::WA_DeleteOnClose); // the next menu choice makes a new one
    setWindowTitle(QStringLiteral("Modification du QSO"));

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // Row and col place the label; its edit goes one row below. CALL has its label at (0, 0) and
    // its edit at (1, 0), so the second block starts at row 2. The label member is passed by
    // address because the loop creates the label.
    struct Field {
        const char *column;
        QLabel **label;
        const char *labelName;
        const char *text;
        int row, col;
    };
    // COUNTRY spans two grid columns, 3 and 4, which is why STATE follows at 5. Column 8 of the
    // first block is left free for the QSO's number, added after the loop.
    const Field specs[] = {
        {"CALL", &LabCall, "LabCall", "Indicatif", 0, 0},   {"QSO_DATE", &LabDate, "LabDate", "Date", 0, 1},
        {"TIME_ON", &LabHDeb, "LabHDeb", "H Deb", 0, 2},     {"TIME_OFF", &LabHFin, "LabHFin", "H Fin", 0, 3},
        {"FREQ", &LabFreq, "LabFreq", "Fréquence", 0, 4},    {"BAND", &LabBand, "LabBand", "Bande", 0, 5},
        {"MODE", &LabMode, "LabMode", "Mode", 0, 6},         {"RST_SENT", &LabRstE, "LabRstE", "RST E", 0, 7},
        {"RST_RCVD", &LabRstR, "LabRstR", "RST R", 2, 0},    {"GRIDSQUARE", &LabLoc, "LabLoc", "Locator", 2, 1},
        {"DXCC", &LabDXCC, "LabDXCC", "DXCC", 2, 2},         {"COUNTRY", &LabConutry, "LabConutry", "Entitée DXCC", 2, 3},
        {"STATE", &LabState, "LabState", "Région", 2, 5},    {"CONT", &LabCont, "LabCont", "Cont", 2, 6},
        {"ITUZ", &LabItu, "LabItu", "ITU", 2, 7},            {"CQZ", &LabWaz, "LabWaz", "WAZ", 2, 8},
    };
    for (const Field &f : specs) {
        const QString column = QLatin1String(f.column);
        *f.label = named(new QLabel(QString::fromUtf8(f.text), this), QLatin1String(f.labelName));
        auto *edit = named(new QLineEdit(this), QStringLiteral("DBEdit") + column);
        // Both showCurrentRow(), which walks this map, and NavEdit, which looks up "CALL" with
        // at(), rely on the keys being the result set's column names.
        fields[column] = edit;
        const int span = column == QLatin1String("COUNTRY") ? 2 : 1;
        grid->addWidget(*f.label, f.row, f.col, 1, span);
        grid->addWidget(edit, f.row + 1, f.col, 1, span);
        edit->setMaxLength(LogColumns::declaredLength(column)); // never more than the log shows
        if (column == QLatin1String("CALL") || column == QLatin1String("STATE"))
            keepUpperCase(edit); // connected first: the edit below sees the upper-case text
        // The textEdited signal comes from the operator's typing and not from setText(), so
        // filling the fields does not write them back. The this-> is needed because the local
        // variable edit hides the method of the same name.
        connect(edit, &QLineEdit::textEdited, this, [this, column, edit] { this->edit(column, edit->text()); });
        // The field shows the stored form once the operator leaves it ("jn18EU" -> "JN18eu").
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // After Enter the field still has the focus. Left marked as modified, it would count
            // as being typed in and showCurrentRow() would keep the typed form.
            edit->setModified(false);
            showCurrentRow();
        });
        // Slots run in the order they were connected, so showCurrentRow() has already put the
        // stored form in the field when learnState() reads it.
        if (column == QLatin1String("STATE"))
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] { learnState(edit->text()); });
    }
    DBEditId = named(new QLineEdit(this), QStringLiteral("DBEditId"));
    // The QSO's number is the log's own: shown, never typed in nor reached with the Tab key.
    DBEditId->setReadOnly(true);
    DBEditId->setFocusPolicy(Qt::NoFocus);
    DBEditId->setFrame(false);
    DBEditId->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    grid->addWidget(named(new QLabel(QStringLiteral("N°"), this), QStringLiteral("LabNum")), 0, 8);
    grid->addWidget(DBEditId, 1, 8);
    layout->addLayout(grid);

    auto *bottom = new QHBoxLayout;
    DBCQslR = named(new QCheckBox(QStringLiteral("QSL Reçue"), this), QStringLiteral("DBCQslR"));
    DBCQslE = named(new QCheckBox(QStringLiteral("QSL Envoyée"), this), QStringLiteral("DBCQslE"));
    DBCQsoExport = named(new QCheckBox(QStringLiteral("QSO exporté"), this), QStringLiteral("DBCQsoExport"));
    const std::pair<QCheckBox *, const char *> boxes[] = {
        {DBCQslR, "QSL_RCVD"}, {DBCQslE, "QSL_SENT"}, {DBCQsoExport, "export"}};
    for (const auto &[box, column] : boxes) {
        bottom->addWidget(box);
        const QString name = QLatin1String(column);
        // Connected to clicked and not to toggled: the setChecked() calls in showCurrentRow() emit
        // toggled, and would otherwise write the value just read back into the row.
        connect(box, &QCheckBox::clicked, this, [this, name](bool checked) {
            edit(name, checked ? QStringLiteral("Y") : QStringLiteral("N"));
        });
    }
    DBNavigator1 = named(new QWidget(this), QStringLiteral("DBNavigator1"));
    auto *nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    auto navButton = [&](const char *name, const QString &text, const QString &hint) {
        auto *b = named(new QToolButton(DBNavigator1), QLatin1String(name));
        b->setText(text);
        setHint(b, hint);
        nav->addWidget(b);
        return b;
    };
    NavFirst = navButton("NavFirst", QStringLiteral("|◀"), QStringLiteral("Premier QSO"));
    NavPrior = navButton("NavPrior", QStringLiteral("◀"), QStringLiteral("QSO précédent"));
    NavNext = navButton("NavNext", QStringLiteral("▶"), QStringLiteral("QSO suivant"));
    NavLast = navButton("NavLast", QStringLiteral("▶|"), QStringLiteral("Dernier QSO"));
    NavInsert = navButton("NavInsert", QStringLiteral("+"), QStringLiteral("Nouveau QSO"));
    NavEdit = navButton("NavEdit", QStringLiteral("▲"), QStringLiteral("Modifier le QSO"));
    NavPost = navButton("NavPost", QStringLiteral("✓"), QStringLiteral("Enregistrer la modification"));
    NavCancel = navButton("NavCancel", QStringLiteral("✗"), QStringLiteral("Annuler la modification"));
    NavRefresh = navButton("NavRefresh", QStringLiteral("↻"), QStringLiteral("Enregistrer et relire le log"));
    bottom->addWidget(DBNavigator1);
    bottom->addStretch(1);
    BQuitter = named(new QPushButton(QStringLiteral("Fermer"), this), QStringLiteral("BQuitter"));
    bottom->addWidget(BQuitter);
    layout->addLayout(bottom);

    Edit1 = named(new QLineEdit(this), QStringLiteral("Edit1"));
    Edit1->hide();
    // The row number put here selects that row of the grid.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The text is a QSO number, not a row index; rowOfId() finds its row, and a negative
        // result leaves the current row alone.
        const int row = m_rows->rowOfId(text.toLongLong());
        if (row >= 0 && row != currentRow())
            emit currentRowRequested(row);
        showCurrentRow();
    });

    // These follow changes of the rows themselves, such as an edit made in the grid. A mere move
    // of the current row is not among them: the log window has to call showCurrentRow() for that.
    connect(m_rows, &QAbstractItemModel::dataChanged, this, [this] { showCurrentRow(); });
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] { showCurrentRow(); });
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, [this] { showCurrentRow(); });
    connect(NavFirst, &QToolButton::clicked, this, [this] { emit currentRowRequested(0); });
    // The range is left to the receiver: from row 0 this asks for -1, and from the last row
    // NavNext asks for rowCount().
    connect(NavPrior, &QToolButton::clicked, this, [this] { emit currentRowRequested(currentRow() - 1); });
    connect(NavNext, &QToolButton::clicked, this, [this] { emit currentRowRequested(currentRow() + 1); });
    connect(NavLast, &QToolButton::clicked, this, [this] {
        // Rows are loaded in steps and rowCount() covers the loaded ones, so without this the
        // button would stop at the last row fetched so far.
        m_rows->fetchAll();
        emit currentRowRequested(m_rows->rowCount() - 1);
    });
    connect(NavInsert, &QToolButton::clicked, this, [this] {
        runGuarded(this, [this] { emit currentRowRequested(m_rows->appendNewRow()); });
        showCurrentRow();
    });
    connect(NavEdit, &QToolButton::clicked, this, [this] { fields.at(QStringLiteral("CALL"))->setFocus(); });
    // Posts the edit and stays on the row, whereas NavRefresh runs the log window's full refresh,
    // which also writes the changes and reads the log again.
    connect(NavPost, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { m_rows->post(); }); });
    connect(NavCancel, &QToolButton::clicked, this, [this] {
        m_rows->cancel();
        showCurrentRow();
    });
    connect(NavRefresh, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { m_refresh(); }); });
    connect(BQuitter, &QPushButton::clicked, this, [this] { BQuitterClick(); });

    // FormCreate
    RestoreWindowGeometry(this, kSection, kPrefix, SizeLimits::fixed(625, 190));
    const Captions captions(kSection);
    applyCaptions(this, captions, LanguageKeys::keys(kSection));
    BQuitter->setText(captions.shared(QStringLiteral("BQuitter")));
    setHint(BQuitter, captions.shared(QStringLiteral("BQuitterH")));
    showCurrentRow();
}

void TFModifQSO::showQso(qint64 id) { Edit1->setText(QString::number(id)); }

// The grid's row number is used directly as a row of m_rows. A sorting or filtering proxy between
// the two would need its index mapped here. Without a current cell the result is -1, which edit()
// and learnState() test for.
int TFModifQSO::currentRow() const
{
    const QModelIndex i = m_current->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFModifQSO::showCurrentRow()
{
    const LogResultSet *rs = m_rows;
    const int row = currentRow();
    // While this is set edit() returns at once, so nothing filled in below can be taken for
    // typing.
    m_loading = true;
    for (auto &[column, edit] : fields) {
        const QString text = rs->value(row, column);
        // The field being typed in keeps the operator's text while it stands for the stored value.
        const bool typing = edit->hasFocus() && edit->isModified() && StoredLogValue(column, edit->text()) == text;
        // Typing "jn18EU" stores "JN18eu"; the typed text still stands for that value, so it stays
        // while the operator goes on. After a cancel the stored value differs and replaces it.
        // Equal text is not set again because setText() would move the cursor to the end.
        if (edit->text() != text && !typing)
            edit->setText(text);
    }
    // Read by position: the QSO's number is column 0 of the result set.
    DBEditId->setText(rs->value(row, 0));
    DBCQslR->setChecked(rs->value(row, QStringLiteral("QSL_RCVD")) == QLatin1String("Y"));
    DBCQslE->setChecked(rs->value(row, QStringLiteral("QSL_SENT")) == QLatin1String("Y"));
    DBCQsoExport->setChecked(rs->value(row, QStringLiteral("export")) == QLatin1String("Y"));
    m_loading = false;
}

// Runs at each keystroke, so the row in m_rows follows the field before anything is posted. The
// change it causes may call showCurrentRow() while the operator is still typing, the case its
// typing test is for.
void TFModifQSO::edit(const QString &column, const QString &value)
{
    if (m_loading)
        return;
    const int row = currentRow();
    if (row < 0)
        return;
    runGuarded(this, [&] { m_rows->setTypedValue(row, column, value); });
}

void TFModifQSO::learnState(const QString &text)
{
    // A US state the operator typed for a US station is kept for that call (STATE cell, zones).
    const int row = currentRow();
    if (row < 0 || !CallsignFacts::isUsEntity(m_rows->value(row, QStringLiteral("DXCC"))))
        return;
    // An empty code or a call of blanks teaches nothing, so a half-typed state leaves what is
    // known of the call as it was.
    const QString code = CallsignFacts::usStateCode(text);
    const QString call = m_rows->value(row, QStringLiteral("CALL"));
    if (!code.isEmpty() && !call.trimmed().isEmpty())
        runGuarded(this, [&] { CallsignFacts::learnState(call, code, CallsignFacts::Source::Log); });
}

void TFModifQSO::BQuitterClick()
{
    // The refresh posts the edit and writes it; when that fails the window stays open with it.
    if (runGuarded(this, [this] { m_refresh(); }))
        close();
}

// The title bar's button comes here without passing through BQuitterClick(), so nothing is
// refreshed and an unposted edit stays in m_rows. A failure to save the geometry is caught by
// runGuarded() and does not keep the window open.
void TFModifQSO::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, kPrefix); });
    event->accept();
}
