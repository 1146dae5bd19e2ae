#pragma once

#include "settings/OperatorError.h"

#include <QString>

// A value the operator typed for a column of the log (grid, QSO edit window, QSO entry), in the
// form it is stored: the form the board's questions, the statistics and the searches compare
// with. A call and a state are in upper case without spaces around them; a locator is
// "AA00aa" (CanonicalLocator), and a text that is not a locator is kept in upper case. Other
// columns are stored as typed.
QString StoredLogValue(const QString &column, const QString &typed);

// A typed value refused because its column cannot hold it: the log would keep it whole and show
// it cut. The message names the value, the column (as the window titles it) and the limit.
class LogValueTooLong : public OperatorError {
public:
    LogValueTooLong(const QString &value, const QString &columnTitle, int limit);
};

// Throws LogValueTooLong when `value` is longer than the column declares.
void RequireFitsColumn(const QString &column, const QString &value, const QString &columnTitle);
