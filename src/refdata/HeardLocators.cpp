#include "refdata/HeardLocators.h"

#include "refdata/TextFields.h"
#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"
#include "settings/PlainText.h"
#include "settings/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString locatorsPath() { return AppPaths::file(QLatin1String(AppPaths::DecodeLocators)); }
} // namespace

QString LookupHeardLocator(const QString &call)
{
    const QStringList lines = ReadTextLines(locatorsPath());
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        if (name.compare(call, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return QString();
}

QString HeardLocatorLine(const QString &call, const QString &text)
{
    // One line whatever the air brought: no line breaks, no second "=" in the call, short fields.
    QString name = PlainLineText(call, HeardFieldLength);
    name.replace(QLatin1Char('='), QChar::ReplacementCharacter);
    return name + QLatin1Char('=') + PlainLineText(text, HeardFieldLength) + QLatin1Char('\n');
}

void AppendHeardLocator(const QString &call, const QString &text)
{
    const QString path = locatorsPath();
    if (!QFileInfo(path).isFile())
        throw KelvoranError(QStringLiteral("Cannot open file \"%1\"").arg(path));
    AppendToFileSafely(path, HeardLocatorLine(call, text).toUtf8());
}

void EnsureHeardLocatorsFile()
{
    const QString path = locatorsPath();
    if (QFileInfo(path).isFile())
        return;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw KelvoranError(QStringLiteral("Cannot create the folder \"%1\"").arg(QFileInfo(path).absolutePath()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw KelvoranError(QStringLiteral("Cannot create \"%1\": %2").arg(path, file.errorString()));
}
