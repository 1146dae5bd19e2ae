/*
 * Keeps an ini file in memory as ordered sections of key and comment lines. Reads search that
 * parsed form; writes change it and then go through save(), which serializes the whole file and
 * replaces the one on disk. While an update group is open save() does nothing, and the end of the
 * outermost group performs the single write. Values are stored as raw trimmed text and interpreted
 * only by the typed readers.
 */
#include "settings/IniFile.h"

#include "settings/KelvoranError.h"
#include "settings/SafeFile.h"

#include <QFile>

IniFile::IniFile(const QString &path) { open(path); }

// Replaces the parsed content and the path, but keeps the secret key set earlier.
void IniFile::open(const QString &path)
{
    m_path = path;
    m_leadingComments.clear();
    m_sections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // a missing or unreadable file reads as empty
    parse(QString::fromUtf8(file.readAll()));
}

void IniFile::close()
{
    m_path.clear();
    m_leadingComments.clear();
    m_sections.clear();
}

void IniFile::parse(const QString &text)
{
    m_leadingComments.clear();
    m_sections.clear();
    QString content = text;
    // A byte order mark left in place would keep a header on the first line from being recognised
    // by its "[".
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    // Points into m_sections, which may move its elements when it grows; it is set anew at each
    // header, right after any growth.
    Section *current = nullptr;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        // Trimming also removes the "\r" of Windows line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char(';'))) {
            if (current)
                current->lines.push_back({true, line, {}});
            else
                m_leadingComments << line;
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A section header met again continues the first section of that name, so its keys
            // join the earlier ones.
            current = findSection(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        // Only the first "=" separates: "Url=a?b=c" gives the key "Url" and the value "a?b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq < 0)
            continue; // a line outside any section or without "=" assigns nothing
        current->lines.push_back({false, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

IniFile::Section *IniFile::findSection(const QString &section)
{
    for (auto &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &section) const
{
    // The cast only shares the search loop; the non-const version changes nothing, and the result
    // is const again.
    return const_cast<IniFile *>(this)->findSection(section);
}

const IniFile::Line *IniFile::findLine(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    for (const Line &line : s->lines)
        if (!line.comment && line.key.compare(key, Qt::CaseInsensitive) == 0)
            return &line; // the first occurrence of a duplicated key wins
    return nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findLine(section, key) != nullptr;
}

QString IniFile::readText(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *line = findLine(section, key);
    if (!line)
        return defaultValue;
    // One pair of matching quotes is taken off for the caller, which lets a value keep outer
    // spaces. The stored value retains its quotes and is written back with them. The size test
    // keeps a lone quote from counting as a pair.
    const QString &v = line->value;
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const Line *line = findLine(section, key);
    if (!line || line->value.isEmpty())
        return defaultValue;
    // Only the first character counts: "1" and "10" are true, "0" and "true" are false.
    return line->value.front() == QLatin1Char('1');
}

int IniFile::readInt(const QString &section, const QString &key, int defaultValue) const
{
    const Line *line = findLine(section, key);
    if (!line || line->value.isEmpty())
        return defaultValue;
    bool ok = false;
    const int value = line->value.toInt(&ok, 10);
    // The whole value must be a number: "12x" gives the default, not 12.
    return ok ? value : defaultValue;
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const auto &s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::keyNames(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Line &line : s->lines)
            if (!line.comment)
                names << line.key;
    return names;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    // Changes the first match, the same line findLine() returns, so a value written is the one
    // read back even when the key is duplicated.
    for (Line &line : s->lines) {
        if (!line.comment && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            line.value = value;
            return;
        }
    }
    // A new key goes to the end of its section, after any comments there.
    s->lines.push_back({false, key, value});
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    // Removes every duplicate; dropping only the first would bring the next one's value into
    // force.
    std::erase_if(s->lines, [&](const Line &line) {
        return !line.comment && line.key.compare(key, Qt::CaseInsensitive) == 0;
    });
    save();
}

void IniFile::writeText(const QString &section, const QString &key, const QString &value)
{
    setValue(section, key, value);
    save();
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeText(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeInt(const QString &section, const QString &key, int value)
{
    writeText(section, key, QString::number(value));
}

// Blank lines of the source were not kept by parse(), so the layout is regular: one blank line
// between sections, none before the first.
QString IniFile::serialized() const
{
    QString out;
    for (const QString &comment : m_leadingComments)
        out += comment + QLatin1Char('\n');
    for (const auto &s : m_sections) {
        if (&s != &m_sections.front())
            out += QLatin1Char('\n');
        out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Line &line : s.lines)
            out += line.comment ? line.key + QLatin1Char('\n')
                                : line.key + QLatin1Char('=') + line.value + QLatin1Char('\n');
    }
    return out;
}

// Holds one section and key pair; a second call replaces the first.
void IniFile::setSecretKey(const QString &section, const QString &key)
{
    m_secretSection = section;
    m_secretKey = key;
}

bool IniFile::holdsSecret() const
{
    // Without a secret key set, no search is made and the file counts as holding no secret.
    const Line *line = m_secretKey.isEmpty() ? nullptr : findLine(m_secretSection, m_secretKey);
    return line && !line->value.isEmpty();
}

void IniFile::endUpdate()
{
    // The count drops before save() is called, because save() returns at once while it is above
    // zero. With two nested groups the inner end takes it from 2 to 1 and writes nothing; the
    // outer one reaches 0 and writes. A call without an open group does nothing.
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        save();
}

void IniFile::save() const
{
    if (m_updateDepth > 0)
        return;
    // Written beside the old file and renamed over it only when every byte reached the disk, so
    // that a crash or a full disk never leaves a truncated configuration.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The secret is looked for at each save, so owner-only permissions are asked for from the
    // first write that holds a value, and no longer once it is emptied or deleted.
    WriteFileSafely(m_path, serialized().toUtf8(), holdsSecret() ? ownerOnly : QFileDevice::Permissions());
}
