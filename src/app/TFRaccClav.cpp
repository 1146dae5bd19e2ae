/*
 * Fills a read-only text box, once in the constructor, with the short-cuts and the captions of the
 * menu items they trigger.
 */
#include "app/TFRaccClav.h"

#include "settings/Captions.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFRaccClav::TFRaccClav(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRaccClav"));
    const Captions captions(QStringLiteral("RaccClav"));
    const Captions menu(QStringLiteral("Main"));
    setWindowTitle(captions.text(QStringLiteral("FenCap")));
    resize(311, 151);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Each short-cut with the caption of its menu item, in the interface's language.
    QString text = captions.text(QStringLiteral("LTitre")) + QStringLiteral("\n\n");
    // The keys repeat by hand those that TFKelvoran::buildMenu gives its items, so a change there
    // must be made here too. The names are caption keys of the "Main" section, not object names.
    const std::pair<const char *, const char *> keys[] = {{"Ctrl+M", "MenuMacro"},         {"Ctrl+I", "MenuHamQTHInfo"},
                                                          {"Ctrl+K", "MenuHamQTHCluster"}, {"Ctrl+S", "MenuHamSpots"},
                                                          {"Ctrl+H", "MenuItemAide"},      {"Ctrl+L", "MenuLocCarte"}};
    // NativeText writes the key in the platform's own manner.
    for (const auto &[key, item] : keys)
        text += QKeySequence(QLatin1String(key)).toString(QKeySequence::NativeText) + QStringLiteral("  ->  ")
            + menu.text(QLatin1String(item)) + QLatin1Char('\n');
    Memo1->setPlainText(text);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}
