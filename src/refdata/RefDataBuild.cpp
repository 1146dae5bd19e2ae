/*
 * Turns country files and lists of callsigns into the program's look-up data. BuildEntityTables
 * parses its inputs, merges them into entities with their aliases, fills gaps among the area
 * prefixes and emits two parallel lists, a pattern and its record, in an order where the last
 * matching line wins. The list readers fill one shared CallsignMap, each setting only its own
 * fields, so they can run in any order. CallsignLines and ParseCallsignLines take that map to text
 * and back, and WriteCallsignDb stores it in SQLite. Failures leave as exceptions, with a message
 * key where the operator may have to be told in another language.
 */
#include "refdata/RefDataBuild.h"

#include "settings/KelvoranError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <vector>
#include <array>
#include <map>
#include <optional>
#include <utility>

namespace RefData {

namespace {

// For failures that need no translation: the text goes out as it is, without a key.
[[noreturn]] void fail(const QString &text) { throw KelvoranError(text); }
// For failures with a translation: `key` names the message, and `args` fill %1, %2 and so on in
// both the English text and the translated one.
[[noreturn]] void fail(const char *key, const char *english, const QStringList &args = {})
{
    throw BuildError(key, QString::fromUtf8(english), args);
}

// Where a value was read: a line of the country file in CSV form (told to the operator in their
// language), or a place of the .dat form (`line` 0, the generator's only).
struct Where {
    QString text;
    int line = 0;
};

// Maximum alternatives in one pattern line: keeps each compiled expression far below the
// engine's size limit.
constexpr int Chunk = 250;

// Entity numbers as they stand in the third column of the CSV. The first two get regions by call
// area, and all four take part in the filling of missing area prefixes.
constexpr int Canada = 1;
constexpr int Australia = 150;
constexpr int EuRussia = 54;
constexpr int AsRussia = 15;

using Region = std::pair<QString, QString>; // code, name
using Zones = std::pair<QString, QString>;  // CQ, ITU as written; empty: the entity's
using AliasKey = std::pair<QString, bool>;  // text, exact call

// One prefix or call of an alias list. Empty zones mean that the alias does not override those of
// its entity.
struct Alias {
    QString text;
    bool exact = false;
    QString cq, itu;
};

// One row of the CSV after merging. `wae` is set only for rows whose prefix starts with a star;
// such an area keeps its own zones, continent and aliases but carries the number, names and main
// prefix of its parent. The map holds one entry per text and kind, so VE3 as a prefix and =VE3 as
// an exact call can stand side by side.
struct Entity {
    QString adif, en, fr, prefix, cq, itu, cont;
    std::optional<Region> wae;
    std::map<AliasKey, Zones> aliases;
};

// (ADIF, CQ, ITU, continent, region code, region name)
using RecordKey = std::array<QString, 6>;

// Keyed by the prefix exactly as the CSV writes it, star and lower-case letter included. An area
// absent from here stops a strict build and is left out with a note otherwise.
const QHash<QString, Region> &waeRegions()
{
    static const QHash<QString, Region> regions{
        {"*4U1V", {"4U1V", "Vienna Intl Ctr"}}, {"*GM/s", {"SHI", "Shetland Islands"}},
        {"*IG9", {"IG9", "African Italy"}},     {"*IT9", {"IT9", "Sicily"}},
        {"*JW/b", {"BEA", "Bear Island"}},      {"*TA1", {"TA1", "European Turkey"}},
    };
    return regions;
}

// The three Canadian sets share no series, because the same digit means a different place in each:
// VE1 is Nova Scotia, VO1 Newfoundland and Labrador, VY1 Yukon.
const QSet<QString> CanadaSeries{"CF", "CG", "CJ", "CK", "VA", "VB", "VC", "VE", "VG", "VX", "XL", "XM"};
const QSet<QString> CanadaNlSeries{"VO", "CH", "CY", "VD", "XJ", "XN"};
const QSet<QString> CanadaTerritorySeries{"VY", "CI", "CZ", "VF", "XK", "XO"};
const QSet<QString> AustraliaSeries{"AX", "VH", "VI", "VJ", "VK", "VL", "VM", "VN", "VZ"};

// Suffixes that never name a place; a one-letter prefix is a place only for these letters.
const QSet<QString> NotPlaceSuffixes{"M", "R", "U", "B", "P", "A", "MM", "AM", "QRP", "QRPP", "LH", "J", "T", "X"};
const QSet<QString> PlaceOneLetter{"F", "G", "I", "K", "N", "W"};

// The series picks the table and the digit the row. Pairs without a row, such as VE0 or VO3, have
// no region, which is not an error.
std::optional<Region> canadaArea(const QString &series, const QString &digit)
{
    static const QHash<QString, Region> areas{
        {"1", {"NS", "Nova Scotia"}},   {"2", {"QC", "Quebec"}},   {"3", {"ON", "Ontario"}},
        {"4", {"MB", "Manitoba"}},      {"5", {"SK", "Saskatchewan"}}, {"6", {"AB", "Alberta"}},
        {"7", {"BC", "British Columbia"}}, {"8", {"NT", "Northwest Territories"}},
        {"9", {"NB", "New Brunswick"}},
    };
    static const QHash<QString, Region> territories{
        {"0", {"NU", "Nunavut"}}, {"1", {"YT", "Yukon"}}, {"2", {"PE", "Prince Edward Island"}}};
    if (CanadaSeries.contains(series))
        return areas.contains(digit) ? std::optional<Region>(areas.value(digit)) : std::nullopt;
    if (CanadaNlSeries.contains(series) && (digit == QLatin1String("1") || digit == QLatin1String("2")))
        return Region{"NL", "Newfoundland and Labrador"};
    if (CanadaTerritorySeries.contains(series))
        return territories.contains(digit) ? std::optional<Region>(territories.value(digit)) : std::nullopt;
    return std::nullopt;
}

// The series is ignored since the digit means the same in each Australian one; the parameter is
// there so that areaRegion can call both area functions alike. Digits 0 and 9 have no region.
std::optional<Region> australiaArea(const QString &, const QString &digit)
{
    static const QHash<QString, Region> areas{
        {"1", {"ACT", "Australian Capital Territory"}}, {"2", {"NSW", "New South Wales"}},
        {"3", {"VIC", "Victoria"}}, {"4", {"QLD", "Queensland"}}, {"5", {"SA", "South Australia"}},
        {"6", {"WA", "Western Australia"}}, {"7", {"TAS", "Tasmania"}}, {"8", {"NT", "Northern Territory"}},
    };
    return areas.contains(digit) ? std::optional<Region>(areas.value(digit)) : std::nullopt;
}

// ASCII only, unlike QChar::isUpper and QChar::isDigit, which accept letters and digits of other
// scripts.
bool isUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// "XY9": two letters and a digit.
bool seriesAndDigit(const QString &text) { return text.size() == 3 && isUpper(text[0]) && isUpper(text[1]) && isDigit(text[2]); }

// The region named by the call area a call operates from: a designator such as VE2/ or /VE2,
// else the call's own series with a lone digit after a slash (VE3ABC/2) or its own digit.
template <typename Area>
std::optional<Region> areaRegion(const QString &call, const QSet<QString> &series, Area area)
{
    // A designator anywhere in the call outranks the call's own digit: VE3ABC/VE2 gives series VE
    // and digit 2, Quebec. The first one found decides, even when its area has no region.
    const QStringList parts = call.split(QLatin1Char('/'));
    for (const QString &p : parts) {
        if (seriesAndDigit(p) && series.contains(p.left(2)))
            return area(p.left(2), p.mid(2));
    }
    const QString &first = parts.first();
    // Without a designator, the first part has to start with a known series and a digit. A bare
    // prefix such as VE stops here and gets no region.
    if (first.size() < 3 || !isUpper(first[0]) || !isUpper(first[1]) || !isDigit(first[2]) || !series.contains(first.left(2)))
        return std::nullopt;
    // The call's own digit is the default and the last lone digit after a slash replaces it:
    // VE3ABC/2 starts with 3, Ontario, and ends with 2, Quebec.
    QString digit = first.mid(2, 1);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 1 && isDigit(parts[i][0]))
            digit = parts[i];
    }
    return area(first.left(2), digit);
}

// `text` is the text of an alias, prefix or exact call, so both VE3 and VE3ABC lead to Ontario.
// Entities other than these two have no regions.
std::optional<Region> regionFor(int adif, const QString &text)
{
    if (adif == Canada)
        return areaRegion(text, CanadaSeries | CanadaNlSeries | CanadaTerritorySeries, canadaArea);
    if (adif == Australia)
        return areaRegion(text, AustraliaSeries, australiaArea);
    return std::nullopt;
}

// Python's str(int(text)): an integer with optional blanks and sign, written plainly.
QString integerText(const QString &text, const Where &where)
{
    // Going through an int gives each number one spelling: " 05" and "+5" both become "5". Entity
    // numbers are later compared and looked up as text, so this is what makes them meet.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A line number above 0 means the CSV, whose failures carry a key; the .dat form falls through
    // to the plain failure below.
    if (!ok && where.line > 0)
        fail("ENombrePays", "country file, line %1: \"%2\" is not a number", {QString::number(where.line), text.trimmed().left(40)});
    if (!ok)
        fail(QStringLiteral("%1: \"%2\" is not a number").arg(where.text, text.trimmed().left(40)));
    return QString::number(value);
}

// Splits one alias into text, exact mark, CQ zone and ITU zone: "=VE2ABC(5)[9]" gives VE2ABC,
// exact, "5" and "9". The zones must come in that order. The text can hold only capitals, digits
// and slashes, which is why it can later go into a pattern without escaping.
Alias parseAlias(QString text, bool strict, const Where &where)
{
    static const QRegularExpression rx(QStringLiteral("^(=?)([A-Z0-9/]+)(?:\\((\\d+)\\))?(?:\\[(\\d+)\\])?$"));
    if (!strict) {
        // Later country files may add a position <lat/lon>, a continent {EU} or a time offset ~1.0~;
        // the tables have no use for them.
        static const QRegularExpression extras(QStringLiteral("<[^>]*>|\\{[^}]*\\}|~[^~]*~"));
        // Has to precede the match, because the expression is anchored at both ends and would
        // refuse any of these extras. A strict build leaves them in and so fails on them.
        text.remove(extras);
    }
    const QRegularExpressionMatch m = rx.match(text);
    if (!m.hasMatch() && where.line > 0)
        fail("EAliasPays", "country file, line %1: unexpected alias \"%2\"", {QString::number(where.line), text.left(40)});
    if (!m.hasMatch())
        fail(QStringLiteral("%1: unexpected alias \"%2\"").arg(where.text, text.left(40)));
    return Alias{m.captured(2), !m.captured(1).isEmpty(), m.captured(3), m.captured(4)};
}

// An entity's zones, continent and aliases. BuildEntityTables also puts a CSV row into this shape
// when there is no .dat file, so that the merge has one path.
struct DatEntity {
    QString cq, itu, cont;
    QList<Alias> aliases;
};

// Each byte becomes one character, so decoding itself cannot fail; a stray byte inside an alias is
// refused by parseAlias.
QString decodeAscii(const QByteArray &data) { return QString::fromLatin1(data); }

// Catches an error or login page delivered in place of a list. Only the first 1024 bytes are
// examined, without regard to case.
bool looksLikeWebPage(const QByteArray &data)
{
    const QByteArray head = data.left(1024).trimmed().toLower();
    return head.startsWith('<') || head.contains("<html") || head.contains("<!doctype");
}

// Blocks end with a semicolon; the first line of each is a header with fields ended by colons, the
// rest its aliases. The result is keyed by the eighth header field, the main prefix, which has to
// equal the first column of the CSV for the two files to be joined. A repeated prefix replaces the
// earlier block.
QHash<QString, DatEntity> readCtyDat(const QByteArray &data, bool strict)
{
    QHash<QString, DatEntity> ents;
    const QString text = decodeAscii(data);
    for (QString block : text.split(QLatin1Char(';'))) {
        block = block.trimmed();
        if (block.isEmpty())
            continue;
        const QStringList lines = block.split(QLatin1Char('\n'));
        const QStringList head = lines.first().split(QLatin1Char(':'));
        if (head.size() < 9)
            fail(QStringLiteral("country file (.dat): bad entity header \"%1\"").arg(lines.first().left(60)));
        DatEntity e;
        // `line` stays 0 here, which sends integerText and parseAlias to their plain failures.
        const Where where{QStringLiteral("country file (.dat), %1").arg(head[0].trimmed())};
        e.cq = integerText(head[1], where);
        e.itu = integerText(head[2], where);
        e.cont = head[3].trimmed();
        QString rest = lines.mid(1).join(QLatin1Char(' '));
        // Line breaks and commas both become blanks, so an alias list that spans lines splits in
        // one go.
        rest.replace(QLatin1Char(','), QLatin1Char(' '));
        for (const QString &a : rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            e.aliases << parseAlias(a, strict, where);
        ents.insert(head[7].trimmed(), e);
    }
    return ents;
}

struct CsvRow {
    QString prefix, name, adif, cont, cq, itu;
    QList<Alias> aliases;
};

// Reads one row per line and stops at the first bad one. Nothing is skipped but empty lines, since
// a dropped row would leave its prefixes without an entity.
QList<CsvRow> readCtyCsv(const QByteArray &data, bool strict)
{
    // Tested before any line is split, since a web page would otherwise be reported as a line with
    // too few columns.
    if (looksLikeWebPage(data))
        fail("EPageWebPays", "the country file is a web page, not the list of prefixes");
    QList<CsvRow> rows;
    int number = 0;
    QString last;
    for (QString line : decodeAscii(data).split(QLatin1Char('\n'))) {
        ++number;
        // With CRLF line ends the carriage return would hide the closing semicolon from the tests
        // below.
        while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        last = line;
        const Where where{QStringLiteral("country file, line %1").arg(number), number};
        QStringList f = line.split(QLatin1Char(','));
        if (f.size() < 10)
            fail("EColonnesPays", "country file, line %1: %2 columns instead of 10", {QString::number(number), QString::number(f.size())});
        // Commas past the ninth belong to the alias column. Joining them back brings such text to
        // parseAlias instead of dropping it.
        const QString aliases = f.mid(9).join(QLatin1Char(','));
        CsvRow r{f[0], f[1], integerText(f[2], where), f[3], integerText(f[4], where), integerText(f[5], where), {}};
        QString list = aliases;
        while (list.endsWith(QLatin1Char(';')))
            list.chop(1);
        for (const QString &a : list.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            r.aliases << parseAlias(a, strict, where);
        rows << r;
    }
    if (rows.isEmpty())
        fail("EVidePays", "the country file is empty");
    // Each row ends its alias list with a semicolon, so a last line without one means that the
    // file stops midway. This catches a cut that still left ten columns and readable aliases.
    if (!last.endsWith(QLatin1Char(';')))
        fail("ECoupePays", "the country file is cut short (its last line is incomplete)");
    return rows;
}

// The first column is looked up as text against numbers from integerText, so it must be written
// plainly, without leading zeros. Blank lines and lines starting with # are skipped; any other
// line needs exactly one tab.
QHash<QString, QString> readNamesFr(const QByteArray &data)
{
    QHash<QString, QString> names;
    for (QString line : QString::fromUtf8(data).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 2)
            fail("ENomsFr", "French entity names: expected \"ADIF<TAB>name\": %1", {line.left(60)});
        names.insert(f[0], f[1]);
    }
    return names;
}

// VER and eight digits, 11 characters in all. BuildEntityTables reads the digits as year, month
// and day.
bool isVersionMarker(const QString &text)
{
    if (text.size() != 11 || !text.startsWith(QLatin1String("VER")))
        return false;
    return std::all_of(text.begin() + 3, text.end(), [](QChar c) { return isDigit(c); });
}

// Puts a field between bars when it is empty, holds a blank or starts with a bar, so that the
// fields of a record can be joined by blanks: "Nova Scotia" becomes "|Nova Scotia|" and an empty
// field "||". Bars inside a quoted field are doubled; in a field that needs no quotes they stay
// single.
QString quoteField(const QString &text)
{
    const bool blank = std::any_of(text.begin(), text.end(), [](QChar c) {
        // The four control characters count as blanks here although QChar::isSpace leaves them
        // out.
        return c.isSpace() || (c.unicode() >= 0x1c && c.unicode() <= 0x1f);
    });
    if (text.isEmpty() || blank || text.startsWith(QLatin1Char('|')))
        return QLatin1Char('|') + QString(text).replace(QLatin1String("|"), QLatin1String("||")) + QLatin1Char('|');
    return text;
}

// Sorting and removing duplicates make the pattern depend on the set of items and not on their
// order. The list must not be empty: the result would be "()", which matches the empty text and so
// widens the pattern around it.
QString alternation(QStringList items)
{
    items.sort();
    items.removeDuplicates();
    return items.size() == 1 ? items.first() : QLatin1Char('(') + items.join(QLatin1Char('|')) + QLatin1Char(')');
}

// Duplicates go before the cut, so no text falls into two parts: 600 distinct texts give parts of
// 250, 250 and 100. An empty list gives no part, and therefore no pattern line.
QList<QStringList> chunks(QStringList items)
{
    items.sort();
    items.removeDuplicates();
    QList<QStringList> out;
    for (qsizetype i = 0; i < items.size(); i += Chunk)
        out << items.mid(i, Chunk);
    return out;
}

// The one- or two-letter series of a prefix made of letters and one area digit ("W6", "VE3").
bool seriesPrefix(const QString &text, QString *series, QString *digit)
{
    // W6 splits into W and 6, VE3 into VE and 3. VE has no digit and 3D2 starts with one, so both
    // are refused, and the outputs are then left untouched.
    if (text.size() < 2 || text.size() > 3 || !isDigit(text.back()))
        return false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (!isUpper(text[i]))
            return false;
    *series = text.chopped(1);
    *digit = text.right(1);
    return true;
}

} // namespace

// The last line gets its newline too; an empty list gives no bytes at all.
QByteArray JoinLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += line.toUtf8();
        out += '\n';
    }
    return out;
}

// Line n of `prefixes` belongs to line n of `records`, and a later match overrides an earlier one,
// so the order of the numbered steps below is part of the result. With `strict`, unknown areas,
// missing French names and unexpected alias extras throw; without it the first two become notes
// and the extras are removed.
EntityTables BuildEntityTables(const CountryInput &input)
{
    EntityTables result;
    const bool withDat = !input.dat.isEmpty();
    const QHash<QString, DatEntity> dat = withDat ? readCtyDat(input.dat, input.strict) : QHash<QString, DatEntity>{};
    const QList<CsvRow> rows = readCtyCsv(input.csv, input.strict);
    const QHash<QString, QString> namesFr = readNamesFr(input.namesFr);

    // Maps an entity number to its main row; starred rows are left out because they share the
    // number of their parent. The pointers refer into `rows`, which therefore must stay unchanged
    // until the entities are built.
    QHash<QString, const CsvRow *> byAdifName;
    for (const CsvRow &r : rows)
        if (!r.prefix.startsWith(QLatin1Char('*')))
            byAdifName.insert(r.adif, &r);

    QList<Entity> entities; // one per row (WAE areas included), with merged aliases
    for (const CsvRow &r : rows) {
        DatEntity own{r.cq, r.itu, r.cont, r.aliases};
        const DatEntity *d = &own;
        if (withDat) {
            auto it = dat.constFind(r.prefix);
            // An error even when not strict: once a .dat file is given, zones and continent are
            // taken from it, and this row would have none.
            if (it == dat.constEnd())
                fail(QStringLiteral("the .dat country file has no entity with main prefix %1").arg(r.prefix));
            d = &it.value();
        }
        Entity e;
        // The .dat aliases come first and try_emplace keeps the first entry, so where both files
        // list an alias the zones of the .dat win and the CSV only adds what is missing. Without a
        // .dat file both passes see the same list and the second adds nothing.
        for (const QList<Alias> *src : {&d->aliases, &r.aliases}) {
            for (const Alias &a : *src) {
                if (a.exact && isVersionMarker(a.text)) {
                    result.version = QDate::fromString(a.text.mid(3), QStringLiteral("yyyyMMdd"));
                    continue; // the file's own version marker, not a call
                }
                e.aliases.try_emplace(AliasKey{a.text, a.exact}, Zones{a.cq, a.itu});
            }
        }
        const CsvRow *parent = byAdifName.value(r.adif);
        if (!parent)
            fail("EZonePays", "country file: area %1 belongs to no entity", {r.prefix});
        // A starred row is an area within an entity. Skipping an unknown one drops its aliases as
        // well, so its calls resolve through whatever else matches them, usually the parent.
        if (r.prefix.startsWith(QLatin1Char('*'))) {
            if (!waeRegions().contains(r.prefix)) {
                if (input.strict)
                    fail(QStringLiteral("unknown WAE area %1").arg(r.prefix));
                result.notes << QStringLiteral("unknown WAE area %1 left out").arg(r.prefix);
                continue;
            }
            e.wae = waeRegions().value(r.prefix);
        }
        if (!namesFr.contains(r.adif)) {
            if (input.strict)
                fail(QStringLiteral("no French name for entity %1 %2").arg(r.adif, r.name));
            result.notes << QStringLiteral("no French name for entity %1 %2").arg(r.adif, r.name);
        }
        e.adif = r.adif;
        // Names and main prefix come from the parent, so an area shows under its entity; only the
        // region tells them apart. A missing French name falls back to the English one.
        e.en = parent->name;
        e.fr = namesFr.value(r.adif, parent->name);
        e.prefix = parent->prefix;
        e.cq = d->cq;
        e.itu = d->itu;
        e.cont = d->cont;
        entities << e;
    }

    // Area prefixes the country files leave to their parent, needed for regions and area suffixes.
    QSet<QString> allPrefixes;
    // Prefixes of every entity and area are collected, so that `add` below only fills gaps and
    // never takes a prefix that a country file gave to someone else.
    for (const Entity &e : entities)
        for (const auto &[key, zones] : e.aliases)
            if (!key.second)
                allPrefixes.insert(key.first);
    // Skips areas, which bear the same number, and gives null when the entity is not in the file;
    // its additions are then left out. The pointer goes into `entities`, so nothing may be
    // appended to that list from here on.
    auto mainEntity = [&](int adif) -> Entity * {
        Entity *found = nullptr;
        for (Entity &e : entities)
            if (!e.wae && e.adif == QString::number(adif))
                found = &e;
        return found;
    };
    // Empty zones make the new prefix inherit those of the entity. A prefix already known anywhere
    // is left alone.
    auto add = [&](Entity &e, const QString &text) {
        if (!allPrefixes.contains(text)) {
            e.aliases[AliasKey{text, false}] = Zones{};
            allPrefixes.insert(text);
        }
    };
    // Returns a list of its own, which lets the callers insert into the same alias map while they
    // loop over it.
    auto twoLetterBases = [](const Entity &e) {
        QStringList bases;
        for (const auto &[key, zones] : e.aliases)
            if (!key.second && key.first.size() == 2 && isUpper(key.first[0]) && isUpper(key.first[1]))
                bases << key.first;
        return bases; // the map keeps them sorted
    };
    // VE in the file yields VE1 to VE9 where they are missing, and regionFor can then give each
    // its province. Digit 0 is not added, so VY0 gets its own line only when the file lists it.
    if (Entity *ca = mainEntity(Canada))
        for (const QString &b : twoLetterBases(*ca))
            for (char digit = '1'; digit <= '9'; ++digit)
                add(*ca, b + QLatin1Char(digit));
    // Stops at 8, the last digit for which australiaArea has a region.
    if (Entity *au = mainEntity(Australia))
        for (const QString &b : twoLetterBases(*au))
            for (char digit = '1'; digit <= '8'; ++digit)
                add(*au, b + QLatin1Char(digit));
    // European Russia: the areas 1, 3 to 7 of every series the Asiatic areas use, so that a
    // call signing /3 from Asia resolves to Europe.
    Entity *eu = mainEntity(EuRussia);
    Entity *asia = mainEntity(AsRussia);
    if (eu && asia) {
        QStringList series;
        // The digit 9 identifies a series: UA9 under Asia yields UA, and then UA, UA1 and UA3 to
        // UA7 go to Europe unless already listed.
        for (const auto &[key, zones] : asia->aliases) {
            QString s, digit;
            if (!key.second && seriesPrefix(key.first, &s, &digit) && digit == QLatin1String("9"))
                series << s;
        }
        series.sort();
        series.removeDuplicates();
        for (const QString &s : series) {
            add(*eu, s);
            for (char digit : {'1', '3', '4', '5', '6', '7'})
                add(*eu, s + QLatin1Char(digit));
        }
    }

    // The tables, in the order that makes the last matching line win.
    std::map<RecordKey, QString> records;
    // Stores the finished record line on first use and returns its key, so aliases with equal
    // zones and region share one record. Empty zones fall back to the entity's, a WAE area
    // overrides any region passed in, and no region is written as "-". Names and main prefix are
    // not in the key because they follow from the entity number.
    auto record = [&](const Entity &e, const QString &cq, const QString &itu, std::optional<Region> region) {
        if (e.wae)
            region = e.wae;
        const Region r = region.value_or(Region{"-", "-"});
        const RecordKey key{e.adif, cq.isEmpty() ? e.cq : cq, itu.isEmpty() ? e.itu : itu, e.cont, r.first, r.second};
        if (!records.count(key)) {
            QStringList fields;
            for (const QString &x : {e.fr, e.en, e.adif, e.prefix, key[1], key[2], key[3], r.first, r.second})
                fields << quoteField(x);
            records[key] = fields.join(QLatin1Char(' '));
        }
        return key;
    };

    // The length leads the key, so walking the map yields VE before VE3 and the longer prefix ends
    // up on the later, winning line.
    std::map<std::pair<qsizetype, RecordKey>, QStringList> prefixGroups;
    std::map<RecordKey, QStringList> exactGroups;
    // Keyed by record and area digit, to gather the series that lead to the same record when that
    // digit follows the slash.
    std::map<std::pair<RecordKey, QString>, QStringList> areaGroups;
    std::map<std::pair<qsizetype, RecordKey>, QStringList> suffixGroups;
    QHash<QString, QString> exactOwner;
    // WAE areas first: an exact call listed under both an area and its parent belongs to the area.
    QList<const Entity *> ordered;
    for (const Entity &e : entities)
        if (e.wae)
            ordered << &e;
    for (const Entity &e : entities)
        if (!e.wae)
            ordered << &e;
    for (const Entity *e : ordered) {
        const int adif = e->adif.toInt();
        for (const auto &[alias, zones] : e->aliases) {
            const QString &text = alias.first;
            const RecordKey key = record(*e, zones.first, zones.second, regionFor(adif, text));
            if (alias.second) {
                // The first owner keeps the call. A repeat under the same number is expected,
                // since areas and their parents overlap, and passes silently; one under a
                // different number is noted.
                if (exactOwner.contains(text)) {
                    if (exactOwner.value(text) != e->adif)
                        result.notes << QStringLiteral("%1 listed twice, kept under %2").arg(text, exactOwner.value(text));
                    continue;
                }
                exactOwner.insert(text, e->adif);
                exactGroups[key] << text;
                continue;
            }
            prefixGroups[{text.size(), key}] << text;
            QString series, digit;
            // Only texts such as W6 or VE3 feed the rule for a lone digit after a slash; VE3 adds
            // series VE under digit 3.
            if (seriesPrefix(text, &series, &digit))
                areaGroups[{key, digit}] << series;
            // Without this test a call ending in /M or /P would be moved to the entity that owns
            // that letter as a prefix.
            if (!NotPlaceSuffixes.contains(text) && (text.size() > 1 || PlaceOneLetter.contains(text)))
                suffixGroups[{text.size(), key}] << text;
        }
    }

    // Built by hand because `record` needs an entity. The zones and continent are empty and come
    // out as quoted empty fields, which keeps the count of nine fields.
    const RecordKey maritime{"0", "", "", "", "-", "-"};
    {
        QStringList fields;
        for (const QString &x : {QStringLiteral("Mobile maritime"), QStringLiteral("Maritime Mobile"), QStringLiteral("0"),
                                 QStringLiteral("-"), QString(), QString(), QString(), QStringLiteral("-"), QStringLiteral("-")})
            fields << quoteField(x);
        records[maritime] = fields.join(QLatin1Char(' '));
    }

    // Appends to both lists at once, which keeps them in step. The key must already be in
    // `records`, otherwise `at` throws.
    auto put = [&](const QString &pattern, const RecordKey &key) {
        result.prefixes << pattern;
        result.records << records.at(key);
    };
    // 1. Prefixes, shortest first: the longest matching prefix wins. A hashed call shown as
    //    <CALL> by the decoder still resolves.
    for (const auto &[group, texts] : prefixGroups)
        for (const QStringList &part : chunks(texts))
            put(QStringLiteral("^<?") + alternation(part), group.second);
    // Guantanamo Bay is KG4 with a two-letter suffix only: KG4 with three letters is a US call.
    for (const Entity &e : entities) {
        // KG4ABC first matches the KG4 prefix and is brought back here, so this line has to follow
        // the prefixes. The lookahead refuses a further letter or digit but allows a slash:
        // KG4ABC/P matches, KG4ABCD does not.
        if (e.adif == QLatin1String("291")) {
            put(QStringLiteral("^<?KG4[A-Z]{3}(?![A-Z0-9])"), record(e, {}, {}, std::nullopt));
            break;
        }
    }
    // 2. A lone area digit after the call (VE3ABC/1, UA3ABC/9): the call's series with that digit.
    for (const auto &[group, seriesList] : areaGroups) {
        QStringList series;
        for (const QString &s : seriesList)
            if (allPrefixes.contains(s))
                series << s;
        // An empty alternation would match any call that starts with a digit and ends in this area
        // digit.
        if (!series.isEmpty())
            put(QStringLiteral("^<?") + alternation(series) + QStringLiteral("[0-9][^/]*/") + group.second + QStringLiteral(">?$"),
                 group.first);
    }
    // 3. A prefix given after the call (G4ABC/EA8, W1AW/KH6, DL1ABC/W6).
    for (const auto &[group, texts] : suffixGroups)
        for (const QStringList &part : chunks(texts))
            put(QLatin1Char('/') + alternation(part) + QStringLiteral("[0-9]?(/[A-Z]{1,4})?>?$"), group.second);
    // 4. Maritime and aeronautical mobile count for no entity.
    put(QStringLiteral("/(AM|MM)[0-9]?>?$"), maritime);
    // 5. Exact calls last: they override everything.
    for (const auto &[key, calls] : exactGroups)
        for (const QStringList &part : chunks(calls))
            put(QStringLiteral("^<?") + alternation(part) + QStringLiteral(">?$"), key);
    return result;
}

// Replaces %1 to %9 in a single pass, so a percent sign inside an argument, such as text quoted
// from a bad file, is never expanded again. A placeholder without an argument stays as written,
// and only one digit is read: %12 is the first argument followed by "2".
QString FillText(const QString &text, const QStringList &args)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1') && text[i + 1] <= QLatin1Char('9')) {
            const int n = text[i + 1].unicode() - '1';
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The base class gets the complete English sentence, while the key and the unfilled arguments are
// kept so that the same message can be built in another language.
BuildError::BuildError(const char *key, const QString &english, const QStringList &args)
    : KelvoranError(FillText(english, args)), m_key(QLatin1String(key)), m_args(args)
{
}

// Needs a digit followed by one to five letters, after an optional designator and before any
// number of suffixes: W1AW and EA8/G4ABC/P pass, a word without a digit does not. Only capitals
// match, so callers convert first.
bool IsListedCall(const QString &call)
{
    static const QRegularExpression valid(
        QStringLiteral("^([A-Z0-9]{1,4}/)?[A-Z0-9]{1,3}[0-9]+[A-Z]{1,5}(/[A-Z0-9]{1,5})*$"));
    return valid.match(call).hasMatch();
}

namespace {

// `webPage`: the key of the failure told when the list is a web page.
QStringList listLines(const QByteArray &data, const char *webPage, const QString &what)
{
    if (looksLikeWebPage(data))
        throw BuildError(webPage, QStringLiteral("the %1 is a web page, not the list of calls").arg(what));
    // The empty piece after a final newline is dropped, so that the last entry is the last real
    // line; ReadLotwList relies on this to recognise a cut file.
    QStringList lines = QString::fromLatin1(data).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Marks the listed calls in `calls` and returns the newest upload date, or a null date when no
// line has one. Fields from the other lists are left as they are.
QDate ReadLotwList(const QByteArray &data, CallsignMap &calls)
{
    const QStringList lines = listLines(data, "EPageWebLotw", QStringLiteral("LoTW user list"));
    calls.reserve(calls.size() + lines.size());
    QDate newest;
    qsizetype good = 0, bad = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed().toUpper();
        if (line.isEmpty())
            continue;
        // CALL or CALL,YYYY-MM-DD,HH:MM:SS
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        QDate date;
        if (comma >= 0) {
            const qsizetype second = line.indexOf(QLatin1Char(','), comma + 1);
            const QStringView dateText = QStringView(line).mid(comma + 1, second < 0 ? -1 : second - comma - 1).trimmed();
            date = QDate::fromString(dateText, Qt::ISODate);
            // Once there is a comma, date and time must both be present and valid; a line with the
            // call alone is accepted without a date.
            const bool complete = second >= 0 && date.isValid()
                                  && QTime::fromString(QStringView(line).mid(second + 1).trimmed(), Qt::ISODate).isValid();
            if (!complete) {
                // An incomplete last line with no newline after it means a broken transfer and
                // fails at once. The same defect elsewhere only counts as a bad line.
                if (i == lines.size() - 1 && !data.endsWith('\n'))
                    fail("ECoupeLotw", "the LoTW user list is cut short (its last line is incomplete)");
                ++bad;
                continue;
            }
        }
        const QString call = comma < 0 ? line : line.left(comma).trimmed();
        if (!IsListedCall(call)) {
            ++bad;
            continue;
        }
        ++good;
        CallsignEntry &entry = calls[call];
        entry.lotw = true;
        // A call listed more than once keeps its latest date, whatever the order of the lines.
        if (date.isValid() && (!entry.lotwLastUpload.isValid() || date > entry.lotwLastUpload))
            entry.lotwLastUpload = date;
        if (date.isValid() && (!newest.isValid() || date > newest))
            newest = date;
    }
    // Tolerates one bad line for every four good ones: with 100 good lines, 25 bad pass and 26
    // fail. Entries made before the failure stay in `calls`.
    if (good == 0 || bad * 4 > good)
        fail("EColonnesLotw", "the LoTW user list does not have the expected columns (call, date, time)");
    return newest;
}

// The first line is a header that may carry the date of the list; the return value is that date,
// or a null one if none is found.
QDate ReadEqslList(const QByteArray &data, CallsignMap &calls)
{
    const QStringList lines = listLines(data, "EPageWebEqsl", QStringLiteral("eQSL member list"));
    calls.reserve(calls.size() + lines.size());
    qsizetype good = 0, bad = 0;
    // Starts at 1 to keep the header out of the count of bad lines.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString call = lines[i].trimmed().toUpper();
        if (call.isEmpty())
            continue;
        if (!IsListedCall(call)) {
            ++bad;
            continue;
        }
        ++good;
        calls[call].eqsl = true;
    }
    if (good == 0 || bad * 4 > good)
        fail("EFormeEqsl", "the eQSL member list does not have the expected form (a header line, then one call per line)");
    static const QRegularExpression asOf(QStringLiteral("(\\d{1,2}-[A-Za-z]{3}-\\d{4})"));
    // The month is an English abbreviation, so it is read in the C locale and not in the
    // operator's.
    const QRegularExpressionMatch m = asOf.match(lines.value(0));
    return m.hasMatch() ? QLocale::c().toDate(m.captured(1), QStringLiteral("d-MMM-yyyy")) : QDate();
}

// Lines of CALL;STATE in either case. A line that does not fit is skipped without failure, an
// empty state never erases a known one, and the last line for a call wins.
void ReadStatesList(const QByteArray &data, CallsignMap &calls)
{
    static const QRegularExpression code(QStringLiteral("^[0-9A-Z]{1,3}$"));
    for (const QString &raw : QString::fromUtf8(data).split(QLatin1Char('\n'))) {
        const QStringList f = raw.trimmed().split(QLatin1Char(';'));
        if (f.size() == 2 && IsListedCall(f[0].toUpper()) && code.match(f[1].toUpper()).hasMatch())
            calls[f[0].toUpper()].state = f[1].toUpper();
    }
}

// The map is a hash without a stable order; sorting gives the same output for the same data.
QStringList SortedCalls(const CallsignMap &calls)
{
    QStringList keys = calls.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// One line per call that ParseCallsignLines can read back: W1AW in CT with LoTW but not eQSL gives
// "W1AW;CT;Y;". The fifth field appears only with a valid date, so lines have four or five fields.
QStringList CallsignLines(const CallsignMap &calls)
{
    QStringList lines;
    lines.reserve(calls.size());
    for (const QString &call : SortedCalls(calls)) {
        const auto it = calls.constFind(call);
        QString line = it.key() + QLatin1Char(';') + it->state + QLatin1Char(';') + (it->lotw ? QStringLiteral("Y") : QString()) +
                       QLatin1Char(';') + (it->eqsl ? QStringLiteral("Y") : QString());
        if (it->lotwLastUpload.isValid())
            line += QLatin1Char(';') + it->lotwLastUpload.toString(Qt::ISODate);
        lines << line;
    }
    return lines;
}

// Accepts blank lines and lines starting with #, which still count for the line number in the
// message. Only "Y" sets a flag, and a date that cannot be read becomes a null date, not a
// failure.
CallsignMap ParseCallsignLines(const QByteArray &text)
{
    CallsignMap calls;
    int number = 0;
    for (const QByteArray &raw : text.split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(';'));
        if ((f.size() != 4 && f.size() != 5) || f[0].isEmpty())
            fail(QStringLiteral("line %1: expected CALL;STATE;LOTW;EQSL[;LOTW-DATE]").arg(number));
        CallsignEntry &e = calls[f[0]];
        e.state = f[1];
        e.lotw = f[2] == QLatin1String("Y");
        e.eqsl = f[3] == QLatin1String("Y");
        if (f.size() == 5)
            e.lotwLastUpload = QDate::fromString(f[4], Qt::ISODate);
    }
    return calls;
}

// `path` must not already hold a table named data, since the creation would fail. An error does
// not remove the file, so whatever was written by then stays on disk.
void WriteCallsignDb(const QString &path, const CallsignMap &calls)
{
    // Straight on SQLite: a quarter of a million rows through the Qt driver cost more in
    // variants and named bindings than in the database. The whole file is built in memory (page
    // cache and the index's sort) and written once at the end, so the rebuild does not wait on
    // the disk page by page.
    sqlite3 *db = nullptr;
    QString failure;
    // Keeps the first error only, as later ones tend to follow from it. Once it is set, `exec`
    // does nothing and the remaining steps are passed over down to the clean-up.
    auto check = [&](int rc) {
        if (failure.isEmpty() && rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            failure = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        return failure.isEmpty();
    };
    auto exec = [&](const char *sql) {
        if (failure.isEmpty())
            check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
    };
    if (check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr))) {
        // Without journal and syncs an interrupted write can leave a damaged file, acceptable only
        // because the database is built anew from the map. These settings come before BEGIN, as
        // SQLite does not change them inside a transaction. The negative cache size counts KiB:
        // 262144 is 256 MiB.
        exec("PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=OFF");
        exec("PRAGMA cache_size=-262144");
        exec("PRAGMA temp_store=MEMORY");
        exec("CREATE TABLE data (call VARCHAR(20) NOT NULL, state VARCHAR(5) NOT NULL DEFAULT '',"
             " lotw VARCHAR(1) NOT NULL DEFAULT '', eqsl VARCHAR(1) NOT NULL DEFAULT '',"
             " lotw_date VARCHAR(10) NOT NULL DEFAULT '')");
        exec("BEGIN");
        sqlite3_stmt *insert = nullptr;
        // COALESCE turns the NULL bound for an empty text into '', which the NOT NULL columns
        // accept. The call has no such fallback, so an empty one makes the insert fail.
        if (failure.isEmpty())
            check(sqlite3_prepare_v2(db,
                                     "INSERT INTO data (call, state, lotw, eqsl, lotw_date) VALUES (?, COALESCE(?, ''),"
                                     " COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''))",
                                     -1, &insert, nullptr));
        // SQLITE_STATIC means that SQLite keeps the pointer without copying, so each text bound
        // here must live until the step is done.
        auto bind = [&](int column, const QByteArray &text) {
            return text.isEmpty() ? sqlite3_bind_null(insert, column)
                                  : sqlite3_bind_text(insert, column, text.constData(), int(text.size()), SQLITE_STATIC);
        };
        // In the order of SortedCalls (code point order: UTF-8 bytes compare alike for the
        // listed calls), without looking each call up again.
        std::vector<std::pair<QByteArray, const CallsignEntry *>> rows;
        rows.reserve(size_t(calls.size()));
        for (auto it = calls.cbegin(); it != calls.cend(); ++it)
            rows.emplace_back(it.key().toUtf8(), &it.value());
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        // Lives outside the loop for the sake of the binding: the copies passed to `bind` are
        // temporary but share this buffer, which stays valid after they are gone.
        const QByteArray yes("Y");
        for (auto row = rows.cbegin(); failure.isEmpty() && row != rows.cend(); ++row) {
            const CallsignEntry &entry = *row->second;
            const QByteArray state = entry.state.toUtf8();
            const QByteArray date = entry.lotwLastUpload.isValid() ? entry.lotwLastUpload.toString(Qt::ISODate).toLatin1() : QByteArray();
            check(bind(1, row->first));
            check(bind(2, state));
            check(bind(3, entry.lotw ? yes : QByteArray()));
            check(bind(4, entry.eqsl ? yes : QByteArray()));
            check(bind(5, date));
            check(sqlite3_step(insert));
            // A statement has to be reset before new values can be bound. Old bindings survive a
            // reset, but each row sets all five columns again.
            sqlite3_reset(insert);
        }
        // Must come before the close, which SQLite refuses while a statement is open. A null
        // statement, left by an earlier failure, is accepted.
        sqlite3_finalize(insert);
        // Built after the rows, so the index is sorted once instead of being updated by each
        // insert.
        exec("CREATE INDEX data_call ON data (call)");
        exec("COMMIT");
    }
    // Also reached when opening failed, since SQLite can hand out a handle even then. If the close
    // is refused, the error is recorded while the handle is still valid, and sqlite3_close_v2 then
    // gives it up.
    if (sqlite3_close(db) != SQLITE_OK) {
        check(SQLITE_ERROR);
        sqlite3_close_v2(db);
    }
    // Thrown only now, so that the statement and the database are released on the failing path as
    // well.
    if (!failure.isEmpty())
        fail("EBaseIndicatifs", "callsign database %1: %2", {path, failure});
}

} // namespace RefData
