/*
 * Builds a small tool window of value panels and refills it from the session whenever
 * contactChanged arrives. The constructor makes the widgets, wires the signals, then calls
 * FormCreate() for geometry, colours and captions. From there showContact() does the work: colours
 * first, then texts, then logLockFollows() when m_locked is set. The lock button flips that flag,
 * and showLock() paints it on Shape1.
 */
#include "log/TContact.h"

#include "log/QsoSession.h"
#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/ColorTexts.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 260;
constexpr int WindowHeight = 148;

QLabel *makePanel(QWidget *parent, const char *name, bool bold = false)
{
    QLabel *p = makeValuePanel(parent, name);
    QFont f = p->font();
    f.setBold(bold);
    p->setFont(f);
    return p;
}

} // namespace

TContact::TContact(QsoSession &session, QWidget *parent) : QWidget(parent, Qt::Tool), m_session(session)
{
    setObjectName(QStringLiteral("FContact"));
    setWindowTitle(QStringLiteral("Contact"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    BLogVerou = new QToolButton(bar);
    BLogVerou->setObjectName(QStringLiteral("BLogVerou"));
    BLogVerou->setText(QStringLiteral("Log Verrou"));
    Shape1 = new QFrame(bar);
    // showLock() styles this frame with the selector QFrame#Shape1, so renaming it here alone
    // would leave the lock without its colour.
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFixedSize(16, 12);
    BQuitter = new QToolButton(bar);
    BQuitter->setObjectName(QStringLiteral("BQuitter"));
    BQuitter->setText(QStringLiteral("Fermer"));
    bar->addWidget(BLogVerou);
    bar->addWidget(Shape1);
    bar->addWidget(BQuitter);
    outer->addWidget(bar);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    outer->addWidget(Panel1, 1);
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    PContactIndicatif = makePanel(Panel1, "PContactIndicatif", true);
    PContactMode = makePanel(Panel1, "PContactMode");
    PContactFrequence = makePanel(Panel1, "PContactFrequence");
    LMHz = makeCaptionLabel(Panel1, "LMHz", "MHz");
    PContactDxcc = makePanel(Panel1, "PContactDxcc");
    PContactCountry = makePanel(Panel1, "PContactCountry");
    PContactContinent = makePanel(Panel1, "PContactContinent");
    LITU = makeCaptionLabel(Panel1, "LITU", "ITU");
    PContactITU = makePanel(Panel1, "PContactITU");
    LWAZ = makeCaptionLabel(Panel1, "LWAZ", "WAZ");
    PContactWAZ = makePanel(Panel1, "PContactWAZ");
    PContactCodeReg = makePanel(Panel1, "PContactCodeReg");
    PContactRegion = makePanel(Panel1, "PContactRegion");
    PContactLotw = makePanel(Panel1, "PContactLotw");
    PContactEQSL = makePanel(Panel1, "PContactEQSL");
    // Five columns. The call spans 0 and 1 in row 0, and the country spans 1 to 3 in row 1; in row
    // 4 PContactLotw takes 0 and 1 and PContactEQSL 3 and 4, which leaves column 2 as a gap.
    grid->addWidget(PContactIndicatif, 0, 0, 1, 2);
    grid->addWidget(PContactMode, 0, 2);
    grid->addWidget(PContactFrequence, 0, 3);
    grid->addWidget(LMHz, 0, 4);
    grid->addWidget(PContactDxcc, 1, 0);
    grid->addWidget(PContactCountry, 1, 1, 1, 3);
    grid->addWidget(PContactContinent, 1, 4);
    grid->addWidget(LITU, 2, 0);
    grid->addWidget(PContactITU, 2, 1);
    grid->addWidget(LWAZ, 2, 2);
    grid->addWidget(PContactWAZ, 2, 3);
    grid->addWidget(PContactCodeReg, 3, 0);
    grid->addWidget(PContactRegion, 3, 1, 1, 4);
    grid->addWidget(PContactLotw, 4, 0, 1, 2);
    grid->addWidget(PContactEQSL, 4, 3, 1, 2);

    connect(BLogVerou, &QToolButton::clicked, this, [this] { BLogVerouClick(); });
    connect(BQuitter, &QToolButton::clicked, this, [this] { close(); });
    connect(&m_session, &QsoSession::contactChanged, this, &TContact::showContact);

    // Has to come last: applyColors() and showLock() go through widget pointers that have no value
    // until the code above has run.
    FormCreate();
}

TContact::~TContact() = default;

// The colour texts must be loaded before applyColors() reads them from ColorTexts. m_locked is
// still false here, so showLock() starts with LockOffColor.
void TContact::FormCreate()
{
    RestoreWindowGeometry(this, QStringLiteral("Contact"), QStringLiteral("AFenContact"),
                          SizeLimits::fixed(WindowWidth, WindowHeight));
    ColorTexts::instance().loadContactColors(openConfig());
    const Captions captions(QStringLiteral("Contact"));
    applyCaptions(this, captions, {QStringLiteral("FenCap"), QStringLiteral("BLogVerou"), QStringLiteral("BLogVerouH")});
    BQuitter->setText(captions.shared(QStringLiteral("BQuitter")));
    setHint(BQuitter, captions.shared(QStringLiteral("BQuitterH")));
    applyColors();
    showLock();
}

// The panels that take the contact colours. The captions LMHz, LITU and LWAZ are left out; a new
// value panel must be added here, or applyColors() passes it by.
QList<QLabel *> TContact::valuePanels() const
{
    return {PContactIndicatif, PContactMode,  PContactFrequence, PContactDxcc,    PContactCountry, PContactContinent,
            PContactITU,       PContactWAZ,   PContactCodeReg,   PContactRegion,  PContactLotw,    PContactEQSL};
}

void TContact::applyColors()
{
    // A colour text that does not convert leaves the toolkit's colour rather than failing the
    // whole status message.
    const auto background = tryTextToColor(ColorTexts::instance().text(ColorKey::ECoulContactFond));
    // The two colours are converted separately: an unusable background still lets the text colour
    // through, and the other way round.
    const auto text = tryTextToColor(ColorTexts::instance().text(ColorKey::ECoulContactText));
    for (QLabel *panel : valuePanels()) {
        QPalette palette = panel->palette();
        if (background)
            palette.setColor(QPalette::Window, *background);
        if (text)
            palette.setColor(QPalette::WindowText, *text);
        panel->setPalette(palette);
    }
    QPalette palette = Panel1->palette();
    palette.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(palette);
}

void TContact::showLock()
{
    Shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { background-color: %1; border-radius: 4px; }")
                              .arg(QLatin1String(m_locked ? LockOnColor : LockOffColor)));
    Shape1->setAccessibleName(m_locked ? QStringLiteral("on") : QStringLiteral("off"));
}

// Flips the lock and repaints, but emits nothing: after switching on, the log window is first told
// of a call when the next contactChanged reaches showContact().
void TContact::BLogVerouClick()
{
    m_locked = !m_locked;
    showLock();
}

QString TContact::frequencyText() const { return PContactFrequence->text(); }

void TContact::showContact()
{
    applyColors();
    const ContactPanels &p = m_session.panels();
    PContactIndicatif->setText(p.call);
    PContactMode->setText(p.mode);
    PContactFrequence->setText(p.frequency);
    PContactDxcc->setText(p.dxcc);
    PContactCountry->setText(p.country);
    PContactContinent->setText(p.continent);
    PContactITU->setText(p.itu);
    PContactWAZ->setText(p.waz);
    PContactCodeReg->setText(p.codeReg);
    PContactRegion->setText(p.region);
    PContactLotw->setText(p.lotw);
    PContactEQSL->setText(p.eqsl);
    // Sent last, when the panels already show the new station, so a slot that calls
    // frequencyText() gets the matching value. An empty call is passed on as it is.
    if (m_locked)
        emit logLockFollows(p.call);
}

void TContact::closeEvent(QCloseEvent *event)
{
    // Section and prefix must match those in FormCreate(), which restores what is saved here. This
    // class sets no delete-on-close, so closing by itself hides the window, and showContact() goes
    // on filling it and following the lock.
    runGuarded(this, [this] { SaveWindowGeometry(this, QStringLiteral("Contact"), QStringLiteral("AFenContact")); });
    event->accept();
}
