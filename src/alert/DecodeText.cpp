#include "alert/DecodeText.h"

#include <QRegularExpression>


namespace {

bool isSeparator(QChar c) { return c.unicode() <= 0x20; }

// Compiled once: these run for every decode.
const QRegularExpression &callsignPattern()
{
    static const QRegularExpression re(QStringLiteral("(^[0-9]{0,1}[A-Z]{1,2}[0-9]{1,2}[A-Z]{1,3}|\\w+\\/\\w+)"));
    return re;
}

} // namespace

QStringList DecodeWords(const QString &message)
{
    QStringList words;
    const qsizetype n = message.size();
    qsizetype i = 0;
    while (i < n) {
        if (isSeparator(message[i])) {
            ++i;
            continue;
        }
        if (message[i] == QLatin1Char('"')) {
            const qsizetype close = message.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? n : close;
            words << message.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !isSeparator(message[i]))
            ++i;
        words << message.mid(start, i - start);
    }
    words << message;
    return words;
}

std::optional<DecodeRoles> RolesFromWords(const QStringList &words)
{
    // The last item is the whole message text, not a word.
    const qsizetype wordCount = words.size() - 1;
    if (wordCount < 2)
        return std::nullopt;
    // A directed CQ ("CQ POTA Q1ABC JN05", "CQ NA ...", "CQ TEST ...") names its call after the
    // modifier, like "CQ DX": a word of one to four letters is never a call.
    static const QRegularExpression modifier(QStringLiteral("^[A-Z]{1,4}$"));
    const bool dx = words[1] == QLatin1String("DX")
        || (words[0] == QLatin1String("CQ") && wordCount >= 3 && modifier.match(words[1]).hasMatch());
    const qsizetype callIndex = dx ? 2 : 1;
    // "Q1ABC DX" names no call: the items after "DX" do not exist.
    if (callIndex >= wordCount)
        return std::nullopt;
    // A message that ends at the call has no third word: the whole text after it is no word
    // (and never a locator).
    const QString third = callIndex + 1 < wordCount ? words[callIndex + 1] : QString();
    return DecodeRoles{words[0], words[callIndex], third};
}

QString ModeFromCode(const QString &code)
{
    // The mode characters of WSJT-X 2.6; JT4's is followed by its sub-mode letter.
    static const struct {
        const char *code;
        const char *mode;
    } codes[] = {{"~", "FT8"}, {"+", "FT4"}, {"#", "JT65"}, {"@", "JT9"}, {":", "Q65"},
                 {"`", "FST4"}, {"&", "MSK144"}, {"^", "MSK144"}};
    for (const auto &c : codes)
        if (code == QLatin1String(c.code))
            return QString::fromLatin1(c.mode);
    if (code.startsWith(QLatin1Char('$')) && code.size() <= 2)
        return QStringLiteral("JT4");
    return {};
}

bool MatchesCallsignPattern(const QString &call) { return callsignPattern().match(call).hasMatch(); }

bool FilterDecode(const QString &first, const QString &call, bool onlyCQ, const QString &stationCall)
{
    if (onlyCQ && first != QLatin1String("CQ") && first != stationCall)
        return false;
    return MatchesCallsignPattern(call);
}
