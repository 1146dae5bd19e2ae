#include "settings/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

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

QString AppPaths::file(const QString &relativePath) { return baseDir() + relativePath; }

QString AppPaths::configFile() { return file(QLatin1String(Config)); }

QString AppPaths::languageFile(const QString &code)
{
    return file(QStringLiteral("lang/") + code + QStringLiteral("/lang.kvl"));
}

QString VersionText() { return QStringLiteral(KELVORAN_VERSION_TEXT); }
