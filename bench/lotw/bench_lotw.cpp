// A LoTW sync on a realistic log: 10,000 confirmations (a report as the service sends it) matched
// against a 100,000-QSO log and written in one transaction, on a thread of its own while the main
// thread's events are timed (target under 2 s, the window answering). The floor: the same number
// of look-ups in plain SQL through the log's index on (CALL, MODE, BAND, ...) and updates by id, in
// one transaction on a copy of the log.
//   bench_lotw [QSOS=100000] [CONFIRMATIONS=10000]
#include "LogGenerator.h"

#include "log/LogDatabase.h"
#include "log/LotwSync.h"
#include "settings/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {
const QString kData = QStringLiteral(KELVORAN_SOURCE_DIR "/data/");

// Builds one ADIF field. The length is the count of UTF-8 bytes, not of QString characters, so an
// accented letter counts for two. field("CALL", "K1ABC") gives <CALL:5>K1ABC and a newline.
QByteArray field(const char *name, const QString &value)
{
    const QByteArray v = value.toUtf8();
    return '<' + QByteArray(name) + ':' + QByteArray::number(v.size()) + '>' + v + '\n';
}

// A picked row of the log. The rows stay in memory because they serve twice, to write the report
// and to drive the plain SQL look-ups, so both timings work on the same QSOs.
struct Qso {
    QString call, band, mode, date, time;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int qsos = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int confirmations = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
    QTemporaryDir dir;
    const QString base = dir.path() + QLatin1Char('/');
    // Set before logDatabasePath() is called below, so that the paths are worked out from the
    // temporary directory.
    AppPaths::setBaseDir(base);
    QDir().mkpath(base + QStringLiteral("init"));
    QDir().mkpath(base + QStringLiteral("sqlite"));
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), kData + QStringLiteral("resources"), base}) != 0 ||
        !QFile::copy(kData + QStringLiteral("init/Kelvoran.ini"), base + QStringLiteral("init/Kelvoran.ini"))) {
        std::fprintf(stderr, "cannot lay the program tree\n");
        return 1;
    }
    const QString logPath = logDatabasePath();
    QElapsedTimer timer;
    timer.start();
    generateLog(logPath, qsos, kData);
    {
        LogConnection connection(QStringLiteral("indexes"), logPath); // the program's indexes, WAL
        connection.open();
        connection.close();
    }
    std::printf("generated %d QSOs in %.2f s\n", qsos, timer.elapsed() / 1000.0);

    // Confirmations of unconfirmed QSOs, their times a few minutes off as the other station logged them.
    std::vector<Qso> picked;
    {
        // The braces matter: db and the query must be gone before removeDatabase is called, since
        // Qt warns about a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pick"));
        db.setDatabaseName(logPath);
        db.open();
        QSqlQuery q(db);
        // The ORDER BY scatters the picks over the log in a repeatable order: id 1 sorts at 7919
        // and id 13 at 102947 % 100003 = 2944, so 13 comes first. The length tests guarantee the
        // HHMM form that the slicing of the time below relies on. A NULL in QSL_RCVD fails the <>
        // test, so such rows are left out.
        q.exec(QStringLiteral("SELECT CALL, BAND, MODE, QSO_DATE, TIME_ON FROM adif WHERE QSL_RCVD <> 'Y' "
                              "AND length(QSO_DATE) = 8 AND length(TIME_ON) = 4 ORDER BY (id * 7919) % 100003 LIMIT %1")
                   .arg(confirmations));
        while (q.next())
            picked.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                              q.value(4).toString()});
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pick"));
    // The header declares five characters for the record count, hence the zero padding: 250
    // becomes 00250. The count is that of the rows found, which can be fewer than were asked for.
    QByteArray report = "ARRL Logbook of the World Status Report\n<PROGRAMID:4>LoTW\n<APP_LoTW_NUMREC:5>" +
                        QByteArray::number(picked.size()).rightJustified(5, '0') + "\n<eoh>\n";
    for (const Qso &q : picked) {
        const int minute = q.time.mid(2, 2).toInt();
        // Capping at 59 keeps the shifted time within its hour, so neither the hour nor the date
        // has to change: 1204 becomes 1207, and 1458 becomes 1459.
        const QString time = q.time.left(2) + QStringLiteral("%1").arg(qMin(59, minute + 3), 2, 10, QLatin1Char('0'));
        report += field("APP_LoTW_OWNCALL", QStringLiteral("F4XYZ")) + field("CALL", q.call) +
                  field("BAND", q.band.toUpper()) + field("MODE", q.mode) + field("APP_LoTW_MODEGROUP", QStringLiteral("DATA")) +
                  field("QSO_DATE", q.date) + field("TIME_ON", time + QStringLiteral("00")) +
                  field("QSL_RCVD", QStringLiteral("Y")) + field("QSLRDATE", QStringLiteral("20261205")) +
                  field("CQZ", QStringLiteral("14")) + "<eor>\n";
    }
    report += "<APP_LoTW_EOF>\n";
    const QString floorPath = base + QStringLiteral("sqlite/floor.sqlite");
    // Copied before the sync writes to the log, so the plain SQL updates start from the same
    // unconfirmed rows.
    QFile::copy(logPath, floorPath);
    std::printf("report: %d confirmations, %.1f MB\n", int(picked.size()), report.size() / 1e6);

    // The sync as the window runs it, the main thread's events timed meanwhile.
    lotw::SyncSummary summary;
    qint64 syncMs = 0;
    // The lambda writes summary and syncMs by reference without a lock. That holds because the
    // main thread reads them only after thread->wait().
    QThread *thread = QThread::create([&] {
        QElapsedTimer t;
        t.start();
        summary = lotw::ReportSync(logPath, lotw::SkipTexts::fromLanguageFile()).run(report);
        syncMs = t.elapsed();
    });
    QElapsedTimer gap;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart() returns the time since the previous tick and starts counting again, so an idle
        // loop gives about 10 ms and a blocked one gives the length of the block.
        longestGap = qMax(longestGap, gap.restart());
    });
    // finished is emitted on the worker thread, and naming app as the receiver queues quit to the
    // main thread. It is therefore delivered inside app.exec(), even when the sync ends before the
    // loop starts.
    QObject::connect(thread, &QThread::finished, &app, &QCoreApplication::quit);
    gap.start();
    tick.start();
    thread->start();
    app.exec();
    thread->wait();
    delete thread;
    std::printf("sync: %d received, %d confirmed, %d already, %d unmatched, %d ambiguous in %lld ms%s\n",
                summary.received, summary.confirmed, summary.alreadyConfirmed, int(summary.unmatched.size()),
                int(summary.ambiguous.size()), syncMs, summary.error.isEmpty() ? "" : " ERROR");
    std::printf("meanwhile: longest wait of the main thread's events %lld ms (10 ms timer)\n", longestGap);

    // The floor: the same look-ups through the index, plain SQL, one transaction.
    qint64 floorMs = 0;
    int found = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(floorPath);
        db.open();
        QElapsedTimer t;
        t.start();
        // One transaction for the whole loop; otherwise each update would be committed on its own
        // and the time would mostly measure commits.
        db.transaction();
        QSqlQuery find(db), update(db);
        find.prepare(QStringLiteral("SELECT id FROM adif WHERE CALL = ? AND MODE = ? AND BAND = ? AND QSO_DATE = ?"));
        update.prepare(QStringLiteral("UPDATE adif SET QSL_RCVD='Y' WHERE id = ?"));
        for (const Qso &q : picked) {
            find.bindValue(0, q.call);
            find.bindValue(1, q.mode);
            find.bindValue(2, q.band);
            find.bindValue(3, q.date);
            find.exec();
            if (find.next()) {
                ++found;
                update.bindValue(0, find.value(0));
                update.exec();
            }
            // Resets the SELECT, which may still have rows to give, before it is bound again for
            // the next QSO.
            find.finish();
        }
        db.commit();
        // Taken after the commit, so the figure includes preparing the statements and writing the
        // transaction, but not opening the database.
        floorMs = t.elapsed();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    std::printf("floor: %d indexed look-ups (%d found) and updates in %lld ms\n", int(picked.size()), found, floorMs);
    // A floor under 1 ms reads as 0, and the ratio is then printed as 0 instead of dividing by
    // zero.
    std::printf("ratio sync / floor: %.2f\n", floorMs > 0 ? double(syncMs) / double(floorMs) : 0.0);
    // Only an error text or the time decides the exit code; the counts and the ratio are printed
    // for reading.
    const bool ok = summary.error.isEmpty() && syncMs < 2000;
    std::printf("%s: sync under 2 s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
