#pragma once

#include "settings/IniFile.h"

// The texts of one window, read from the language file of the configured language.
// A missing file, section or key gives the empty text (or the default given).
class Captions {
public:
    explicit Captions(const QString &section);
    QString text(const QString &key, const QString &defaultValue = {}) const;
    QString hint(const QString &key) const { return text(key + QLatin1Char('H')); }
    QString shared(const QString &key) const; // from [Generale]

private:
    QString m_section;
    IniFile m_file;
};
