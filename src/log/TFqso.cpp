#include "log/TFqso.h"

#include "log/ContactUpdate.h"
#include "log/LogDatabase.h"
#include "log/QsoEntryState.h"
#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 260;
constexpr int WindowHeight = 127;
const QString kSection = QStringLiteral("QSO");

QLabel *makePanel(QWidget *parent, const char *name)
{
    QLabel *p = makeValuePanel(parent, name);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    return p;
}

QToolButton *makeButton(QToolBar *bar, const char *name, const char *text)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(text));
    bar->addWidget(b);
    return b;
}

} // namespace

TFqso::TFqso(Links links, QWidget *parent)
    : QWidget(parent, Qt::Window), m_links(std::move(links)),
      m_qso(m_links.qso ? *m_links.qso : CurrentQso::program()),
      m_state(std::make_unique<QsoEntryState>(m_qso)),
      m_alertLog(std::make_unique<LogConnection>(QStringLiteral("SQLite3ConnAlertLog")))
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
    BLogEnter->setEnabled(false);
    outer->addWidget(bar);

    GroupBox1 = new QGroupBox(QStringLiteral("QSO"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(GroupBox1, 1);
    auto *grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    LDate = makeCaptionLabel(GroupBox1, "LDate", "Date");
    LTimeOn = makeCaptionLabel(GroupBox1, "LTimeOn", "Heure on");
    LTimeOff = makeCaptionLabel(GroupBox1, "LTimeOff", "Heure off");
    LBande = makeCaptionLabel(GroupBox1, "LBande", "Bande");
    LRstS = makeCaptionLabel(GroupBox1, "LRstS", "RSTS");
    LRstR = makeCaptionLabel(GroupBox1, "LRstR", "RSTR");
    LLocator = makeCaptionLabel(GroupBox1, "LLocator", "Locator");
    PContactDateQso = makePanel(GroupBox1, "PContactDateQso");
    PContactTimeOn = makePanel(GroupBox1, "PContactTimeOn");
    PContactTimeOff = makePanel(GroupBox1, "PContactTimeOff");
    PContactBande = makePanel(GroupBox1, "PContactBande");
    PContactRstS = makePanel(GroupBox1, "PContactRstS");
    PContactRstR = makePanel(GroupBox1, "PContactRstR");
    PContactLocator = makePanel(GroupBox1, "PContactLocator");
    grid->addWidget(LDate, 0, 0);
    grid->addWidget(LTimeOn, 0, 1);
    grid->addWidget(LTimeOff, 0, 2);
    grid->addWidget(LBande, 0, 3);
    grid->addWidget(PContactDateQso, 1, 0);
    grid->addWidget(PContactTimeOn, 1, 1);
    grid->addWidget(PContactTimeOff, 1, 2);
    grid->addWidget(PContactBande, 1, 3);
    grid->addWidget(LRstS, 2, 0);
    grid->addWidget(LRstR, 2, 1);
    grid->addWidget(LLocator, 2, 2, 1, 2);
    grid->addWidget(PContactRstS, 3, 0);
    grid->addWidget(PContactRstR, 3, 1);
    grid->addWidget(PContactLocator, 3, 2, 1, 2);

    EContactDateQsoExport = new QLineEdit(this);
    EContactDateQsoExport->setObjectName(QStringLiteral("EContactDateQsoExport"));
    EContactDateQsoExport->setVisible(false);
    EContactIndicatif = new QLineEdit(this);
    EContactIndicatif->setObjectName(QStringLiteral("EContactIndicatif"));
    EContactIndicatif->setVisible(false);

    connect(m_state.get(), &QsoEntryState::changed, this, [this] { render(); });
    connect(BRAZ, &QToolButton::clicked, this, [this] { BRAZClick(); });
    connect(BHeureMan, &QToolButton::clicked, this, [this] { BHeureManClick(); });
    connect(BLogEnter, &QToolButton::clicked, this, [this] { runGuarded(this, [this] { BLogEnterClick(); }); });
    connect(BQuitter, &QToolButton::clicked, this, [this] { close(); });

    FormCreate();
}

TFqso::~TFqso() = default;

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
                   QStringLiteral("LRstR"), QStringLiteral("LLocator")});
    BQuitter->setText(captions.shared(QStringLiteral("BQuitter")));
    setHint(BQuitter, captions.shared(QStringLiteral("BQuitterH")));
}

QList<QLabel *> TFqso::valuePanels() const
{
    return {PContactDateQso, PContactTimeOn, PContactTimeOff, PContactBande,
            PContactRstS,    PContactRstR,   PContactLocator};
}

void TFqso::FormShow()
{
    // Read at every show, so the preferences' colours apply without restarting. An empty or
    // unknown colour text leaves the toolkit's colour.
    const IniFile config = openConfig();
    const auto background = tryTextToColor(config.readText(QStringLiteral("Apparence"), QStringLiteral("ECoulQSO"), {}));
    const auto text = tryTextToColor(config.readText(QStringLiteral("Apparence"), QStringLiteral("ECoulQSOText"), {}));
    for (QLabel *panel : valuePanels()) {
        QPalette palette = panel->parentWidget()->palette();
        if (background)
            palette.setColor(QPalette::Window, *background);
        if (text)
            palette.setColor(QPalette::WindowText, *text);
        panel->setPalette(palette);
    }
}

void TFqso::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TFqso::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, QStringLiteral("AFenQso")); });
    event->accept();
}

void TFqso::render()
{
    const QsoEntry &v = m_state->values();
    PContactDateQso->setText(m_state->dateShown());
    EContactDateQsoExport->setText(v.dateExport);
    EContactIndicatif->setText(v.call);
    PContactTimeOn->setText(v.timeOn);
    PContactTimeOff->setText(v.timeOff);
    PContactBande->setText(v.band);
    PContactRstS->setText(v.rstSent);
    PContactRstR->setText(v.rstReceived);
    PContactLocator->setText(v.locator);
    BLogEnter->setEnabled(m_state->logEnabled());
}

void TFqso::BHeureManClick() { m_state->setTimeOffNow(); }

void TFqso::BLogEnterClick()
{
    const QsoEntry entry = m_state->valuesToLog();
    // The log window's transaction is committed before the insert goes through this
    // connection, and it reloads only after the insert is committed.
    if (m_links.logClosingStep)
        m_links.logClosingStep();
    m_alertLog->setPath(logDatabasePath());
    if (m_links.contactWaz)
        m_qso.cqZone = m_links.contactWaz();
    if (m_links.contactItu)
        m_qso.ituZone = m_links.contactItu();
    InsertQso(*m_alertLog, entry, m_qso);
    if (m_links.logReload)
        m_links.logReload();
    m_state->logged();
}

void TFqso::ResetQsoEntry() { m_state->clear(); }

void TFqso::answerToMe(const QString &call, const QString &third) { m_state->answerToMe(call, third); }

void TFqso::fillFromContact(const ContactEffects &effects) { m_state->fillFromContact(effects); }
