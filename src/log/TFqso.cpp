#include "log/TFqso.h"

#include "refdata/HeardLocators.h"
#include "log/ContactUpdate.h"
#include "log/LogDatabase.h"
#include "log/WorkedBefore.h"
#include "settings/Captions.h"
#include "settings/Clock.h"
#include "settings/ColorText.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"
#include "refdata/Band.h"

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
    auto *p = new QLabel(parent);
    p->setObjectName(QLatin1String(name));
    p->setAlignment(Qt::AlignCenter);
    p->setAutoFillBackground(true);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    return p;
}

QLabel *makeLabel(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    return l;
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
    LDate = makeLabel(GroupBox1, "LDate", "Date");
    LTimeOn = makeLabel(GroupBox1, "LTimeOn", "Heure on");
    LTimeOff = makeLabel(GroupBox1, "LTimeOff", "Heure off");
    LBande = makeLabel(GroupBox1, "LBande", "Bande");
    LRstS = makeLabel(GroupBox1, "LRstS", "RSTS");
    LRstR = makeLabel(GroupBox1, "LRstR", "RSTR");
    LLocator = makeLabel(GroupBox1, "LLocator", "Locator");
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

    // Only a change of the call starts a QSO: the same call written again emits nothing.
    connect(EContactIndicatif, &QLineEdit::textChanged, this, [this] { startQso(); });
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
    SaveWindowGeometry(this, kSection, QStringLiteral("AFenQso"));
    event->accept();
}

void TFqso::startQso()
{
    // Date and time from one instant, so a QSO started at 23:59 carries that day's date.
    const QDateTime now = Clock::current().nowUtc().toUTC();
    PContactDateQso->setText(now.toString(QStringLiteral("dd/MM/yyyy")));
    EContactDateQsoExport->setText(now.toString(QStringLiteral("yyyyMMdd")));
    PContactTimeOn->setText(now.toString(QStringLiteral("HHmm")));
    PContactBande->setText(BandFromFrequency(m_qso.frequency));
}

void TFqso::BHeureManClick()
{
    setTimeOff(Clock::current().nowUtc().toUTC().toString(QStringLiteral("HHmm")));
    enableLogButton();
}

void TFqso::BLogEnterClick()
{
    if (PContactTimeOff->text().isEmpty())
        PContactTimeOff->setText(Clock::current().nowUtc().toUTC().toString(QStringLiteral("HHmm")));
    // The log window's transaction is committed before the insert goes through this
    // connection, and it reloads only after the insert is committed.
    if (m_links.logClosingStep)
        m_links.logClosingStep();
    m_alertLog->setPath(logDatabasePath());
    if (m_links.contactWaz)
        m_qso.cqZone = m_links.contactWaz();
    if (m_links.contactItu)
        m_qso.ituZone = m_links.contactItu();
    QsoEntry entry;
    entry.dateExport = EContactDateQsoExport->text();
    entry.timeOn = PContactTimeOn->text();
    entry.timeOff = PContactTimeOff->text();
    entry.call = EContactIndicatif->text();
    entry.band = PContactBande->text();
    entry.rstSent = PContactRstS->text();
    entry.rstReceived = PContactRstR->text();
    entry.locator = PContactLocator->text();
    InsertQso(*m_alertLog, entry, m_qso);
    if (m_links.logReload)
        m_links.logReload();
    BLogEnter->setEnabled(false);
    ResetQsoEntry();
}

void TFqso::ResetQsoEntry()
{
    for (QLabel *panel : valuePanels())
        panel->clear();
    m_qso.resetExceptRegionCode();
}

void TFqso::answerToMe(const QString &call, const QString &third)
{
    EContactIndicatif->setText(call);
    ParseAnswerToMe(third, call, *this, Clock::current());
}

void TFqso::fillFromContact(const ContactEffects &effects)
{
    if (!effects.fillQsoEntry)
        return;
    PContactRstS->setText(effects.reportSent);
    if (effects.setLocator)
        PContactLocator->setText(effects.locator);
}

QString TFqso::locator() const { return PContactLocator->text(); }
void TFqso::setLocator(const QString &locator) { PContactLocator->setText(locator); }
void TFqso::setReportReceived(const QString &report) { PContactRstR->setText(report); }
void TFqso::lookupHeardLocator(const QString &call)
{
    const QString found = LookupHeardLocator(call);
    if (!found.isEmpty())
        PContactLocator->setText(found);
}
void TFqso::setTimeOff(const QString &hhnn) { PContactTimeOff->setText(hhnn); }
void TFqso::enableLogButton() { BLogEnter->setEnabled(true); }
