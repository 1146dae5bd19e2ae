#include "common/TestDataTree.h"

#include "settings/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TestDataTree::TestDataTree() { AppPaths::setBaseDir(path()); }

TestDataTree::~TestDataTree() { AppPaths::setBaseDir(QString()); }

QString TestDataTree::path() const { return m_dir.path() + QLatin1Char('/'); }

QString TestDataTree::sourceDataDir() { return QStringLiteral(KELVORAN_SOURCE_DIR "/data/"); }

void TestDataTree::copyFromData(const QString &relative)
{
    const QString source = sourceDataDir() + relative;
    if (QFileInfo(source).isDir()) {
        QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString target = file(relative + f.mid(source.size()));
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(f, target);
        }
        QDir().mkpath(file(relative));
        return;
    }
    QDir().mkpath(QFileInfo(file(relative)).path());
    QFile::copy(source, file(relative));
}

void TestDataTree::writeFile(const QString &relative, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(file(relative)).path());
    QFile f(file(relative));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray TestDataTree::readFile(const QString &relative) const
{
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
