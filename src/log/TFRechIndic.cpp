/*
 * Collects a call and the way to match it, and hands both to the log window through
 * searchRequested; no search is done here. Every way of closing goes through closeEvent(), which
 * saves the geometry before the dialog deletes itself. Coming back to the window empties the call
 * but keeps the match choice.
 */
#include "log/TFRechIndic.h"

#include "settings/Captions.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kSection = QStringLiteral("RechIndic");
const QString kPrefix = QStringLiteral("AFenRechIndic");
// Room for a long call with its prefix and suffix, and for the match choice's longest text.
constexpr int kMinimumWidth = 380;
} // namespace

TFRechIndic::TFRechIndic(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRechIndic"));
    setAttribute(Qt::WA_DeleteOnClose); // the next menu choice makes a new one
    setWindowTitle(QStringLiteral("Recherche Indicatif"));
    const Captions captions(kSection);
    auto *layout = new QGridLayout(this);
    LRechIndic = named(new QLabel(captions.text(QStringLiteral("LRechIndic"), QStringLiteral("Indicatif :")), this),
                       "LRechIndic");
    ERechIndic = named(new QLineEdit(this), "ERechIndic");
    LRechIndic->setBuddy(ERechIndic);
    CBRechMode = named(new QComboBox(this), "CBRechMode");
    // Each item carries its CallMatch value as data, so BRechercheClick() depends neither on the
    // translated text nor on the order of the items.
    CBRechMode->addItem(captions.text(QStringLiteral("LExact"), QStringLiteral("exactement")),
                        QVariant::fromValue(int(CallMatch::Exact)));
    CBRechMode->addItem(captions.text(QStringLiteral("LDebut"), QStringLiteral("commençant par")),
                        QVariant::fromValue(int(CallMatch::Beginning)));
    CBRechMode->addItem(captions.text(QStringLiteral("LPartie"), QStringLiteral("contenant")),
                        QVariant::fromValue(int(CallMatch::Part)));
    setHint(CBRechMode, captions.text(QStringLiteral("CBRechModeH"), QStringLiteral("Comment l'indicatif tapé est cherché.")));
    BRecherche = named(new QPushButton(QStringLiteral("Rechercher"), this), "BRecherche");
    BRecherche->setDefault(true);
    layout->addWidget(LRechIndic, 0, 0);
    layout->addWidget(CBRechMode, 0, 1);
    layout->addWidget(ERechIndic, 0, 2);
    layout->addWidget(BRecherche, 0, 3);
    layout->setColumnStretch(2, 1);
    keepUpperCase(ERechIndic);
    connect(BRecherche, &QPushButton::clicked, this, [this] { BRechercheClick(); });

    // One row: as wide as the operator likes, as high as the row.
    const int height = sizeHint().height();
    // Equal minimum and maximum heights leave only the width free, and the 0 means no widest size.
    // A size hint of 340 gives a minimum width of 380, one of 450 gives 450.
    RestoreWindowGeometry(this, kSection, kPrefix,
                          SizeLimits{{qMax(kMinimumWidth, sizeHint().width()), height}, {0, height}});
    ERechIndic->setFocus(); // the call is typed at once; the match choice is a Tab away
    setTabOrder(ERechIndic, CBRechMode);
    setTabOrder(CBRechMode, BRecherche);
    applyCaptions(this, captions, {"FenCap", "BRecherche"});
}

void TFRechIndic::BRechercheClick()
{
    // An empty call is sent too; the receiver decides what to do with it.
    emit searchRequested(ERechIndic->text().trimmed(), CallMatch(CBRechMode->currentData().toInt()));
}

void TFRechIndic::changeEvent(QEvent *event)
{
    // ActivationChange also comes when the window loses activation; the second test keeps the
    // typed call then.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ERechIndic->clear();
    QDialog::changeEvent(event);
}

// QDialog's own reject() only hides the dialog, which would skip saving the geometry. There is no
// endless loop, because closeEvent() accepts the event itself and does not call
// QDialog::closeEvent(), which would call reject() again.
void TFRechIndic::reject() { close(); }

void TFRechIndic::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, kPrefix); });
    event->accept();
}
