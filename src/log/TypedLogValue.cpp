/*
 * Turns typed text into its stored form and, separately, refuses a value too long for its column;
 * the length check measures exactly the text it is given, so spaces not yet trimmed count.
 */
#include "log/TypedLogValue.h"

#include "log/LogDatabase.h"
#include "refdata/Locator.h"

QString StoredLogValue(const QString &column, const QString &typed)
{
    // Column names match case-sensitively: "CALL" turns " f4abc " into "F4ABC", while "call" would
    // leave it untouched.
    if (column == QLatin1String("CALL") || column == QLatin1String("STATE"))
        return typed.trimmed().toUpper();
    if (column == QLatin1String("GRIDSQUARE")) {
        const QString text = typed.trimmed();
        const QString locator = CanonicalLocator(text);
        return locator.isEmpty() ? text.toUpper() : locator;
    }
    return typed;
}

namespace {
OperatorError tooLong(const QString &value, const QString &columnTitle, int limit)
{
    return operatorError(QStringLiteral("LogValueTooLong"),
                         QStringLiteral("\"%1\" is too long for the column %2 (at most %3 characters): the value was not "
                                        "changed."),
                         {value, columnTitle, QString::number(limit)});
}
} // namespace

LogValueTooLong::LogValueTooLong(const QString &value, const QString &columnTitle, int limit)
    : OperatorError(tooLong(value, columnTitle, limit))
{
}

void RequireFitsColumn(const QString &column, const QString &value, const QString &columnTitle)
{
    const int limit = LogColumns::declaredLength(column);
    // Length is counted in UTF-8 bytes: with a limit of 6, "ÉÉÉÉ" takes 8 and is refused. A limit
    // of zero or less disables the check.
    if (limit > 0 && value.toUtf8().size() > limit)
        throw LogValueTooLong(value, columnTitle, limit);
}
