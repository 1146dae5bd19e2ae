#include "log/AdifReader.h"

#include <cstring>

namespace {
bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

QString shown(QByteArrayView name) { return QString::fromLatin1(name.first(qMin<qsizetype>(40, name.size()))); }
} // namespace

const AdifField *AdifRecord::find(QByteArrayView name) const
{
    for (const AdifField &f : fields)
        if (sameName(f.name, name))
            return &f;
    return nullptr;
}

AdifReader::AdifReader(QByteArray data) : m_data(std::move(data))
{
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
}

AdifReader::Status AdifReader::fail(const QString &text)
{
    m_error = text;
    return Status::Error;
}

AdifReader::Status AdifReader::next(AdifRecord &record)
{
    if (!m_error.isEmpty())
        return Status::Error;
    record.fields.clear();
    const char *const d = m_data.constData();
    const qint64 n = m_data.size();
    while (m_pos < n) {
        const void *lt = std::memchr(d + m_pos, '<', size_t(n - m_pos));
        if (!lt) {
            m_pos = n;
            break;
        }
        const qint64 tagStart = static_cast<const char *>(lt) - d;
        qint64 p = tagStart + 1;
        while (p < n && isNameChar(d[p]))
            ++p;
        const QByteArrayView name(d + tagStart + 1, p - tagStart - 1);
        if (p == n) {
            if (name.isEmpty()) {
                m_pos = n;
                break;
            }
            m_pos = n;
            return fail(QStringLiteral("The file ends inside the tag <%1 (byte %2).").arg(shown(name)).arg(tagStart));
        }
        if (name.isEmpty() || (d[p] != ':' && d[p] != '>')) {
            // Not a tag: a "<" in text between fields.
            m_pos = tagStart + 1;
            continue;
        }
        if (d[p] == '>') {
            m_pos = p + 1;
            if (sameName(name, "EOR")) {
                m_headerDone = true;
                ++m_records;
                return Status::Record;
            }
            if (sameName(name, "EOH") && !m_headerDone) {
                // Everything before belongs to the header.
                record.fields.clear();
                m_headerDone = true;
            }
            continue; // any other tag without a value carries nothing
        }
        // "<NAME:" length [":" type] ">"
        ++p;
        const qint64 digitsStart = p;
        qint64 length = 0;
        bool tooLong = false;
        while (p < n && d[p] >= '0' && d[p] <= '9') {
            if (!tooLong)
                length = length * 10 + (d[p] - '0');
            tooLong = tooLong || length > n;
            ++p;
        }
        if (p == digitsStart) {
            if (p == n)
                return fail(QStringLiteral("The file ends inside the tag <%1 (byte %2).").arg(shown(name)).arg(tagStart));
            return fail(QStringLiteral("The tag <%1> at byte %2 has no valid length.").arg(shown(name)).arg(tagStart));
        }
        if (p < n && d[p] == ':') {
            ++p;
            while (p < n && isLetter(d[p]))
                ++p;
        }
        if (p == n)
            return fail(QStringLiteral("The file ends inside the tag <%1 (byte %2).").arg(shown(name)).arg(tagStart));
        if (d[p] != '>')
            return fail(QStringLiteral("The tag <%1> at byte %2 is not closed by \">\".").arg(shown(name)).arg(tagStart));
        ++p;
        if (tooLong || length > n - p)
            return fail(QStringLiteral("The value of <%1> at byte %2 runs past the end of the file (length %3, %4 bytes left).")
                            .arg(shown(name))
                            .arg(tagStart)
                            .arg(QString::fromLatin1(QByteArrayView(d + digitsStart, qMin<qint64>(p - digitsStart, 30))))
                            .arg(n - p));
        record.fields.push_back({name, QByteArrayView(d + p, length)});
        m_pos = p + length;
    }
    m_unterminated = !record.fields.empty();
    record.fields.clear();
    return Status::End;
}

int AdifReader::countRecords(const QByteArray &data)
{
    AdifReader reader(data);
    AdifRecord record;
    while (reader.next(record) == Status::Record) {
    }
    return reader.recordsRead();
}
