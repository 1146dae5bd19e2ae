/*
 * Keeps the names in an array indexed directly by entity number. numberOf() reads the number both
 * when loading and when looking up, so "1" and "001" reach the same slot.
 */
#include "refdata/EntityNames.h"

#include "refdata/EntityRecord.h"
#include "refdata/TextFields.h"

#include <QStringList>

namespace {
// Above every DXCC number given so far (they end in the 500s).
constexpr int kNumberLimit = 10000;

// The number of a text of one to four digits, or -1.
int numberOf(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 4)
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        // "462" grows as 4, 46, 462; four digits at most keep the value within 9999.
        n = n * 10 + (c - '0');
    }
    return n;
}
} // namespace

DxccEnglishNames DxccEnglishNames::read(const QString &entitiesPath) { return fromLines(ReadTextLines(entitiesPath)); }

DxccEnglishNames DxccEnglishNames::fromLines(const QStringList &lines)
{
    DxccEnglishNames names;
    for (const QString &line : lines) {
        const EntityRecord record(line);
        if (record.fieldCount() <= EntityRecord::Dxcc)
            continue;
        const QByteArray number = record.dxcc().toUtf8();
        const int n = numberOf(number);
        if (n < 0 || n >= kNumberLimit)
            continue;
        // Numbers skipped by the growth hold empty names, which nameOf() returns like an unknown
        // number.
        if (size_t(n) >= names.m_names.size())
            names.m_names.resize(size_t(n) + 1);
        if (names.m_names[size_t(n)].isEmpty())
            names.m_names[size_t(n)] = record.englishName().toUtf8();
    }
    return names;
}

QByteArrayView DxccEnglishNames::nameOf(QByteArrayView dxcc) const
{
    const int n = numberOf(dxcc);
    if (n < 0 || size_t(n) >= m_names.size())
        return {};
    // The view points into m_names, so it must not outlive this object.
    return m_names[size_t(n)];
}
