/*
 * Reads the third word of a message sent to the operator into the current contact: locator,
 * report, or a closing "73" that sets the end time and enables logging. It also formats typed
 * reports.
 */
#include "log/AnswerToMe.h"

#include "refdata/Locator.h"
#include "settings/Clock.h"

#include <QRegularExpression>

namespace {

// The locator a third word gives: the whole word when it is a locator, "RR73" signing off.
QString locatorOf(const QString &third)
{
    return third == QLatin1String("RR73") ? QString() : CanonicalLocator(third);
}

// Compiled once: it runs for every decode addressed to the operator.
const QRegularExpression &reportPattern()
{
    static const QRegularExpression re(QStringLiteral("(\\-[0-3][0-9]|\\+[0-3][0-9])"));
    return re;
}

} // namespace

void ParseAnswerToMe(const QString &third, const QString &call, AnswerTarget &target, const Clock &clock)
{
    if (const QString locator = locatorOf(third); !locator.isEmpty())
        target.setLocator(locator);

    // The pattern is not anchored, so "R-07" gives "-07"; the tens digit stops at 3.
    const auto report = reportPattern().match(third);
    if (report.hasMatch()) {
        target.setReportReceived(report.captured(1));
        // Checked after the locator step, so a locator already held is not looked up again.
        if (target.locator().isEmpty())
            target.lookupHeardLocator(call);
    }

    if (third.contains(QLatin1String("73"))) {
        target.setTimeOff(clock.nowUtc().toUTC().toString(QStringLiteral("HHmm")));
        target.enableLogButton();
    }
}

bool ClosesOnly(const QString &third)
{
    if (!third.contains(QLatin1String("73")) || reportPattern().match(third).hasMatch())
        return false;
    // A locator such as "JO73" contains "73" without closing anything.
    return locatorOf(third).isEmpty();
}

// The length alone picks the case: "5" becomes "+05", "-5" becomes "-05", "12" becomes "+12", and
// three characters pass unchanged. Empty or longer text gives an empty string.
QString FormatReport(const QString &text)
{
    switch (text.size()) {
    case 1:
        return QStringLiteral("+0") + text;
    case 2:
        if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))
            return text.left(1) + QLatin1Char('0') + text.mid(1);
        return QLatin1Char('+') + text;
    case 3:
        return text;
    default:
        return {};
    }
}
