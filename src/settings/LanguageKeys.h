#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Every key the windows read from a language file, per section, in the order they read them.
// The windows load their captions from these lists, and a test checks every shipped language
// against them.
struct LanguageSection {
    QString name;
    QStringList keys;
};

namespace LanguageKeys {

const std::vector<LanguageSection> &all();
QStringList keys(const QString &section);

// Row titles of a statistics grid: prefix followed by 1 .. rowCount-1 (row 0 is the title row).
QStringList rowTitleKeys(const QString &prefix, int rowCount);

} // namespace LanguageKeys
