/*
 * Builds the About dialog: a title with the version, a read-only text and a Close button. The
 * constructor fills the text once from aboutText, which joins the translated captions, the dates
 * from referenceDatesText and, in English, the contents of the sources file. Both files are read
 * anew each time the text is built, so a newly opened dialog shows their current state.
 */
#include "app/TFAPropos.h"

#include "online/ReferenceUpdate.h"
#include "refdata/ReferenceInstall.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/Settings.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

TFAPropos::TFAPropos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAPropos"));
    // Closing deletes the dialog, so it must be created with new and a caller must not use its
    // pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    const Captions captions(QStringLiteral("About"));
    setWindowTitle(captions.text(QStringLiteral("FenCap")));
    resize(520, 420);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("<h2>Kelvoran</h2><p>%1</p>").arg(VersionText().toHtmlEscaped()), this);
    title->setObjectName(QStringLiteral("LVersion"));
    layout->addWidget(title);
    auto *text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("Credits"));
    text->setOpenExternalLinks(false);
    // Set as plain text, so angle brackets or ampersands in the captions or the sources file
    // appear as written instead of being read as HTML.
    text->setPlainText(aboutText());
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
}

QString TFAPropos::aboutText()
{
    const Captions captions(QStringLiteral("About"));
    QString text = captions.text(QStringLiteral("LDescription")) + QLatin1Char('\n')
        + captions.text(QStringLiteral("LCopyright"), QStringLiteral("Copyright (C) the Kelvoran developers.")) + QStringLiteral("\n\n")
        + captions.text(QStringLiteral("LLicence"))
        + QStringLiteral("\n\n") + captions.text(QStringLiteral("LBuiltWith")) + QLatin1Char('\n');
    text += referenceDatesText(QDate::currentDate());
    // The reference data files carry their own sources and licences, written in English: the
    // other languages name the file rather than mix two languages in one window.
    if (LanguageCode() != QLatin1String("EN")) {
        text += QLatin1Char('\n') + captions.text(QStringLiteral("LSourcesFile"),
                                                   QStringLiteral("Sources and licences: resources/SOURCES.txt"))
            + QLatin1Char('\n');
        return text;
    }
    // When the file can't be opened, its heading is left out too and the text ends after the
    // dates.
    QFile sources(AppPaths::file(QStringLiteral("resources/SOURCES.txt")));
    if (sources.open(QIODevice::ReadOnly))
        text += QLatin1Char('\n') + captions.text(QStringLiteral("LSources")) + QLatin1Char('\n')
            + QString::fromUtf8(sources.readAll());
    return text;
}

QString TFAPropos::referenceDatesText(const QDate &today)
{
    // The date of each reference source; one older than a year (or of no known date) is flagged.
    const Captions captions(QStringLiteral("RefData"));
    const RefData::SourceDates dates = RefData::ReadSourceDates(AppPaths::file(QStringLiteral("resources/sources.dates")));
    QString text = QLatin1Char('\n') + captions.text(QStringLiteral("LTitreDates"), QStringLiteral("Dates of the reference data:"))
        + QLatin1Char('\n');
    const QString format = captions.text(QStringLiteral("LLigneDate"), QStringLiteral("%1: %2"));
    // Appends one line to text, which it captures by reference, so the order of the calls below is
    // the order shown. With the fallback captions, an invalid country date gives "Country file:
    // unknown", indented by two spaces.
    auto line = [&](const char *key, const char *fallback, const QDate &date) {
        // Both values go into one arg call, so a percent sign with a digit inside a caption is not
        // replaced in turn.
        text += QStringLiteral("  ") + format.arg(captions.text(QLatin1String(key), QLatin1String(fallback)),
                                                  date.isValid() ? date.toString(Qt::ISODate)
                                                                 : captions.text(QStringLiteral("LInconnue"), QStringLiteral("unknown")));
        if (RefData::IsStale(date, today, ReferenceSettings::read().lastUpdate))
            text += QStringLiteral("  (!) ") + captions.text(QStringLiteral("LAncienne"), QStringLiteral("older than a year"));
        text += QLatin1Char('\n');
    };
    line("LPays", "Country file", dates.country);
    line("LLotw", "LoTW users", dates.lotw);
    line("LEqsl", "eQSL members", dates.eqsl);
    return text;
}
