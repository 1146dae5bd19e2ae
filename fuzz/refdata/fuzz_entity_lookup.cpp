// Input: any bytes, used as a decoded call and as a record line. The indexed lookup must give
// exactly the answer of trying every pattern in order.
#include "refdata/EntityRecord.h"
#include "refdata/EntityTable.h"
#include "refdata/TextFields.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
const QString prefixesPath = QStringLiteral(KELVORAN_SOURCE_DIR "/data/resources/prefixes");
const QString entitiesPath = QStringLiteral(KELVORAN_SOURCE_DIR "/data/resources/contrees");

struct Literal {
    std::vector<QRegularExpression> patterns;
    QStringList records;
    Literal()
    {
        for (const QString &p : ReadTextLines(prefixesPath))
            patterns.emplace_back(p);
        records = ReadTextLines(entitiesPath);
    }
    QString lookup(const QString &call) const
    {
        if (EntityTable::isNonCall(call))
            return QString();
        QString result;
        for (size_t i = 0; i < patterns.size(); ++i)
            if (patterns[i].match(call).hasMatch())
                result = records.at(qsizetype(i));
        return result;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static EntityTable table(prefixesPath, entitiesPath);
    static const Literal literal;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const EntityRecord record(text);
    (void)record.fieldCount();
    (void)SplitStateValue(text);
    (void)SplitTextLines(text);

    // A decoded call is at most a few dozen characters: keep 24, cut on a whole code point. A cut
    // through a surrogate pair would leave text that no decoder hands over (the pattern engine
    // refuses it, so the reference would answer nothing while the index still answers).
    qsizetype length = qMin<qsizetype>(text.size(), 24);
    if (length < text.size() && text.at(length).isLowSurrogate())
        --length;
    const QString call = text.left(length);
    if (table.lookup(call) != literal.lookup(call))
        std::abort();
    return 0;
}
