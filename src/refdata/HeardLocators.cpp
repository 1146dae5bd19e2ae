#include "refdata/HeardLocators.h"

#include "refdata/Locator.h"
#include "refdata/TextFields.h"
#include "settings/AppPaths.h"
#include "settings/FileStamp.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "settings/PlainText.h"
#include "settings/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {
QString locatorsPath() { return AppPaths::file(QLatin1String(AppPaths::DecodeLocators)); }

// The newest locator of every call of the file (keys in upper case, locators in their stored
// form), read again only when the file changed on disk.
struct NewestLocators {
    QString path;
    FileStamp stamp;
    QHash<QString, QString> byCall;
};
QMutex cacheMutex;
NewestLocators &cache()
{
    static NewestLocators newest;
    return newest;
}

void splitLine(const QString &line, QString &name, QString &value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    name = eq < 0 ? line : line.left(eq);
    value = eq < 0 ? QString() : line.mid(eq + 1);
}

// The locator a line's value gives, or the empty text: "RR73" signs off, and lines written
// before only locators were kept may hold a whole message or a report.
QString heardLocator(const QString &value)
{
    return value == QLatin1String("RR73") ? QString() : CanonicalLocator(value);
}

// Call with cacheMutex held.
const QHash<QString, QString> &newestLocators(const QString &path)
{
    NewestLocators &c = cache();
    const FileStamp stamp = FileStamp::of(path);
    if (c.path == path && c.stamp == stamp && stamp.exists)
        return c.byCall;
    const QStringList lines = ReadTextLines(path); // throws: the cache stays as it was
    QHash<QString, QString> byCall;
    QString name, value;
    for (const QString &line : lines) {
        splitLine(line, name, value);
        const QString locator = heardLocator(value);
        if (!locator.isEmpty())
            byCall.insert(name.toUpper(), locator); // a later line replaces an earlier one
    }
    c.path = path;
    c.stamp = stamp;
    c.byCall = std::move(byCall);
    return c.byCall;
}
} // namespace

QString LookupHeardLocator(const QString &call)
{
    const QMutexLocker lock(&cacheMutex);
    return newestLocators(locatorsPath()).value(call.toUpper());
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
    const QString locator = heardLocator(text);
    if (locator.isEmpty())
        return; // only locators are kept
    const QString path = locatorsPath();
    if (!QFileInfo(path).isFile())
        throw operatorError(QStringLiteral("FileOpen"), QStringLiteral("Cannot open file \"%1\""), {path});
    const QString line = HeardLocatorLine(call, locator);
    QString name, value;
    splitLine(line.chopped(1), name, value);
    const QMutexLocker lock(&cacheMutex);
    const QHash<QString, QString> &newest = newestLocators(path);
    const auto known = newest.constFind(name.toUpper());
    if (known != newest.cend() && *known == value)
        return; // the file already gives this locator for the call
    AppendToFileSafely(path, line.toUtf8());
    NewestLocators &c = cache();
    c.byCall.insert(name.toUpper(), value);
    c.stamp = FileStamp::of(path);
}

void EnsureHeardLocatorsFile()
{
    const QString path = locatorsPath();
    if (QFileInfo(path).isFile())
        return;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw operatorError(QStringLiteral("FolderCreate"), QStringLiteral("Cannot create the folder \"%1\""),
                            {QFileInfo(path).absolutePath()});
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw operatorError(QStringLiteral("FileCreate"), QStringLiteral("Cannot create \"%1\": %2"), {path, file.errorString()});
}
