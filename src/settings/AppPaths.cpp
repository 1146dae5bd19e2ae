/*
 * Resolves the program's files against one base folder: the folder set by setBaseDir or the
 * command line, otherwise the one holding the executable. The base is worked out on each call, so
 * a change affects later lookups but not paths already handed out.
 */
#include "settings/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

QString AppPaths::baseDir()
{
    QString dir = overrideDir();
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void AppPaths::setBaseDir(const QString &dir) { overrideDir() = dir; }

// Accepts "--folder DIR" and "--folder=DIR", starting after the program name. An option without a
// value is ignored, and the last usable one wins.
void AppPaths::setBaseDirFromArguments(const QStringList &arguments)
{
    const QString option = QStringLiteral("--folder");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString dir;
        if (arguments.at(i) == option && i + 1 < arguments.size())
            dir = arguments.at(i + 1);
        else if (arguments.at(i).startsWith(option + QLatin1Char('=')))
            dir = arguments.at(i).mid(option.size() + 1);
        // The path is made absolute at once, so a later change of working directory does not move
        // the base.
        if (!dir.isEmpty())
            setBaseDir(QDir(dir).absolutePath());
    }
}

QString AppPaths::file(const QString &relativePath) { return baseDir() + relativePath; }

QString AppPaths::configFile() { return file(QLatin1String(Config)); }

QString AppPaths::languageFile(const QString &code)
{
    return file(QStringLiteral("lang/") + code + QStringLiteral("/lang.kvl"));
}

QString VersionText() { return QStringLiteral(KELVORAN_VERSION_TEXT); }
