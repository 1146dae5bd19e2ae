// The log window's grid alone on a large log (offscreen; bench/log/log-window.sh measures the window as
// the operator opens it): the first rows painted after the opening,
// the memory of the program with the grid shown once every id is read, and a jump to the
// oldest row (the navigator's "last", or Ctrl+End) painted.
//   bench_log_grid_offscreen LOG.sqlite [RUNS=5]
#include "log/LogDatabase.h"
#include "log/LogResultSet.h"
#include "settings/KelvoranError.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_log_grid_offscreen LOG.sqlite [RUNS]\n");
        return 2;
    }
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    std::vector<double> first, all, oldest;
    long rss = 0;
    int rows = 0;
    QString lastCall;
    try {
        for (int i = 0; i < runs; ++i) {
            LogResultSet rs(args[1]);
            QTableView view;
            view.resize(700, 600);
            view.setModel(&rs);
            view.show();
            QElapsedTimer t;
            t.start();
            rs.open(QStringLiteral("SELECT * FROM adif ORDER BY QSO_DATE DESC ,TIME_ON DESC"));
            view.viewport()->repaint();
            first.push_back(t.nsecsElapsed() / 1e6);
            rs.fetchAll();
            all.push_back(t.nsecsElapsed() / 1e6);
            rows = rs.rowCount();
            rss = std::max(rss, rssKiB());
            t.start();
            view.scrollToBottom();
            view.setCurrentIndex(rs.index(rs.rowCount() - 1, 1));
            view.viewport()->repaint();
            oldest.push_back(t.nsecsElapsed() / 1e6);
            lastCall = rs.value(rs.rowCount() - 1, QStringLiteral("CALL"));
        }
    } catch (const KelvoranError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("log window grid on %d rows (%d runs, medians): first rows painted %.1f ms; every id read %.0f ms; "
                "oldest row painted %.1f ms after the jump; program RSS with the grid shown %ld MiB (oldest: %s)\n",
                rows, runs, median(first), median(all), median(oldest), rss / 1024, qPrintable(lastCall));
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
    return 0;
}
