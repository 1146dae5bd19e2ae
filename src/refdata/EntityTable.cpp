/*
 * Finds the record of a call as if every pattern were tried in file order and the last match won.
 * load() reads both files and addToIndex() files each pattern under the literal text it needs, or
 * in m_others when it has none. lookup() lets refresh() reload changed files, takes the possible
 * patterns from candidates(), highest index first, and has matches() confirm them until one has a
 * record. Pattern list, hash maps and m_others share the same indexes, so they are rebuilt
 * together.
 */
#include "refdata/EntityTable.h"

#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

bool isLiteralChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '/';
}

// Reads "(LIT|LIT|...)" or a bare "LIT" at pos. Anything else (classes, escapes, empty
// alternatives, a quantifier on the literal) is not a literal set.
bool parseLiterals(const QString &p, qsizetype &pos, QStringList &out)
{
    // On success pos moves past the literals: "(AB|CD)[0-9]" adds AB and CD and leaves pos at "[".
    // On failure pos is unchanged, but out may already hold some alternatives, so the caller must
    // not use them.
    if (pos < p.size() && p.at(pos) == QLatin1Char('(')) {
        QString current;
        for (qsizetype i = pos + 1; i < p.size(); ++i) {
            const QChar c = p.at(i);
            if (isLiteralChar(c)) {
                current += c;
            } else if (c == QLatin1Char('|') || c == QLatin1Char(')')) {
                // An empty alternative would match any text, so the set could not be indexed.
                if (current.isEmpty())
                    return false;
                out << current;
                current.clear();
                if (c == QLatin1Char(')')) {
                    pos = i + 1;
                    return true;
                }
            } else {
                return false;
            }
        }
        return false;
    }
    qsizetype i = pos;
    while (i < p.size() && isLiteralChar(p.at(i)))
        ++i;
    if (i == pos)
        return false;
    out << p.mid(pos, i - pos);
    pos = i;
    return true;
}

void reportFailure(const QString &text)
{
    const QByteArray line = QStringLiteral("Message d'erreur = %1\n").arg(text).toLocal8Bit();
    // Written by length and flushed, so a "%" in a pattern is plain text and the line appears at
    // once.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QString invalidPatternText(int index, const QRegularExpression &rx)
{
    return QStringLiteral("invalid pattern on line %1 of the prefix file: %2")
        .arg(index + 1)
        .arg(rx.errorString());
}

QString missingRecordText(int index)
{
    return QStringLiteral("line %1 of the prefix file has no entity record").arg(index + 1);
}

} // namespace

EntityTable::EntityTable(const QString &prefixesPath, const QString &entitiesPath)
    : m_prefixesPath(prefixesPath), m_entitiesPath(entitiesPath), m_prefixesFile(QFile::encodeName(prefixesPath)),
      m_entitiesFile(QFile::encodeName(entitiesPath))
{
}

bool EntityTable::isNonCall(const QString &call)
{
    return call == QLatin1String("RRR") || call == QLatin1String("RR") || call == QLatin1String("RR73TU")
        || call == QLatin1String("TU73GL");
}

QString EntityTable::loadFailure() const { return m_firstInvalid < 0 ? QString() : m_invalidText; }

void EntityTable::refresh()
{
    // Once loaded, the stamps are read only when the check is due. Until a load has succeeded,
    // each call goes on to the files.
    if (m_loaded && !m_check.due())
        return;
    const FileStamp prefixes = FileStamp::of(m_prefixesFile);
    const FileStamp entities = FileStamp::of(m_entitiesFile);
    if (!prefixes.exists || !entities.exists)
        m_check.expire(); // a missing file is looked for again at the next look-up
    if (!prefixes.exists)
        throw operatorError(QStringLiteral("FileOpen"), QStringLiteral("Cannot open file \"%1\""), {m_prefixesPath});
    if (!entities.exists)
        throw operatorError(QStringLiteral("FileOpen"), QStringLiteral("Cannot open file \"%1\""), {m_entitiesPath});
    if (m_loaded && prefixes == m_prefixesStamp && entities == m_entitiesStamp)
        return;
    // The stamps were taken before the files are read, so a change made during the reading differs
    // from them at a later check and causes another load.
    m_prefixesStamp = prefixes;
    m_entitiesStamp = entities;
    // Stays false if load() throws, which makes the next lookup load again instead of answering
    // from half-replaced data.
    m_loaded = false;
    load();
    m_loaded = true;
}

void EntityTable::load()
{
    const QStringList patterns = ReadTextLines(m_prefixesPath);
    m_records = ReadTextLines(m_entitiesPath);
    ++m_loads;

    m_patterns.clear();
    m_start.clear();
    m_startOrHashed.clear();
    m_afterSlash.clear();
    m_others.clear();
    m_longestStart = m_longestSlash = 0;
    m_firstInvalid = -1;
    m_invalidText.clear();

    m_patterns.reserve(patterns.size());
    for (int i = 0; i < patterns.size(); ++i) {
        Pattern pattern;
        pattern.text = patterns.at(i);
        m_patterns << pattern;
        // Must come before the test below, since addToIndex() decides whether the pattern needs
        // the engine. The other tails come only from plain literals and fixed endings, so they
        // cannot fail to compile.
        addToIndex(i);
        Pattern &added = m_patterns[i];
        if (added.tail == Tail::Regex) {
            added.rx.setPattern(added.text);
            // Only the first bad pattern matters, because the search stops there; later ones are
            // compiled but not reported.
            if (m_firstInvalid < 0 && !added.rx.isValid()) {
                m_firstInvalid = i;
                m_invalidText = invalidPatternText(i, added.rx);
            }
        }
    }
}

void EntityTable::addToIndex(int index)
{
    Pattern &pattern = m_patterns[index];
    const QString &p = pattern.text;
    qsizetype pos = 0;
    Shape shape = Shape::Other;
    // Tested before the plain "^", which would also accept this text and then find no literal at
    // "<".
    if (p.startsWith(QLatin1String("^<?"))) {
        shape = Shape::StartOrHashed;
        pos = 3;
    } else if (p.startsWith(QLatin1Char('^'))) {
        shape = Shape::Start;
        pos = 1;
    } else if (p.startsWith(QLatin1Char('/'))) {
        shape = Shape::AfterSlash;
        pos = 1;
    }
    QStringList literals;
    Tail tail = Tail::Regex;
    if (shape != Shape::Other && parseLiterals(p, pos, literals)) {
        const QString rest = p.mid(pos);
        // A quantifier right after the literals, or an alternation at any level of the rest,
        // can let the pattern match without them: such a pattern is tried at every call.
        const bool safeTail = !rest.contains(QLatin1Char('|'))
            && !(rest.size() > 0 && QStringLiteral("?*+{").contains(rest.at(0)));
        // "^ABC?" also matches "AB", and "^AB|CD" matches a call with CD anywhere, so an index
        // under ABC or AB would miss calls. Patterns that start with "/" keep Tail::Regex whatever
        // follows.
        if (!safeTail)
            shape = Shape::Other;
        else if (shape != Shape::AfterSlash && rest.isEmpty())
            tail = Tail::None;
        else if (shape != Shape::AfterSlash && rest == QLatin1String("$"))
            tail = Tail::End;
        else if (shape != Shape::AfterSlash && rest == QLatin1String(">?$"))
            tail = Tail::HashedEnd;
    } else {
        shape = Shape::Other;
    }
    pattern.shape = shape;
    // A pattern without a usable literal always goes to the engine, whatever tail was worked out
    // above.
    pattern.tail = shape == Shape::Other ? Tail::Regex : tail;
    if (pattern.tail == Tail::End || pattern.tail == Tail::HashedEnd)
        pattern.exact = QSet<QString>(literals.cbegin(), literals.cend());

    QHash<QString, QList<int>> *map = nullptr;
    switch (shape) {
    case Shape::Start: map = &m_start; break;
    case Shape::StartOrHashed: map = &m_startOrHashed; break;
    case Shape::AfterSlash: map = &m_afterSlash; break;
    case Shape::Other: m_others << index; return;
    }
    // A pattern with several literals is listed under each: "^(F|TM)[0-9]" puts its index under
    // both F and TM.
    for (const QString &literal : std::as_const(literals)) {
        (*map)[literal] << index;
        if (shape == Shape::AfterSlash)
            m_longestSlash = std::max(m_longestSlash, literal.size());
        else
            m_longestStart = std::max(m_longestStart, literal.size());
    }
}

void EntityTable::candidates(const QString &call, QList<int> &out) const
{
    // Gathers the patterns whose literal starts the call or follows one of its strokes. This only
    // narrows the choice: patterns with a tail still have to pass matches().
    QString key; // grown one character at a time, without a new allocation per length
    key.reserve(std::max(m_longestStart, m_longestSlash));
    auto collect = [&](const QHash<QString, QList<int>> &map, QStringView text, qsizetype longest) {
        if (map.isEmpty())
            return;
        const qsizetype limit = std::min(text.size(), longest);
        key.resize(0);
        // Looks up each leading piece up to the longest literal: for "F4XYZ" and a longest literal
        // of 3, the keys are F, F4 and F4X.
        for (qsizetype len = 1; len <= limit; ++len) {
            key.append(text.at(len - 1));
            const auto it = map.constFind(key);
            if (it != map.constEnd())
                out += it.value();
        }
    };
    const QStringView view(call);
    collect(m_start, view, m_longestStart);
    collect(m_startOrHashed, view, m_longestStart);
    // Literals never hold "<", so a call shown as "<K1ABC>" is found only by looking past the
    // bracket.
    if (view.startsWith(QLatin1Char('<')))
        collect(m_startOrHashed, view.mid(1), m_longestStart);
    // These patterns are not anchored, so the text after each stroke counts: "VP2V/K1ABC/MM" is
    // searched from "K1ABC/MM" and from "MM".
    for (qsizetype i = 0; i < view.size(); ++i) {
        if (view.at(i) == QLatin1Char('/'))
            collect(m_afterSlash, view.mid(i + 1), m_longestSlash);
    }
    out += m_others;
    // Highest index first lets lookup() stop at the last match in file order. The sort also brings
    // equal indexes together, which unique() needs, as one call can reach a pattern through two
    // literals.
    std::sort(out.begin(), out.end(), std::greater<int>());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool EntityTable::matches(int index, const QString &call) const
{
    // The index must come from candidates() for this same call: Tail::None answers true without
    // looking at the call.
    const Pattern &pattern = m_patterns.at(index);
    switch (pattern.tail) {
    case Tail::None:
        return true; // found through its literal prefix, and nothing else is asked of the call
    case Tail::Regex:
        return pattern.rx.match(call).hasMatch();
    case Tail::End:
    case Tail::HashedEnd:
        break;
    }
    // The whole call is one of the literals, after the optional "<" and before the optional
    // ">"; "$" also matches before a final line feed, as the engine's does.
    QStringView core(call);
    if (pattern.shape == Shape::StartOrHashed && core.startsWith(QLatin1Char('<')))
        core = core.mid(1);
    // With "^<?(AB|CD)>?$", the call "<AB>" becomes "AB>" above, is not listed as such, and is
    // found once the ">" is cut. Each bracket is optional by itself, so "AB>" matches too.
    auto listed = [&](QStringView v) {
        if (pattern.exact.contains(v.toString()))
            return true;
        return pattern.tail == Tail::HashedEnd && v.endsWith(QLatin1Char('>'))
            && pattern.exact.contains(v.chopped(1).toString());
    };
    if (listed(core))
        return true;
    return core.endsWith(QLatin1Char('\n')) && listed(core.chopped(1));
}

QString EntityTable::lookup(const QString &call)
{
    // Comes before refresh(), so these texts get an empty answer even when the files are missing.
    if (isNonCall(call))
        return QString();
    refresh();

    const int patternCount = int(m_patterns.size());
    const int recordCount = int(m_records.size());
    // The loop this stands for stops at the first pattern that does not compile, or at the
    // first matching pattern without a record line.
    const int limit = m_firstInvalid < 0 ? patternCount : m_firstInvalid;
    QList<int> found;
    found.reserve(32);
    candidates(call, found);

    int firstMissing = -1;
    QString result;
    for (int index : std::as_const(found)) {
        if (index >= limit)
            continue;
        if (!matches(index, call))
            continue;
        if (index >= recordCount) {
            firstMissing = index; // descending: the last one seen is the first in file order
            continue;
        }
        result = m_records.at(index);
        break;
    }
    // A missing record wins over a bad pattern because its index is below limit, so the search
    // would have stopped there first. The bad pattern is otherwise reported at each lookup, even
    // when a record was found.
    if (firstMissing >= 0)
        reportFailure(missingRecordText(firstMissing));
    else if (m_firstInvalid >= 0)
        reportFailure(m_invalidText);
    return result;
}

QString EntityTable::lookupLiteral(const QString &call, const QString &prefixesPath, const QString &entitiesPath,
                                   QString *failure)
{
    if (isNonCall(call))
        return QString();
    const QStringList patterns = ReadTextLines(prefixesPath);
    const QStringList records = ReadTextLines(entitiesPath);
    QString result;
    // Runs forward and overwrites result at each match, so the last match wins. An error ends the
    // loop but keeps the record found before it.
    for (int i = 0; i < patterns.size(); ++i) {
        const QRegularExpression rx(patterns.at(i));
        QString error;
        if (!rx.isValid())
            error = invalidPatternText(i, rx);
        else if (rx.match(call).hasMatch()) {
            if (i < records.size())
                result = records.at(i);
            else
                error = missingRecordText(i);
        }
        if (!error.isEmpty()) {
            if (failure)
                *failure = error;
            else
                reportFailure(error);
            break;
        }
    }
    return result;
}

EntityTable &EntityTable::program()
{
    static std::unique_ptr<EntityTable> table;
    const QString prefixes = AppPaths::file(QLatin1String(AppPaths::Prefixes));
    const QString entities = AppPaths::file(QLatin1String(AppPaths::Entities));
    // The table is rebuilt when either path has changed. This destroys the old one, so a returned
    // reference lasts only until then.
    if (!table || table->m_prefixesPath != prefixes || table->m_entitiesPath != entities)
        table = std::make_unique<EntityTable>(prefixes, entities);
    return *table;
}

QString LookupEntity(const QString &call)
{
    // Tested here as well, so that such a text does not even create the shared table.
    if (EntityTable::isNonCall(call))
        return QString();
    return EntityTable::program().lookup(call);
}
