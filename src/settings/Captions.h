#pragma once

#include "settings/IniFile.h"

#include <memory>

// The texts of one window, read from the language file of the configured language. A key the
// file does not hold (or a missing file) takes the built-in caption of the default language;
// a key known to neither gives the empty text (or the default given).
class Captions {
public:
    explicit Captions(const QString &section);

    // What is wrong with the configured language file for the main window (missing file, or
    // [Main] keys it lacks), in a sentence for the operator; empty when nothing is.
    static QString languageFileProblem();
    QString text(const QString &key, const QString &defaultValue = {}) const;
    QString hint(const QString &key) const { return text(key + QLatin1Char('H')); }
    QString shared(const QString &key) const; // from [Generale]

private:
    QString m_section;
    std::shared_ptr<const IniFile> m_file; // shared by every window while the file is unchanged
};
