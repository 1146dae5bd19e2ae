#include "settings/Captions.h"

#include "settings/Settings.h"

Captions::Captions(const QString &section) : m_section(section), m_file(openLanguage()) {}

QString Captions::text(const QString &key, const QString &defaultValue) const
{
    return m_file.readText(m_section, key, defaultValue);
}

QString Captions::shared(const QString &key) const
{
    return m_file.readText(QStringLiteral("Generale"), key, QString());
}
