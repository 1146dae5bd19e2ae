#include "log/TFRechIndic.h"

#include "settings/Captions.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kSection = QStringLiteral("RechIndic");
const QString kPrefix = QStringLiteral("AFenRechIndic");
} // namespace

TFRechIndic::TFRechIndic(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRechIndic"));
    setAttribute(Qt::WA_DeleteOnClose); // the next menu choice makes a new one
    setWindowTitle(QStringLiteral("Recherche Indicatif"));
    auto *layout = new QHBoxLayout(this);
    ERechIndic = new QLineEdit(this);
    ERechIndic->setObjectName(QStringLiteral("ERechIndic"));
    BRecherche = new QPushButton(QStringLiteral("Rechercher"), this);
    BRecherche->setObjectName(QStringLiteral("BRecherche"));
    BRecherche->setDefault(true);
    layout->addWidget(ERechIndic, 1);
    layout->addWidget(BRecherche);
    keepUpperCase(ERechIndic);
    connect(BRecherche, &QPushButton::clicked, this, [this] { BRechercheClick(); });

    RestoreWindowGeometry(this, kSection, kPrefix);
    const Captions captions(kSection);
    applyCaptions(this, captions, {"FenCap", "BRecherche"});
}

void TFRechIndic::BRechercheClick()
{
    emit searchRequested(ERechIndic->text());
}

void TFRechIndic::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ERechIndic->clear();
    QDialog::changeEvent(event);
}

void TFRechIndic::reject() { close(); }

void TFRechIndic::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, kPrefix); });
    event->accept();
}
