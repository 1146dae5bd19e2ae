/*
 * Shows the session's QSO in progress and passes the operator's corrections back to it. The values
 * live in the session: m_state refers to its entry, so the session must outlive this window. A
 * change there arrives as entryChanged and render() copies it into the fields, while text typed by
 * hand goes to m_state once the field is left. The buttons call the session, which answers by
 * signals: a line for the status label, an error to show, or a question about a QSO already logged
 * that day.
 */
#include "log/TFqso.h"

#include "log/QsoEntryState.h"
#include "log/QsoSession.h"
#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/ColorTexts.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 260;
constexpr int WindowHeight = 206;
const QString kSection = QStringLiteral("QSO");
// Set on a field while the operator types in it, until the field is left.
constexpr const char *kTyped = "typedByHand";

// Filling the background makes the field paint its Window colour as well, which is why FormShow()
// sets that role along with Base.
QLineEdit *makeField(QWidget *parent, const char *name)
{
    auto *field = named(new QLineEdit(parent), QLatin1String(name));
    field->setAlignment(Qt::AlignCenter);
    field->setAutoFillBackground(true);
    return field;
}

// The text is read as Latin-1, which is enough for these plain defaults; FormCreate() puts the
// captions of the chosen language over them.
QToolButton *makeButton(QWidget *parent, const char *name, const char *text)
{
    auto *b = named(new QToolButton(parent), QLatin1String(name));
    b->setText(QLatin1String(text));
    return b;
}

} // namespace

// The signals are connected before the first render(), and FormCreate() needs the tool bar and its
// buttons to exist because it measures them.
TFqso::TFqso(QsoSession &session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_state(session.entry())
{
    setObjectName(QStringLiteral("Fqso"));
    setWindowTitle(QStringLiteral("QSO"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    BRAZ = makeButton(bar, "BRAZ", "RAZ");
    BHeureMan = makeButton(bar, "BHeureMan", "H man");
    BLogEnter = makeButton(bar, "BLogEnter", "Log QSO");
    BQuitter = makeButton(bar, "BQuitter", "Fermer");
    for (QToolButton *b : {BRAZ, BHeureMan, BLogEnter, BQuitter})
        bar->addWidget(b);
    // Stays off until render() finds that the state allows logging.
    BLogEnter->setEnabled(false);
    outer->addWidget(bar);

    GroupBox1 = new QGroupBox(QStringLiteral("QSO"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(GroupBox1, 1);
    auto *grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    LIndicatif = makeCaptionLabel(GroupBox1, "LIndicatif", "Indicatif");
    EContactIndicatif = makeField(GroupBox1, "EContactIndicatif");
    QFont bold = EContactIndicatif->font();
    bold.setBold(true);
    EContactIndicatif->setFont(bold);
    keepUpperCase(EContactIndicatif);
    LDate = makeCaptionLabel(GroupBox1, "LDate", "Date");
    LTimeOn = makeCaptionLabel(GroupBox1, "LTimeOn", "Heure on");
    LTimeOff = makeCaptionLabel(GroupBox1, "LTimeOff", "Heure off");
    LBande = makeCaptionLabel(GroupBox1, "LBande", "Bande");
    LRstS = makeCaptionLabel(GroupBox1, "LRstS", "RSTS");
    LRstR = makeCaptionLabel(GroupBox1, "LRstR", "RSTR");
    LLocator = makeCaptionLabel(GroupBox1, "LLocator", "Locator");
    PContactDateQso = makeField(GroupBox1, "PContactDateQso");
    PContactTimeOn = makeField(GroupBox1, "PContactTimeOn");
    PContactTimeOff = makeField(GroupBox1, "PContactTimeOff");
    PContactBande = makeField(GroupBox1, "PContactBande");
    PContactRstS = makeField(GroupBox1, "PContactRstS");
    PContactRstR = makeField(GroupBox1, "PContactRstR");
    PContactLocator = makeField(GroupBox1, "PContactLocator");
    keepUpperCase(PContactLocator);
    grid->addWidget(LIndicatif, 0, 0);
    grid->addWidget(EContactIndicatif, 0, 1, 1, 3);
    grid->addWidget(LDate, 1, 0);
    grid->addWidget(LTimeOn, 1, 1);
    grid->addWidget(LTimeOff, 1, 2);
    grid->addWidget(LBande, 1, 3);
    grid->addWidget(PContactDateQso, 2, 0);
    grid->addWidget(PContactTimeOn, 2, 1);
    grid->addWidget(PContactTimeOff, 2, 2);
    grid->addWidget(PContactBande, 2, 3);
    grid->addWidget(LRstS, 3, 0);
    grid->addWidget(LRstR, 3, 1);
    grid->addWidget(LLocator, 3, 2, 1, 2);
    grid->addWidget(PContactRstS, 4, 0);
    grid->addWidget(PContactRstR, 4, 1);
    grid->addWidget(PContactLocator, 4, 2, 1, 2);
    // The date column gets 3 of 9 parts of the spare width and the three others 2 each.
    grid->setColumnStretch(0, 3);
    for (int c = 1; c < 4; ++c)
        grid->setColumnStretch(c, 2);

    PPending = named(new QWidget(this), QStringLiteral("PPending"));
    auto *pendingRow = new QHBoxLayout(PPending);
    pendingRow->setContentsMargins(2, 0, 2, 0);
    LPending = named(new QLabel(PPending), QStringLiteral("LPending"));
    BLogPending = makeButton(PPending, "BLogPending", "Log");
    BDropPending = makeButton(PPending, "BDropPending", "Oublier");
    pendingRow->addWidget(LPending, 1);
    pendingRow->addWidget(BLogPending);
    pendingRow->addWidget(BDropPending);
    outer->addWidget(PPending);
    LStatus = named(new QLabel(this), QStringLiteral("LStatus"));
    LStatus->setContentsMargins(4, 0, 4, 0);
    outer->addWidget(LStatus);

    // In no layout and hidden; render() keeps the export form of the date in it, next to the form
    // shown in PContactDateQso.
    EContactDateQsoExport = new QLineEdit(this);
    EContactDateQsoExport->setObjectName(QStringLiteral("EContactDateQsoExport"));
    EContactDateQsoExport->setVisible(false);

    // A value typed by hand is taken when the field is left or Enter is pressed.
    const std::pair<QLineEdit *, QsoEntryState::Field> editable[] = {
        {EContactIndicatif, QsoEntryState::Field::Call},    {PContactDateQso, QsoEntryState::Field::Date},
        {PContactTimeOn, QsoEntryState::Field::TimeOn},     {PContactTimeOff, QsoEntryState::Field::TimeOff},
        {PContactBande, QsoEntryState::Field::Band},        {PContactRstS, QsoEntryState::Field::RstSent},
        {PContactRstR, QsoEntryState::Field::RstReceived}, {PContactLocator, QsoEntryState::Field::Locator},
    };
    for (const auto &[field, which] : editable) {
        // Only typing sets the mark, since setText() in render() does not emit textEdited.
        connect(field, &QLineEdit::textEdited, field, [field] { field->setProperty(kTyped, true); });
        connect(field, &QLineEdit::editingFinished, this, [this, field, which] {
            // The signal also comes when a field is left untouched. Without this test, tabbing
            // through the window would pass every value on as a correction by hand.
            if (field->property(kTyped).toBool()) {
                // Cleared before edit(), which can lead to render(). After Enter the field still
                // has the focus, and with the mark set render() would keep the typed text in place
                // of the value the state made of it.
                field->setProperty(kTyped, false);
                m_state.edit(which, field->text());
            }
        });
    }

    connect(&m_session, &QsoSession::entryChanged, this, [this] { render(); });
    // Written QSOs and entry problems share this label, so the later message replaces the earlier
    // one.
    connect(&m_session, &QsoSession::qsoWritten, this,
            [this](const QsoEntry &, const QString &line) { LStatus->setText(line); });
    connect(&m_session, &QsoSession::entryProblem, LStatus, &QLabel::setText);
    connect(&m_session, &QsoSession::peerQsoNotWritten, this,
            [this](const QString &message) { showError(this, message); });
    connect(&m_session, &QsoSession::sameDayQuestion, this, &TFqso::askSameDay);
    connect(BRAZ, &QToolButton::clicked, this, [this] { BRAZClick(); });
    connect(BHeureMan, &QToolButton::clicked, this, [this] { BHeureManClick(); });
    // Writing can throw, and an exception must not leave a slot into Qt's event loop; runGuarded()
    // stops it here. The same holds for the pending QSO below.
    connect(BLogEnter, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { BLogEnterClick(); }); });
    connect(BLogPending, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { BLogPendingClick(); }); });
    connect(BDropPending, &QToolButton::clicked, this, [this] { BDropPendingClick(); });
    connect(BQuitter, &QToolButton::clicked, this, [this] { close(); });

    FormCreate();
    render();
}

TFqso::~TFqso() = default;

// The order matters: the geometry fixes the default size first, then the captions give the buttons
// their final texts, and only then can the width they need be measured.
void TFqso::FormCreate()
{
    RestoreWindowGeometry(this, kSection, QStringLiteral("AFenQso"), SizeLimits::fixed(WindowWidth, WindowHeight));
    const Captions captions(kSection);
    applyCaptions(this, captions,
                  {QStringLiteral("FenCap"), QStringLiteral("BLogEnter"), QStringLiteral("BLogEnterH"),
                   QStringLiteral("BHeureMan"), QStringLiteral("BHeureManH"), QStringLiteral("BRAZ"),
                   QStringLiteral("BRAZH"), QStringLiteral("PContactDateQsoH"), QStringLiteral("PContactTimeOnH"),
                   QStringLiteral("PContactTimeOffH"), QStringLiteral("PContactBandeH"),
                   QStringLiteral("PContactRstSH"), QStringLiteral("PContactRstRH"),
                   QStringLiteral("PContactLocatorH"), QStringLiteral("LDate"), QStringLiteral("LTimeOn"),
                   QStringLiteral("LTimeOff"), QStringLiteral("LBande"), QStringLiteral("LRstS"),
                   QStringLiteral("LRstR"), QStringLiteral("LLocator"), QStringLiteral("LIndicatif"),
                   QStringLiteral("EContactIndicatifH"), QStringLiteral("BLogPending"),
                   QStringLiteral("BLogPendingH"), QStringLiteral("BDropPending"), QStringLiteral("BDropPendingH")});
    BQuitter->setText(captions.shared(QStringLiteral("BQuitter")));
    setHint(BQuitter, captions.shared(QStringLiteral("BQuitterH")));
    // The window is as wide as its tool bar's buttons in the language shown (260 at least), so
    // that none falls into the overflow arrow.
    if (auto *bar = findChild<QToolBar *>(QStringLiteral("ToolBar1"))) {
        // With margins of 4 and a spacing of 2 the base is 8 + 4 + 16 = 28. Four buttons 60 wide
        // add 4 * 62 = 248, and the window is widened to 276. At 50 wide the sum is 236 and the
        // width of 260 stays.
        int needed = 2 * bar->layout()->contentsMargins().left() + 2 * bar->layout()->spacing() + 16;
        for (QToolButton *b : {BRAZ, BHeureMan, BLogEnter, BQuitter})
            needed += b->sizeHint().width() + bar->layout()->spacing();
        if (needed > WindowWidth)
            setFixedWidth(needed);
    }
}

// The call field is left out on purpose of the coloured ones: FormShow() walks this list, so
// EContactIndicatif keeps the toolkit's colours.
QList<QLineEdit *> TFqso::valuePanels() const
{
    return {PContactDateQso, PContactTimeOn, PContactTimeOff, PContactBande,
            PContactRstS,    PContactRstR,   PContactLocator};
}

void TFqso::FormShow()
{
    // Read at every show, so the preferences' colours apply without restarting. An empty or
    // unknown colour text leaves the toolkit's colour.
    const IniFile config = openConfig();
    const auto background = tryTextToColor(ColorTexts::fileText(config, ColorKey::ECoulQSO));
    const auto text = tryTextToColor(ColorTexts::fileText(config, ColorKey::ECoulQSOText));
    for (QLineEdit *panel : valuePanels()) {
        // Starts from the parent's palette and not from the panel's own, which may still hold the
        // colours set last time. A colour since removed from the configuration thus goes back to
        // the toolkit's.
        QPalette palette = panel->parentWidget()->palette();
        if (background) {
            palette.setColor(QPalette::Window, *background);
            palette.setColor(QPalette::Base, *background);
        }
        if (text) {
            palette.setColor(QPalette::WindowText, *text);
            palette.setColor(QPalette::Text, *text);
        }
        panel->setPalette(palette);
    }
}

void TFqso::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}

// This class does not ask to be deleted on close, so closing hides the window and its session
// connections go on updating the fields. A failure to save the geometry does not stop it from
// closing.
void TFqso::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, QStringLiteral("AFenQso")); });
    event->accept();
}

// Copies the whole state each time and does not track what changed, so it may be called at any
// moment, even while the operator is typing.
void TFqso::render()
{
    const QsoEntry &v = m_state.values();
    // A field the operator is typing in keeps the text typed until it is left.
    const auto show = [](QLineEdit *field, const QString &text) {
        // Both conditions count: a focused field that was not typed in still follows the session.
        // If a new call arrives while the operator is halfway through typing one, the typed text
        // stays and is taken when the field is left. Equal text is skipped because setText() would
        // move the cursor.
        if (!(field->hasFocus() && field->property(kTyped).toBool()) && field->text() != text)
            field->setText(text);
    };
    show(EContactIndicatif, v.call);
    show(PContactDateQso, m_state.dateShown());
    EContactDateQsoExport->setText(v.dateExport);
    show(PContactTimeOn, v.timeOn);
    show(PContactTimeOff, v.timeOff);
    show(PContactBande, v.band);
    show(PContactRstS, v.rstSent);
    show(PContactRstR, v.rstReceived);
    show(PContactLocator, v.locator);
    BLogEnter->setEnabled(m_state.logEnabled());

    const QList<QsoEntry> &pending = m_state.pending();
    PPending->setVisible(!pending.isEmpty());
    if (!pending.isEmpty()) {
        const QsoEntry &first = pending.first();
        // Only the first QSO set aside is named and the rest are counted: with three waiting the
        // text ends in "(+2)". The three values go into one arg() call, so a percent sign in one
        // of them is not taken for a placeholder.
        QString text = QStringLiteral("%1 %2 %3").arg(first.call, first.band, first.timeOn);
        if (pending.size() > 1)
            text += QStringLiteral(" (+%1)").arg(pending.size() - 1);
        LPending->setText(text);
    }
}

void TFqso::BHeureManClick() { m_state.setTimeOffNow(); }

void TFqso::askSameDay(const QsoEntry &entry)
{
    // A second click meanwhile asks nothing more.
    if (m_question && m_question->isVisible())
        return;
    // The pointer is a QPointer, so it turns null when the box deletes itself on closing, and
    // duplicateQuestion() never returns a dead box.
    m_question = new QMessageBox(QMessageBox::Question, QStringLiteral("Kelvoran"),
                                 Captions(kSection).text(QStringLiteral("MsgDejaLog"))
                                     .arg(entry.call, entry.band, entry.mode),
                                 QMessageBox::Yes | QMessageBox::No, this);
    m_question->setObjectName(QStringLiteral("DuplicateQuestion"));
    m_question->setAttribute(Qt::WA_DeleteOnClose);
    // Enter pressed out of habit must not log the same contact twice. Escape counts as No as well.
    m_question->setDefaultButton(QMessageBox::No);
    // The entry is captured by value: the question does not block, and the session may have moved
    // on to another QSO by the time it is answered. The answer then still concerns the QSO that
    // was asked about.
    connect(m_question, &QMessageBox::finished, this, [this, entry](int answer) {
        runGuarded(this, [this, &entry, answer] { m_session.answerSameDay(entry, answer == QMessageBox::Yes); });
    });
    // Unlike exec(), open() returns at once and starts no event loop of its own, so the session
    // keeps receiving messages while the question waits.
    m_question->open();
}

// Nothing is caught here; the button's connection does that, and any other caller has to handle
// the exception itself.
void TFqso::BLogEnterClick() { m_session.logQso(); }

void TFqso::BLogPendingClick() { m_session.logPending(); }

void TFqso::BDropPendingClick() { m_session.dropPending(); }

void TFqso::ResetQsoEntry() { m_state.clear(); }

// A reference to the session's live state, not a copy: what it shows changes with the session.
const QsoEntryState &TFqso::entryState() const { return m_state; }
