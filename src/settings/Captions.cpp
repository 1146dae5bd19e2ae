/*
 * Answers caption look-ups in two layers: the parsed language file first, then the captions
 * compiled into the program. Making a Captions object fetches the cached parse of the configured
 * language's file and holds it by shared pointer, so its look-ups need no disk access. The cache
 * is replaced, not altered, when the file changes, so objects made earlier go on reading the parse
 * they started with.
 */
#include "settings/Captions.h"

#include "settings/AppPaths.h"
#include "settings/BuiltinCaptions.h"
#include "settings/Settings.h"

#include "settings/FileStamp.h"

#include <QFileInfo>
#include <QMutex>

namespace {
const IniFile &builtin()
{
    static const IniFile file = [] {
        IniFile f;
        f.parse(QString::fromUtf8(kBuiltinCaptions));
        return f;
    }();
    return file;
}

// The language file, parsed once and again only when it changed on disk (every write renames a
// new file over it) or another language is chosen: each window reads its captions when it is
// made, and the program makes them all at its start.
std::shared_ptr<const IniFile> languageFile()
{
    struct Cache {
        QMutex mutex;
        QString path;
        FileStamp stamp;
        std::shared_ptr<const IniFile> file;
    };
    static Cache cache;
    const QString path = AppPaths::languageFile(LanguageCode());
    // Taken before the file is parsed: a change arriving in between leaves an older stamp in the
    // cache, so the next call parses again.
    const FileStamp stamp = FileStamp::of(path);
    QMutexLocker lock(&cache.mutex);
    // A missing file is tried again at each call, since two stamps of a missing file compare
    // equal.
    if (!cache.file || path != cache.path || !(stamp == cache.stamp) || !stamp.exists) {
        cache.file = std::make_shared<const IniFile>(path);
        cache.path = path;
        cache.stamp = stamp;
    }
    return cache.file;
}
} // namespace

Captions::Captions(const QString &section) : m_section(section), m_file(languageFile()) {}

QString Captions::text(const QString &key, const QString &defaultValue) const
{
    // Presence decides, not content: a key present with an empty value gives the empty text.
    if (m_file->hasKey(m_section, key))
        return m_file->readText(m_section, key, defaultValue);
    return builtin().readText(m_section, key, defaultValue);
}

QString Captions::shared(const QString &key) const
{
    if (m_file->hasKey(QStringLiteral("Generale"), key))
        return m_file->readText(QStringLiteral("Generale"), key, QString());
    return builtin().readText(QStringLiteral("Generale"), key, QString());
}

QString Captions::languageFileProblem()
{
    const QString path = AppPaths::languageFile(LanguageCode());
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The language file \"%1\" is missing; the built-in French captions are shown.")
            .arg(path);
    const IniFile file(path);
    const QString main = QStringLiteral("Main");
    QStringList missing;
    for (const QString &key : builtin().keyNames(main))
        if (!file.hasKey(main, key))
            missing << key;
    if (missing.isEmpty())
        return QString();
    // At most five keys are named: with seven missing, the count says 7 and the list ends in ",
    // ...".
    return QStringLiteral("The language file \"%1\" lacks %2 caption(s) of the main window ([Main] %3); "
                          "the built-in French captions stand in for them.")
        .arg(path)
        .arg(missing.size())
        .arg(missing.mid(0, 5).join(QStringLiteral(", ")) + (missing.size() > 5 ? QStringLiteral(", ...") : QString()));
}
