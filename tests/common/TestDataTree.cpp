#include "common/TestDataTree.h"

#include "log/LogDatabase.h"
#include "log/LogSchema.h"
#include "settings/AppPaths.h"
#include "settings/ColorTexts.h"
#include "settings/FileStamp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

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
    // A new file renamed over the old one, as the program and most editors write: files read
    // again when they change on disk see the change even within one tick of the file clock.
    QSaveFile f(file(relative));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(content);
        f.commit();
    }
    // The tree stands for the program's own files: their readers look again at once, as after
    // the program's own writes (a change made by another program is seen within a second).
    FileStampCheck::filesChanged();
}

QByteArray TestDataTree::readFile(const QString &relative) const
{
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestDataTree::layProgramTree(const QStringList &callsignRows)
{
    copyFromData(QStringLiteral("lang"));
    copyFromData(QStringLiteral("init/Kelvoran.ini"));
    copyFromData(QStringLiteral("resources"));
    writeFile(QStringLiteral("init/decodeloc.kvl"), {});
    QDir().mkpath(file(QStringLiteral("sqlite")));
    ensureLogDatabase(logDatabasePath());
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-callsigns"));
        db.setDatabaseName(file(QStringLiteral("sqlite/data.sqlite")));
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("CREATE TABLE data (call TEXT, state TEXT, lotw TEXT, eqsl TEXT)"));
        for (const QString &row : callsignRows)
            ok = ok && q.exec(QStringLiteral("INSERT INTO data VALUES (%1)").arg(row));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-callsigns"));
    for (int i = 0; i < ColorKeyCount; ++i)
        ColorTexts::instance().setText(ColorKey(i), ColorTexts::resetValue(ColorKey(i)));
    return ok;
}
