/*
 * Fills a new SQLite log with random but repeatable contacts. The entity list is read first, then
 * shuffled and weighted; a pool of stations is drawn from it, and each row picks one station and
 * adds its own date, times, band, mode, reports and confirmation. Stations point into the entity
 * list, so that list must stay unchanged until the last row is written. The draws share one seeded
 * generator, so adding, removing or moving a draw changes what follows for the same seed.
 */
#include "LogGenerator.h"

#include "log/LogDatabase.h"
#include "log/LogSchema.h"
#include "settings/KelvoranError.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The fields stay text from the resource files to the INSERT. The dxcc number, compared as a
// string, is the key that joins the two lists.
struct Entity {
    QString prefix, dxcc, name, cq, itu, cont;
};

std::vector<Entity> readEntities(const QString &dataDir)
{
    // contrees: French name, English name, DXCC, prefix, CQ, ITU, continent, region code, region
    // name; names with spaces are written between bars.
    std::map<QString, Entity> byNumber;
    // This file is required and its absence throws, while a missing DXCC.csv only leads to the
    // fallback at the end of the function.
    QFile contrees(dataDir + QStringLiteral("/resources/contrees"));
    if (!contrees.open(QIODevice::ReadOnly))
        throw KelvoranError(QStringLiteral("cannot read %1").arg(contrees.fileName()));
    // Matches either a run between two bars or a run without spaces, so "|A B| C" gives "A B" and
    // "C" once the bars are removed.
    static const QRegularExpression token(QStringLiteral(R"(\|[^|]*\||\S+)"));
    QTextStream in(&contrees);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        QStringList f;
        for (auto it = token.globalMatch(line); it.hasNext();)
            f << it.next().captured(0).remove(QLatin1Char('|'));
        // Short lines are skipped, and the first line for a DXCC number wins over later ones.
        if (f.size() < 7 || byNumber.count(f[2]))
            continue;
        byNumber[f[2]] = Entity{f[3], f[2], f[0], f[4], f[5], f[6]};
    }
    // DXCC.csv gives the usual prefix of each current entity.
    QFile list(dataDir + QStringLiteral("/resources/DXCC.csv"));
    std::vector<Entity> entities;
    if (list.open(QIODevice::ReadOnly)) {
        QTextStream csv(&list);
        // The first line holds no entity and is dropped.
        csv.readLine();
        while (!csv.atEnd()) {
            const QStringList f = csv.readLine().split(QLatin1Char(';'));
            if (f.size() < 3)
                continue;
            // An entity found only in the CSV still gets a usable row: zones "0" and continent
            // "EU". For the others just the prefix is replaced by the one from the CSV.
            Entity e = byNumber.count(f[1]) ? byNumber[f[1]] : Entity{{}, f[1], f[2], "0", "0", "EU"};
            e.prefix = f[0];
            entities.push_back(e);
        }
    }
    // Without any row from the CSV, the entities of contrees are used with their own prefixes.
    if (entities.empty())
        for (auto &[n, e] : byNumber)
            entities.push_back(e);
    return entities;
}

// Keeps the part before the first "=", so "CA=California" gives "CA"; lines without "=" are
// ignored. A file that can't be opened gives an empty list, and the stations then keep "-" as
// their state.
QStringList readCodes(const QString &file)
{
    QStringList codes;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.contains(QLatin1Char('=')))
                codes << line.section(QLatin1Char('='), 0, 0);
        }
    return codes;
}

} // namespace

int generateLog(const QString &path, int qsos, const QString &dataDir, quint32 seed)
{
    // The old file goes first, so that the rows are not added to an earlier log. The INSERT below
    // relies on the next call for its adif table.
    QFile::remove(path);
    ensureLogDatabase(path);
    const std::vector<Entity> entities = readEntities(dataDir);
    const QStringList states = readCodes(dataDir + QStringLiteral("/resources/StatesUS"));
    const QStringList departments = readCodes(dataDir + QStringLiteral("/resources/dept-FR"));
    QRandomGenerator rng(seed);

    // The busy entities of a European station first: a Zipf-like weight by rank after shuffling
    // the list, with the USA, Germany, Italy, France and England at the top.
    std::vector<int> order(entities.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Shuffles indexes and leaves the entities where they are. Each position from the end swaps
    // with a random one at or before it.
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[rng.bounded(quint32(i))]);
    const QStringList top = {"291", "230", "248", "227", "223", "281", "54", "339", "209", "263"};
    // Runs backwards because each hit moves to the front: "209" is moved first and "291" last,
    // which leaves "291" at rank 1. A number that is not in the list is passed over.
    for (int t = top.size() - 1; t >= 0; --t)
        for (size_t i = 0; i < order.size(); ++i)
            if (entities[order[i]].dxcc == top[t]) {
                const int e = order[i];
                order.erase(order.begin() + i);
                order.insert(order.begin(), e);
                break;
            }
    std::vector<double> cumulative;
    double sum = 0;
    // Running sums of the weights: rank 1 adds 1, rank 2 about 0.467, so the first two entries are
    // 1 and 1.467.
    for (size_t rank = 0; rank < order.size(); ++rank)
        cumulative.push_back(sum += 1.0 / std::pow(double(rank + 1), 1.1));
    auto pickEntity = [&]() -> const Entity & {
        const double x = rng.generateDouble() * sum;
        // The first running sum not below x names the rank: with the sums 1 and 1.467, x = 1.2
        // falls on rank 2. The min keeps the index inside the list if rounding puts x past the
        // end.
        const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), x);
        return entities[order[std::min<size_t>(it - cumulative.begin(), order.size() - 1)]];
    };

    // A pool of stations; a station keeps its call, entity, locator and state across QSOs.
    struct Station {
        QString call, grid, state;
        const Entity *entity;
    };
    std::vector<Station> stations;
    // Two stations for every five QSOs, and at least 100: 100,000 QSOs draw on 40,000 stations.
    const int poolSize = std::max(100, qsos * 2 / 5);
    stations.reserve(poolSize);
    auto letter = [&](char from, int count) { return QChar(from + int(rng.bounded(count))); };
    for (int i = 0; i < poolSize; ++i) {
        const Entity &e = pickEntity();
        QString call = e.prefix.isEmpty() ? QStringLiteral("X") : e.prefix;
        // The call needs a digit before its suffix: a prefix "F" becomes for example "F4", while
        // one that already ends in a digit is kept.
        if (!call.back().isDigit())
            call += QChar('0' + int(rng.bounded(10)));
        const int suffix = 1 + int(rng.bounded(3));
        for (int k = 0; k < suffix; ++k)
            call += letter('A', 26);
        // Four characters between AA00 and RR99; about one station in five gets two more letters,
        // A to X.
        QString grid = QString(letter('A', 18)) + letter('A', 18) + letter('0', 10) + letter('0', 10);
        if (rng.bounded(5) == 0)
            grid += QString(letter('A', 24)) + letter('A', 24);
        QString state = QStringLiteral("-");
        if (e.dxcc == QLatin1String("291") && !states.isEmpty())
            state = states[rng.bounded(states.size())];
        else if (e.dxcc == QLatin1String("227") && !departments.isEmpty())
            state = departments[rng.bounded(departments.size())];
        stations.push_back({call.left(15), grid, state, &e});
    }

    struct BandPick {
        const char *band, *freq;
        int weight;
    };
    const BandPick bands[] = {{"160m", "1.840", 3}, {"80m", "3.573", 8}, {"60m", "5.357", 2}, {"40m", "7.074", 18},
                              {"30m", "10.136", 10}, {"20m", "14.074", 25}, {"17m", "18.100", 10}, {"15m", "21.074", 9},
                              {"12m", "24.915", 5}, {"10m", "28.074", 7}, {"6m", "50.313", 4}, {"2m", "144.174", 1}};
    int bandTotal = 0;
    for (const auto &b : bands)
        bandTotal += b.weight;

    // The block below ends the query and the database handle before removeDatabase, since Qt
    // requires that nothing still uses a connection when it is removed.
    const QString name = QStringLiteral("generator");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw KelvoranError(db.lastError().text());
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // One transaction around all rows; otherwise SQLite would commit every INSERT by itself,
        // which is far slower.
        db.transaction();
        q.prepare(QStringLiteral(
            "INSERT INTO adif (QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,RST_SENT,RST_RCVD,MODE,GRIDSQUARE,CQZ,ITUZ,"
            "DXCC,COUNTRY,STATE,CONT,QSL_SENT,QSL_RCVD,export) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        const QDate first(2013, 1, 1);
        const qint64 days = first.daysTo(QDate(2026, 12, 1));
        for (int i = 0; i < qsos; ++i) {
            // Chronological, as a log fills; regulars (low indexes) come back more often.
            const double u = rng.generateDouble();
            // Squaring u favours low indexes: u = 0.5 in a pool of 40,000 gives station 10,000, so
            // half of the QSOs go to the first quarter of the pool.
            const Station &s = stations[std::min<int>(poolSize - 1, int(poolSize * u * u))];
            // Multiplies before dividing, as days / qsos would be 0 for a large log. The date
            // never goes back from one row to the next.
            const QDate date = first.addDays(days * i / qsos);
            const int minute = int(rng.bounded(1440));
            const QString timeOn = QStringLiteral("%1%2").arg(minute / 60, 2, 10, QChar('0')).arg(minute % 60, 2, 10, QChar('0'));
            // Ends one to three minutes later and wraps at midnight: a start at 2359 can end at
            // 0000.
            const int off = (minute + 1 + int(rng.bounded(3))) % 1440;
            const QString timeOff = QStringLiteral("%1%2").arg(off / 60, 2, 10, QChar('0')).arg(off % 60, 2, 10, QChar('0'));
            int pick = int(rng.bounded(bandTotal));
            const BandPick *band = &bands[0];
            // Subtracts weights until the draw goes below zero. A draw of 12 leaves 9 after 160m,
            // 1 after 80m and -1 after 60m, so 60m is taken.
            for (const auto &b : bands)
                if ((pick -= b.weight) < 0) {
                    band = &b;
                    break;
                }
            const int m = int(rng.bounded(10));
            const QString mode = m < 7 ? QStringLiteral("FT8") : m < 9 ? QStringLiteral("JT65") : QStringLiteral("JT9");
            auto report = [&] {
                // Gives -24 to +10, written with a sign and two digits, such as -07 or +03.
                const int r = -24 + int(rng.bounded(35));
                return QStringLiteral("%1%2").arg(r < 0 ? '-' : '+').arg(std::abs(r), 2, 10, QChar('0'));
            };
            const bool confirmed = rng.bounded(10) < 3;
            // The values follow the column order of the INSERT, because they are bound by
            // position. A confirmed QSO is marked sent as well as received; the others are marked
            // sent half of the time. The last 40 rows get export "N".
            const QVariantList values = {date.toString(QStringLiteral("yyyyMMdd")), timeOn, timeOff, s.call,
                                         QString::fromLatin1(band->band), QString::fromLatin1(band->freq), report(),
                                         report(), mode, s.grid, s.entity->cq, s.entity->itu, s.entity->dxcc,
                                         s.entity->name.left(40), s.state, s.entity->cont,
                                         confirmed || rng.bounded(2) ? QStringLiteral("Y") : QStringLiteral("N"),
                                         confirmed ? QStringLiteral("Y") : QStringLiteral("N"),
                                         i >= qsos - 40 ? QStringLiteral("N") : QStringLiteral("Y")};
            for (int v = 0; v < values.size(); ++v)
                q.bindValue(v, values[v]);
            if (!q.exec())
                throw KelvoranError(q.lastError().text());
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return int(entities.size());
}
