// Builds the callsign database (table data(call, state, lotw, eqsl), indexed on call) from its
// text source: one "CALL;STATE;LOTW;EQSL" line per call. Written to a temporary file and
// renamed, so a failed build never leaves a half-filled database behind.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

static int fail(const QString &text)
{
    std::fprintf(stderr, "make_callsign_db: %s\n", qPrintable(text));
    return 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: make_callsign_db SOURCE.txt OUTPUT.sqlite"));
    const QString source = args.at(1);
    const QString output = args.at(2);
    const QString temporary = output + QStringLiteral(".part");

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(source));
    QDir().mkpath(QFileInfo(output).path());
    QFile::remove(temporary);

    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build"));
        db.setDatabaseName(temporary);
        if (!db.open())
            return fail(db.lastError().text());
        QSqlQuery q(db);
        const char *setup[] = {
            "PRAGMA journal_mode=OFF",
            "PRAGMA synchronous=OFF",
            "CREATE TABLE data (call VARCHAR(20) NOT NULL, state VARCHAR(5) NOT NULL DEFAULT '',"
            " lotw VARCHAR(1) NOT NULL DEFAULT '', eqsl VARCHAR(1) NOT NULL DEFAULT '')",
        };
        for (const char *sql : setup) {
            if (!q.exec(QLatin1String(sql)))
                return fail(q.lastError().text());
        }
        db.transaction();
        if (!q.prepare(QStringLiteral("INSERT INTO data (call, state, lotw, eqsl) VALUES (:call, :state, :lotw, :eqsl)")))
            return fail(q.lastError().text());
        QTextStream lines(&in);
        int lineNumber = 0;
        while (!lines.atEnd()) {
            const QString line = lines.readLine();
            ++lineNumber;
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = line.split(QLatin1Char(';'));
            if (f.size() != 4 || f.at(0).isEmpty())
                return fail(QStringLiteral("%1:%2: expected CALL;STATE;LOTW;EQSL").arg(source).arg(lineNumber));
            q.bindValue(QStringLiteral(":call"), f.at(0));
            q.bindValue(QStringLiteral(":state"), f.at(1));
            q.bindValue(QStringLiteral(":lotw"), f.at(2));
            q.bindValue(QStringLiteral(":eqsl"), f.at(3));
            if (!q.exec())
                return fail(q.lastError().text());
            ++rows;
        }
        if (!q.exec(QStringLiteral("CREATE INDEX data_call ON data (call)")))
            return fail(q.lastError().text());
        if (!db.commit())
            return fail(db.lastError().text());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("build"));
    QFile::remove(output);
    if (!QFile::rename(temporary, output))
        return fail(QStringLiteral("cannot write %1").arg(output));
    std::printf("callsign database: %d calls in %s\n", rows, qPrintable(output));
    return 0;
}
