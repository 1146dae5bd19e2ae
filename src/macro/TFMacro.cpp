/*
 * Shows a pad of buttons that send short texts through the callbacks in Actions, and a second
 * panel where the fourteen texts are edited. The constructor builds the widgets and connections,
 * then FormCreate() loads the texts and applies captions, hints and geometry. A click on a text
 * button takes its text from m_texts or the session and goes through send(), which refuses what
 * FT8 cannot carry before the callback runs. BFreeTextClick() hides the pad to bring up the
 * editors; BValiderClick() copies them into m_texts, saves and brings the pad back.
 */
#include "macro/TFMacro.h"

#include "log/QsoSession.h"
#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QValidator>

namespace {

constexpr int PanelWidth = 318;
constexpr int PanelHeight = 232;
constexpr int MaxTyped = 13;

QString background(const char *colorText)
{
    return QStringLiteral("background-color: %1;").arg(TextToColor(QString::fromLatin1(colorText)).name());
}

// Typed letters become capitals and typing stops at 13 characters; a text the program puts in
// (a held text, perhaps longer or in lower case from a hand-edited file) stays as it is.
class MacroEditValidator : public QValidator {
public:
    // The editor is the parent, so it deletes the validator, and FormCreate() can find the
    // validator among the editor's children.
    explicit MacroEditValidator(QLineEdit *edit) : QValidator(edit), m_edit(edit)
    {
        // The text before the edit being checked (textChanged comes after the check).
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_previous = text; });
    }
    // Puts a held text into the editor unchanged.
    void load(const QString &text)
    {
        // setText() also runs validate(), which would otherwise turn the letters of a held text
        // into capitals.
        m_loading = true;
        m_edit->setText(text);
        m_loading = false;
    }
    State validate(QString &input, int &) const override
    {
        if (m_loading)
            return Acceptable;
        // A text already over the limit may still be shortened; growing it is what is refused.
        // With 15 characters loaded, deleting one gives 14 and passes, while typing one gives 16
        // and does not.
        if (input.size() > MaxTyped && input.size() > m_previous.size())
            return Invalid;
        // Only what was typed differs from the text before: the part between the common head
        // and tail.
        qsizetype head = 0;
        while (head < input.size() && head < m_previous.size() && input[head] == m_previous[head])
            ++head;
        // The tail stops where the head ended, so no character counts twice. From "CQ DX" to "CQ
        // tDX" the head is 3 and the tail 2, leaving "t" to become "T"; from "AA" to "AAA" the
        // head is 2 and the tail 0, leaving one typed letter.
        qsizetype tail = 0;
        while (tail < input.size() - head && tail < m_previous.size() - head
               && input[input.size() - 1 - tail] == m_previous[m_previous.size() - 1 - tail])
            ++tail;
        const qsizetype typed = input.size() - head - tail;
        input.replace(head, typed, input.mid(head, typed).toUpper());
        return Acceptable;
    }

private:
    QLineEdit *m_edit;
    QString m_previous;
    bool m_loading = false;
};

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const char *color)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setStyleSheet(QStringLiteral("QPushButton { %1 border: 1px solid gray; padding: 2px; }").arg(background(color)));
    b->setMinimumHeight(26);
    // Every button keeps its cell whatever its caption.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return b;
}

} // namespace

// The session is kept by reference and must outlive the window. FormCreate() is called last
// because it fills editors and buttons that must exist by then.
TFMacro::TFMacro(const QsoSession &session, Actions actions, QWidget *parent)
    : QWidget(parent), m_session(session), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("FMacro"));
    setWindowTitle(QStringLiteral("Macro"));
    resize(PanelWidth, PanelHeight + 1);

    const char *contextColor = "$001483FA";
    const char *macroColor = "$0089743C";

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setStyleSheet(QStringLiteral("QFrame#Panel2 { background-color: white; }"));
    auto *pad = new QGridLayout(Panel2);
    BRRR73 = makeButton(Panel2, "BRRR73", QStringLiteral("<C> RRR 73"), contextColor);
    BTUname73 = makeButton(Panel2, "BTUname73", QStringLiteral("TU <N> 73"), contextColor);
    BFreeText = makeButton(Panel2, "BFreeText", QStringLiteral("Modifier les macros"), contextColor);
    pad->addWidget(BRRR73, 0, 0);
    pad->addWidget(BTUname73, 0, 1);
    pad->addWidget(BFreeText, 0, 2);
    BRIG1 = makeButton(Panel2, "BRIG1", QStringLiteral("RIG 1"), macroColor);
    BRIG2 = makeButton(Panel2, "BRIG2", QStringLiteral("RIG 2"), macroColor);
    pad->addWidget(BRIG1, 1, 0);
    pad->addWidget(BRIG2, 1, 1);
    // Sends WSJT-X a Halt Tx: its transmission stops at once.
    BHaltTx = makeButton(Panel2, "BHaltTx", QStringLiteral("Halt Tx"), "$000000FF");
    pad->addWidget(BHaltTx, 1, 2);
    // Three to a row from row 2 on: BFree1 sits at row 2, column 0, and BFree12 (i = 11) at row 5,
    // column 2.
    for (int i = 0; i < 12; ++i) {
        BFree[i] = makeButton(Panel2, "", QString(), macroColor);
        BFree[i]->setObjectName(QStringLiteral("BFree%1").arg(i + 1));
        pad->addWidget(BFree[i], 2 + i / 3, i % 3);
    }
    // The buttons' width hints are ignored, so equal stretch makes three columns of equal width.
    for (int c = 0; c < 3; ++c)
        pad->setColumnStretch(c, 1);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setStyleSheet(QStringLiteral("QFrame#Panel3 { background-color: white; }"));
    auto *editors = new QGridLayout(Panel3);
    const auto preview = [&](const char *name, const char *text) {
        auto *e = new QLineEdit(QLatin1String(text), Panel3);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignCenter);
        e->setStyleSheet(background("$001987FC"));
        return e;
    };
    Edit2 = preview("Edit2", "<CALL> RRR 73");
    Edit3 = preview("Edit3", "TU <NAME> 73");
    editors->addWidget(Edit2, 0, 0, 1, 2);
    editors->addWidget(Edit3, 0, 2, 1, 1);
    // Editor i holds the text of macroButton(i), but their cells differ: editor 2 is at row 1,
    // column 2, while its button BFree1 is at row 2, column 0. Editor 13 ends at row 5, which
    // leaves row 6 to BValider.
    for (int i = 0; i < macro::MacroCount; ++i) {
        auto *e = new QLineEdit(Panel3);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 4));
        e->setValidator(new MacroEditValidator(e));
        e->setStyleSheet(background("$00DACBA0"));
        Editors[i] = e;
        editors->addWidget(e, 1 + i / 3, i % 3);
    }
    BValider = makeButton(Panel3, "BValider", QStringLiteral("Valider"), contextColor);
    editors->addWidget(BValider, 6, 1);

    connect(BRRR73, &QPushButton::clicked, this, [this] { BRRR73Click(); });
    connect(BTUname73, &QPushButton::clicked, this, [this] { BTUname73Click(); });
    connect(BFreeText, &QPushButton::clicked, this, [this] { BFreeTextClick(); });
    connect(BValider, &QPushButton::clicked, this, [this] { BValiderClick(); });
    connect(BHaltTx, &QPushButton::clicked, this, [this] {
        runGuarded(this, [this] {
            // Calling an empty std::function throws, so without this test a window given no such
            // action would report an error at the click.
            if (m_actions.haltTx)
                m_actions.haltTx();
        });
    });
    for (int i = 0; i < macro::MacroCount; ++i)
        connect(macroButton(i), &QPushButton::clicked, this, [this, i] { MacroButtonClick(i); });
    connect(&m_session, &QsoSession::dxCallChanged, this, &TFMacro::showDxCall);
    connect(&m_session, &QsoSession::contactNameChanged, this, &TFMacro::showContactName);

    FormCreate();
}

// Gives the button of a text in the order of macroKeys(): 0 and 1 are BRIG1 and BRIG2, 2 is
// BFree[0] and 13 is BFree[11]. The index must lie in 0..13.
QPushButton *TFMacro::macroButton(int index) const
{
    return index == 0 ? BRIG1 : index == 1 ? BRIG2 : BFree[index - 2];
}

void TFMacro::FormCreate()
{
    m_texts = macro::loadMacros();
    // MacroEditValidator has no Q_OBJECT, so it is looked up as a QValidator and cast. The cast
    // holds as long as the constructor gives each editor this validator and no other.
    for (int i = 0; i < macro::MacroCount; ++i)
        static_cast<MacroEditValidator *>(Editors[i]->findChild<QValidator *>())->load(m_texts[i]);
    BoutonCaption();
    RestoreWindowGeometry(this, QStringLiteral("macro"), QStringLiteral("AFenMacro"),
                          SizeLimits::atMost(PanelWidth, PanelHeight + 1));
    const Captions captions(QStringLiteral("macro"));
    BValider->setText(captions.text(QStringLiteral("BValider"), QStringLiteral("Valider")));
    BFreeText->setText(captions.text(QStringLiteral("BFreeText"), QStringLiteral("Modifier")));
    BHaltTx->setText(captions.text(QStringLiteral("BHaltTx"), QStringLiteral("Halt Tx")));
    setHint(BHaltTx, captions.text(QStringLiteral("BHaltTxH"), QString()));
    setHint(BRRR73, captions.hint(QStringLiteral("BRRR73")));
    setHint(BTUname73, captions.hint(QStringLiteral("BTUname73")));
    setHint(BFreeText, captions.hint(QStringLiteral("BFreeText")));
    setHint(BValider, captions.hint(QStringLiteral("BValider")));
    for (int i = 0; i < macro::MacroCount; ++i)
        setHint(macroButton(i), captions.hint(QStringLiteral("BMacro")));
    setWindowTitle(captions.text(QStringLiteral("FenCap"), QStringLiteral("Macro")));
    arrangePanels();
}

// Both panels hang from the top edge, one below the other: only the first visible one lies
// inside the window. They take the window's width, so that a narrower window (the stored
// geometry's default is 300 wide) still shows every button.
void TFMacro::arrangePanels()
{
    int top = 0;
    for (QFrame *panel : {Panel2, Panel3}) {
        panel->setGeometry(0, top, width(), PanelHeight);
        // isHidden() tells whether the panel itself was hidden, so the pad counts even before the
        // window is first shown, when isVisible() would be false. With the pad in place the
        // editors start at y = 232; with it hidden, at 0.
        if (!panel->isHidden())
            top += PanelHeight;
    }
}

// Changes the caption alone: BRRR73Click() asks the session for the call again.
void TFMacro::showDxCall(const QString &call) { BRRR73->setText(call + QStringLiteral(" RRR 73")); }

// An empty caption brings the placeholder back. The text sent is built from contactName(), not
// from what the button shows.
void TFMacro::showContactName()
{
    const QString caption = m_session.contactNameCaption();
    BTUname73->setText(caption.isEmpty() ? QStringLiteral("TU <N> 73") : caption);
}

void TFMacro::BoutonCaption()
{
    for (int i = 0; i < macro::MacroCount; ++i)
        macroButton(i)->setText(m_texts[i]);
}

void TFMacro::send(const QString &text)
{
    const QString problem = macro::unsendableReason(text);
    if (!problem.isEmpty()) {
        QString message = Captions(QStringLiteral("macro")).text(problem);
        // %2 is filled in before arg() inserts the refused text. In the other order a text such as
        // "A%2" would have its own %2 replaced by 13.
        message.replace(QLatin1String("%2"), QString::number(macro::MaxFreeText));
        refuse(message.arg(text));
        return;
    }
    runGuarded(this, [&] {
        if (m_actions.sendFreeText)
            m_actions.sendFreeText(text);
    });
}

// Does not wait for an answer: show() returns at once. The box deletes itself when closed, or goes
// with this window, its parent.
void TFMacro::refuse(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("MacroRefused"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void TFMacro::BRRR73Click()
{
    const QString call = m_session.dxCall().trimmed();
    if (call.isEmpty()) {
        refuse(Captions(QStringLiteral("macro")).text(QStringLiteral("MsgNoCall")));
        return;
    }
    // The ending takes 7 of the 13 characters, so a call of 6 still fits; one of 7 makes 14 and
    // send() refuses it as too long.
    send(call + QStringLiteral(" RRR 73"));
}

void TFMacro::BTUname73Click()
{
    const QString name = m_session.contactName();
    if (name.trimmed().isEmpty()) {
        refuse(Captions(QStringLiteral("macro")).text(QStringLiteral("MsgNoName")));
        return;
    }
    // The name goes on untrimmed, because tuNameText() compares the whole caption with "Callsign
    // not found" before it trims.
    send(macro::tuNameText(name));
}

void TFMacro::MacroButtonClick(int index) { send(m_texts[index]); }

// The editors are not reloaded from m_texts here, so they show what was last left in them.
void TFMacro::BFreeTextClick()
{
    Panel2->hide();
    arrangePanels();
}

void TFMacro::BValiderClick()
{
    // m_texts and the captions change before the write, so after a failed save the new texts are
    // still the ones in use for this run. None is checked here; send() does that at each click.
    for (int i = 0; i < macro::MacroCount; ++i)
        m_texts[i] = Editors[i]->text();
    BoutonCaption();
    // A failed write leaves the editors in view, with the error shown.
    if (!runGuarded(this, [&] { macro::saveMacros(m_texts); }))
        return;
    Panel2->show();
    arrangePanels();
}

void TFMacro::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panels belong to no layout, so the new width has to be handed to them here.
    arrangePanels();
}

void TFMacro::closeEvent(QCloseEvent *event)
{
    // Guarded so that a failure to store the geometry does not keep the window from closing.
    runGuarded(this, [this] { SaveWindowGeometry(this, QStringLiteral("macro"), QStringLiteral("AFenMacro")); });
    event->accept(); // hides: the window lives for the whole run
}
