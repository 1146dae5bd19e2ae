#pragma once

#include "settings/KelvoranError.h"

#include <QStringList>
#include <string>

// An error told to the operator in the interface's language: message() is the text of section
// [Errors] of the language file, what() the English text, which is what standard output and the UDP
// window get (scripts read them).
class OperatorError : public KelvoranError {
public:
    OperatorError(const QString &english, const QString &shown)
        : KelvoranError(shown), m_english(english.toStdString()) {}
    const char *what() const noexcept override { return m_english.c_str(); }

private:
    std::string m_english;
};

// %1, %2 ... of a text replaced by the arguments in one pass (an argument holding "%2" stays as it is).
QString fillArguments(const QString &text, const QStringList &args);

// The error of key `key` of section [Errors], `english` being its English text, %1... filled in both.
OperatorError operatorError(const QString &key, const QString &english, const QStringList &args = {});

// The English text of an error (for standard output and the UDP window).
inline QString englishText(const std::exception &error) { return QString::fromUtf8(error.what()); }
