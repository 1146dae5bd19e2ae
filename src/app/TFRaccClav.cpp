#include "app/TFRaccClav.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TFRaccClav::TFRaccClav(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRaccClav"));
    setWindowTitle(QStringLiteral("Clavier"));
    resize(311, 151);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("Raccourcis claviers / Shortcut\n"
                                       "\n"
                                       "Ctrl + m  -> Macro\n"
                                       "Ctrl + i    -> Informations HamQTH\n"
                                       "Ctrl + k  -> Cluster HamQTH\n"
                                       "Ctrl + s  -> HamSpots\n"
                                       "Ctrl + h  -> Aide / Help\n"
                                       "Ctrl + l   -> Carte locator / Gridsquare map"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}
