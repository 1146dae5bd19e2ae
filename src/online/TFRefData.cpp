/*
 * Shows how old the reference data is and drives its update through a ReferenceUpdate object. Both
 * ways of starting, the normal one and the one that accepts losses, go through begin(), which sets
 * the buttons for a running update. onProgress() then maps the steps to one bar, and onFinished()
 * puts the buttons back and, on success, reads the dates again. The buttons' state thus follows
 * the update from begin() to onFinished().
 */
#include "online/TFRefData.h"

#include "refdata/ReferenceInstall.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/WindowSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The update is given the network manager, so m_manager has to stay declared before m_update:
// members are initialised in the order of their declaration.
TFRefData::TFRefData(QWidget *parent)
    : QWidget(parent, Qt::Window), m_manager(new QNetworkAccessManager(this)), m_update(new ReferenceUpdate(m_manager, this))
{
    setObjectName(QStringLiteral("FRefData"));
    auto *layout = new QVBoxLayout(this);
    LDates = named(new QLabel(this), QStringLiteral("LDates"));
    // showDates() writes HTML here, so each caption put into the label has to be escaped.
    LDates->setTextFormat(Qt::RichText);
    layout->addWidget(LDates);
    ProgressBar1 = named(new QProgressBar(this), QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    LEtat = named(new QLabel(this), QStringLiteral("LEtat"));
    LEtat->setWordWrap(true);
    LEtat->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LEtat);
    auto *buttons = new QHBoxLayout;
    BMajRef = named(new QPushButton(this), QStringLiteral("BMajRef"));
    BAnnulRef = named(new QPushButton(this), QStringLiteral("BAnnulRef"));
    // Cancel is enabled only from begin() to onFinished().
    BAnnulRef->setEnabled(false);
    BForcer = named(new QPushButton(this), QStringLiteral("BForcer"));
    BForcer->setVisible(false);
    buttons->addStretch();
    buttons->addWidget(BForcer);
    buttons->addWidget(BMajRef);
    buttons->addWidget(BAnnulRef);
    BFermer = named(new QPushButton(this), QStringLiteral("BFermer"));
    buttons->addWidget(BFermer);
    layout->addLayout(buttons);
    resize(460, 200);

    const Captions captions(QStringLiteral("RefData"));
    setWindowTitle(captions.text(QStringLiteral("FenCap"), QStringLiteral("Update reference data")));
    BMajRef->setText(captions.text(QStringLiteral("BMajRef"), QStringLiteral("Download")));
    BAnnulRef->setText(captions.text(QStringLiteral("BAnnulRef"), QStringLiteral("Cancel")));
    BForcer->setText(captions.text(QStringLiteral("BForcer"), QStringLiteral("Install anyway")));
    BFermer->setText(captions.shared(QStringLiteral("BQuitter")));
    setHint(BFermer, captions.shared(QStringLiteral("BQuitterH")));

    connect(BMajRef, &QPushButton::clicked, this, &TFRefData::startUpdate);
    connect(BAnnulRef, &QPushButton::clicked, m_update, &ReferenceUpdate::cancel);
    // Starts a whole new update that accepts the losses, not a continuation of the refused one.
    connect(BForcer, &QPushButton::clicked, this, [this] { begin(true); });
    // Closing only hides the window: an update under way goes on and says how it ended.
    connect(BFermer, &QPushButton::clicked, this, &QWidget::close);
    connect(m_update, &ReferenceUpdate::progress, this, &TFRefData::onProgress);
    connect(m_update, &ReferenceUpdate::finished, this, &TFRefData::onFinished);
    showDates();
}

TFRefData::~TFRefData() = default;

// Rebuilds the whole text from the dates file and the settings, so it can be called again at any
// time, as onFinished() does after a success.
void TFRefData::showDates()
{
    const Captions captions(QStringLiteral("RefData"));
    const RefData::SourceDates dates = RefData::ReadSourceDates(AppPaths::file(QStringLiteral("resources/sources.dates")));
    const QDate today = QDate::currentDate();
    const QDate lastUpdate = ReferenceSettings::read().lastUpdate;
    const QString unknown = captions.text(QStringLiteral("LInconnue"), QStringLiteral("unknown"));
    const QString old = captions.text(QStringLiteral("LAncienne"), QStringLiteral("older than a year"));
    const QString format = captions.text(QStringLiteral("LLigneDate"), QStringLiteral("%1: %2"));
    QString html;
    // Builds one line of the label. An invalid date is shown as unknown, and a stale one gets a
    // red remark after it.
    auto row = [&](const char *key, const char *fallback, const QDate &date) {
        QString value = date.isValid() ? date.toString(Qt::ISODate) : unknown;
        if (RefData::IsStale(date, today, lastUpdate))
            value += QStringLiteral(" <b style=\"color:#b00000\">(%1)</b>").arg(old.toHtmlEscaped());
        // The two-argument arg() fills both places in one pass, so a "%2" inside a source's
        // caption would not be taken for a place. The value is not escaped here because it may
        // carry the markup of the red remark; its caption was escaped above.
        html += format.toHtmlEscaped().arg(captions.text(QLatin1String(key), QLatin1String(fallback)).toHtmlEscaped(), value)
            + QStringLiteral("<br>");
    };
    row("LPays", "Country file", dates.country);
    row("LLotw", "LoTW users", dates.lotw);
    row("LEqsl", "eQSL members", dates.eqsl);
    LDates->setText(html);
}

void TFRefData::startUpdate() { begin(false); }

void TFRefData::begin(bool acceptLosses)
{
    // The disabled button is not enough as a guard, since startUpdate() is a public slot that
    // other code can call during an update.
    if (m_update->running())
        return;
    LEtat->clear();
    ProgressBar1->setValue(0);
    // The buttons change before the update starts, so that if it ended at once, the state set by
    // onFinished() would be the one that remains.
    BMajRef->setEnabled(false);
    BAnnulRef->setEnabled(true);
    BForcer->setVisible(false);
    if (acceptLosses)
        m_update->startAcceptingLosses();
    else
        m_update->start();
}

void TFRefData::onProgress(ReferenceUpdate::Step step, qint64 received, qint64 total)
{
    const Captions captions(QStringLiteral("RefData"));
    // Each download is a third of the bar up to the build, which ends it.
    int base = 0;
    QString what;
    switch (step) {
    case ReferenceUpdate::Step::Country:
        what = captions.text(QStringLiteral("LPays"), QStringLiteral("Country file"));
        // The three downloads begin at 0, 30 and 60, and each may fill 30 points. Building stands
        // at 90, and onFinished() sets 100.
        base = 0;
        break;
    case ReferenceUpdate::Step::Lotw:
        what = captions.text(QStringLiteral("LLotw"), QStringLiteral("LoTW users"));
        base = 30;
        break;
    case ReferenceUpdate::Step::Eqsl:
        what = captions.text(QStringLiteral("LEqsl"), QStringLiteral("eQSL members"));
        base = 60;
        break;
    case ReferenceUpdate::Step::Building:
        ProgressBar1->setValue(90);
        LEtat->setText(captions.text(QStringLiteral("LConstruction"), QStringLiteral("Building the tables...")));
        return;
    // Any other step leaves the bar and the text as they are.
    default:
        return;
    }
    // With 500 of 1000 bytes the part is 15, so the LoTW step stands at 45. qMin keeps a download
    // that exceeds its announced total within its own share. With no total the bar rests at the
    // step's base.
    const int part = total > 0 ? int(30 * qMin(received, total) / total) : 0;
    ProgressBar1->setValue(base + part);
    LEtat->setText(total > 0 ? captions.text(QStringLiteral("LProgres"), QStringLiteral("%1: %2 / %3 kB"))
                                   .arg(what).arg(received / 1024).arg(total / 1024)
                             : captions.text(QStringLiteral("LProgresSansTotal"), QStringLiteral("%1: %2 kB"))
                                   .arg(what).arg(received / 1024));
}

void TFRefData::onFinished(bool ok, const QString &message)
{
    const Captions captions(QStringLiteral("RefData"));
    BMajRef->setEnabled(true);
    BAnnulRef->setEnabled(false);
    // Offered only when the failure was a refusal for losses. Other failures, such as a cancelled
    // update, would not be helped by accepting them.
    BForcer->setVisible(!ok && m_update->refusedForLosses());
    ProgressBar1->setValue(ok ? 100 : 0);
    if (ok) {
        LEtat->setText(captions.text(QStringLiteral("LReussiDetail"), QStringLiteral("Reference data updated: %1")).arg(message));
        // The dates are read again before the signal, so the window is already up to date when the
        // receivers run.
        showDates();
        emit updated();
    } else {
        LEtat->setText(captions.text(QStringLiteral("LEchecDetail"), QStringLiteral("Update failed, nothing was changed: %1"))
                           .arg(message));
    }
}
