#include "log/TFRechIndic.h"

#include "log/TLog.h"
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

TFRechIndic::TFRechIndic(TLog *log) : QDialog(log), m_log(log)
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
    connect(ERechIndic, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = ERechIndic->cursorPosition();
        ERechIndic->setText(text.toUpper());
        ERechIndic->setCursorPosition(cursor);
    });
    connect(BRecherche, &QPushButton::clicked, this, [this] { BRechercheClick(); });

    RestoreWindowGeometry(this, kSection, kPrefix);
    const Captions captions(kSection);
    applyCaptions(this, captions, {"FenCap", "BRecherche"});
}

void TFRechIndic::BRechercheClick()
{
    if (runGuarded(this, [this] { m_log->LogFilter(QStringLiteral("CALL"), ERechIndic->text()); }))
        close();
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
