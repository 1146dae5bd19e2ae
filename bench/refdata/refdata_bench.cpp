// Times LookupEntity over 10,000 mixed calls with the delivered prefix and entity files, and
// the literal method (read both files, try every pattern) on a sample of the same calls.
//   refdata_bench [calls=10000] [literal-sample=200]
#include "refdata/EntityTable.h"
#include "refdata/TextFields.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Converts to a floating-point count, so parts of a microsecond are kept; an integer duration
// would cut a fast look-up down to 0.
double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The fields take the unit of the values given to stats(), here microseconds.
struct Stats {
    double median, p99, mean, max;
};

// Takes its own copy because it sorts. v must not be empty, since v.back() and the indexes need at
// least one value. With 200 values the median is v[100], the upper of the two middle ones, and p99
// is v[198].
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v)
        sum += x;
    return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))], sum / double(v.size()),
            v.back()};
}

QStringList mixedCalls(int count)
{
    // Real-world forms and one call per entity, then made-up calls on every entity's prefix
    // with the suffixes operators add, in a fixed pseudo-random order.
    QStringList seeds;
    const QString dir = QStringLiteral(KELVORAN_SOURCE_DIR "/tests/refdata/");
    // Only the text before the first space is taken as the call, and lines starting with # are
    // skipped.
    for (const QString &line : ReadTextLines(dir + QStringLiteral("refdata-calls.txt")))
        if (!line.startsWith(QLatin1Char('#')))
            seeds << line.section(QLatin1Char(' '), 0, 0);
    QStringList prefixes;
    for (const QString &line : ReadTextLines(dir + QStringLiteral("refdata-samples.tsv"))) {
        seeds << line.section(QLatin1Char('\t'), 0, 0);
        prefixes << line.section(QLatin1Char('\t'), 0, 0).left(3);
    }
    QRandomGenerator rng(20260101);
    // The empty entries are weights: five of the twelve leave a made-up call without a suffix.
    const QStringList suffixes{"", "", "", "", "", "/P", "/M", "/QRP", "/MM", "/EA8", "/1", "/9"};
    QStringList calls = seeds;
    while (calls.size() < count) {
        QString call = prefixes.at(int(rng.bounded(prefixes.size())));
        // Cuts the three characters back to their last digit, so that letters can follow: K1A
        // becomes K1. With no digit nothing is left, and 9AB leaves only 9; both are replaced by K
        // and a random digit.
        while (!call.isEmpty() && !call.back().isDigit())
            call.chop(1);
        if (call.isEmpty() || call.size() < 2)
            call = QStringLiteral("K") + QString::number(rng.bounded(10));
        for (int i = 0, n = 1 + int(rng.bounded(3)); i < n; ++i)
            call += QChar(u'A' + rng.bounded(26));
        call += suffixes.at(int(rng.bounded(suffixes.size())));
        if (rng.bounded(10) == 0)
            call = QStringLiteral("F/") + call;
        calls << call;
    }
    // The seeds alone can exceed count, in which case the loop above adds nothing and the list is
    // cut here. Cutting before the shuffle keeps the first seeds, not a random choice.
    calls = calls.mid(0, count);
    std::shuffle(calls.begin(), calls.end(), rng);
    return calls;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int literalSample = argc > 2 ? std::atoi(argv[2]) : 200;
    const QString prefixes = QStringLiteral(KELVORAN_SOURCE_DIR "/data/resources/prefixes");
    const QString entities = QStringLiteral(KELVORAN_SOURCE_DIR "/data/resources/contrees");
    const QStringList calls = mixedCalls(count);

    EntityTable table(prefixes, entities);
    auto t0 = Clock::now();
    // Timed on its own so that reading and compiling the files does not count in the figures of
    // the indexed look-ups.
    table.lookup(QStringLiteral("K1ABC"));
    const double loadMs = micros(Clock::now() - t0) / 1000.0;

    std::vector<double> indexed;
    indexed.reserve(size_t(calls.size()));
    int resolved = 0;
    for (const QString &call : calls) {
        t0 = Clock::now();
        const QString record = table.lookup(call);
        indexed.push_back(micros(Clock::now() - t0));
        resolved += record.isEmpty() ? 0 : 1;
    }

    std::vector<double> literal;
    int disagreements = 0;
    // Spreads the sample over the whole list: 10000 calls and a sample of 200 give a step of 50,
    // so indexes 0, 50 up to 9950. The inner max avoids a division by zero, the outer one a step
    // of 0 that would never advance.
    const int step = std::max(1, int(calls.size()) / std::max(1, literalSample));
    for (int i = 0; i < calls.size() && int(literal.size()) < literalSample; i += step) {
        t0 = Clock::now();
        const QString record = EntityTable::lookupLiteral(calls.at(i), prefixes, entities);
        literal.push_back(micros(Clock::now() - t0));
        // The indexed answer is fetched again after the time is taken, so the comparison does not
        // weigh on the literal method's figure.
        disagreements += record == table.lookup(calls.at(i)) ? 0 : 1;
    }

    const Stats a = stats(indexed);
    std::printf("patterns: %lld, first lookup (read and compile both files): %.1f ms\n",
                static_cast<long long>(table.patternCount()), loadMs);
    std::printf("indexed LookupEntity, %d calls (%d resolved): median %.2f us, p99 %.2f us, mean %.2f us, max %.1f us\n",
                int(calls.size()), resolved, a.median, a.p99, a.mean, a.max);
    // A sample of 0 leaves no values, and stats() cannot take an empty list.
    if (!literal.empty()) {
        const Stats b = stats(literal);
        std::printf("literal method, %d of the calls: median %.0f us, p99 %.0f us, mean %.0f us\n",
                    int(literal.size()), b.median, b.p99, b.mean);
        std::printf("ratio of medians: %.0fx; answers that differ: %d\n", b.median / a.median, disagreements);
    }
    // The exit code depends on the two methods agreeing on the sample, not on speed.
    return disagreements == 0 ? 0 : 1;
}
