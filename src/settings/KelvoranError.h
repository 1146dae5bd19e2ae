#pragma once

#include <QString>
#include <stdexcept>

// The program's one exception type. Handlers of user actions catch it and show its text;
// the decode path writes it to standard output.
class KelvoranError : public std::runtime_error {
public:
    explicit KelvoranError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
