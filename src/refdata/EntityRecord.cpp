/*
 * Splits a record line once, on construction, and then reads its fields by position. The named
 * getters go through field(), which checks the range and quotes the whole line in its error.
 */
#include "refdata/EntityRecord.h"

#include "refdata/TextFields.h"
#include "settings/KelvoranError.h"

EntityRecord::EntityRecord(const QString &line) : m_line(line), m_fields(SplitRecord(line)) {}

QString EntityRecord::field(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw KelvoranError(QStringLiteral("Entity record has no field %1: \"%2\"").arg(index).arg(m_line));
    return m_fields.at(index);
}

QString EntityRecord::nameFor(const QString &languageCode) const
{
    const int f = nameField(languageCode);
    // The -1 has to be caught here, because field() would throw on it.
    return f < 0 ? QString() : field(f);
}

int EntityRecord::nameField(const QString &languageCode)
{
    if (languageCode == QLatin1String("FR"))
        return FrenchName;
    if (languageCode == QLatin1String("EN") || languageCode == QLatin1String("DE")
        || languageCode == QLatin1String("FI"))
        return EnglishName;
    return -1;
}
