// Timings of one redraw of the locator map (the squares of the log read and painted on a fresh
// copy of the map) for a few selections:
// - as the map does it: one connection per redraw, the whole log's listing (which gives the
//   total) and the selection's listing, counts taken from the listings;
// - the same statements run literally: the total count, the listing and the selection's count,
//   each on a connection of its own, one painter per square.
// Medians of wall-clock time and of the thread's processor time; the ratio is literal / map on
// processor time.
//   map_bench [LOG.sqlite] [REDRAWS=15]   (without a file, a 100,000-QSO log is generated)
#include "../log/LogGenerator.h"

#include "log/LogDatabase.h"
#include "map/LocatorGrid.h"
#include "map/WorkedSquares.h"
#include "settings/KelvoranError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Timing {
    double median, cpu; // wall-clock median; median of the thread's processor time (the machine may be shared)
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Timing measure(int runs, const std::function<int()> &redraw, int *squares)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = threadCpuMs();
        *squares = redraw();
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

int literalCount(const QString &path, const QString &sql, const MapSelection &s, int serial)
{
    const QString name = QStringLiteral("literal-%1").arg(serial);
    int n = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw KelvoranError(QStringLiteral("cannot open ") + path);
        QSqlQuery q(db);
        q.prepare(sql);
        if (sql.contains(QLatin1String(":band")))
            q.bindValue(QStringLiteral(":band"), s.band);
        if (sql.contains(QLatin1String(":mod")))
            q.bindValue(QStringLiteral(":mod"), s.mode);
        if (!q.exec())
            throw KelvoranError(q.lastError().text());
        n = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

int literalDraw(const QString &path, const MapSelection &s, QImage &picture, int serial)
{
    const QString name = QStringLiteral("literal-list-%1").arg(serial);
    int n = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw KelvoranError(QStringLiteral("cannot open ") + path);
        QSqlQuery q(db);
        const QString sql = WorkedSquaresSql::listStatement(s);
        q.prepare(sql);
        if (sql.contains(QLatin1String(":band")))
            q.bindValue(QStringLiteral(":band"), s.band);
        if (sql.contains(QLatin1String(":mod")))
            q.bindValue(QStringLiteral(":mod"), s.mode);
        if (!q.exec())
            throw KelvoranError(q.lastError().text());
        while (q.next()) {
            LocatorGrid::drawSquare(picture, q.value(0).toString());
            ++n;
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir scratch;
    QString path = args.size() > 1 ? args[1] : QString();
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 15;
    try {
        if (path.isEmpty()) {
            path = scratch.filePath(QStringLiteral("log.sqlite"));
            QElapsedTimer t;
            t.start();
            generateLog(path, 100000, QStringLiteral(KELVORAN_SOURCE_DIR "/data"));
            std::printf("generated 100000 QSOs in %.2f s\n", t.elapsed() / 1000.0);
        }
        {
            // The program's first writing connection adds the log's indexes, as at start-up.
            QElapsedTimer t;
            t.start();
            LogConnection writer(QStringLiteral("indexes"), path);
            writer.open();
            std::printf("first opening (indexes added when missing): %.0f ms\n", double(t.elapsed()));
        }
        const QImage blank = QImage(QStringLiteral(KELVORAN_SOURCE_DIR "/data/map/world.jpg"))
                                 .convertToFormat(QImage::Format_RGB32);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM adif"));
            std::printf("%s: %d QSOs, %d redraws per selection\n", qPrintable(path), q.next() ? q.value(0).toInt() : 0,
                        runs);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rows"));

        const std::vector<MapSelection> selections = {{"All", ""}, {"All", "FT8"}, {"20m", ""}, {"20m", "JT65"}};
        WorkedSquaresQuery query(path);
        int serial = 0;
        std::printf("%-16s %8s %12s %12s %12s %12s %7s\n", "selection", "squares", "map wall", "map cpu",
                    "literal wall", "literal cpu", "ratio");
        for (const MapSelection &s : selections) {
            int drawn = 0, drawnLiteral = 0;
            const Timing kept = measure(runs, [&] {
                QImage picture = blank;
                const WorkedSquares w = query.load(s);
                LocatorGrid::drawSquares(picture, w.squares);
                return int(w.squares.size());
            }, &drawn);
            const Timing literal = measure(runs, [&] {
                QImage picture = blank;
                literalCount(path, WorkedSquaresSql::totalStatement(), s, ++serial);
                const int n = literalDraw(path, s, picture, ++serial);
                literalCount(path, WorkedSquaresSql::countStatement(s), s, ++serial);
                return n;
            }, &drawnLiteral);
            std::printf("%-16s %8d %9.1f ms %9.1f ms %9.1f ms %9.1f ms %6.2fx%s\n",
                        qPrintable(s.band + QLatin1Char('/') + (s.mode.isEmpty() ? QStringLiteral("all") : s.mode)),
                        drawn, kept.median, kept.cpu, literal.median, literal.cpu, literal.cpu / kept.cpu,
                        drawn == drawnLiteral ? "" : "  (square counts differ)");
        }
    } catch (const KelvoranError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
