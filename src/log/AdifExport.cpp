#include "log/AdifExport.h"

#include "log/LogDatabase.h"
#include "settings/AppPaths.h"
#include "settings/Clock.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/Settings.h"

#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace AdifExportFields {
const std::array<const char *, Count> &names()
{
    static const std::array<const char *, Count> n = {
        "QSO_DATE", "CALL", "TIME_ON", "TIME_OFF", "BAND", "FREQ",    "RST_SENT", "RST_RCVD", "MODE",
        "GRIDSQUARE", "CQZ", "ITUZ",   "DXCC",     "COUNTRY", "STATE", "CONT",    "QSL_SENT", "QSL_RCVD"};
    return n;
}
} // namespace AdifExportFields

namespace {
void appendTag(QByteArray &out, const char *name, const QByteArray &value)
{
    out.append('<').append(name).append(':').append(QByteArray::number(value.size())).append('>').append(value);
}

void writeAll(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        throw KelvoranError(QStringLiteral("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString()));
}

const QString kLogAdif = QStringLiteral("LogADIF");
} // namespace

QByteArray AdifExportHeader(const QString &versionText, const QString &timestamp)
{
    QByteArray out("ADIF export from Kelvoran\n\n<ADIF_VER:5>3.0.4\n<PROGRAMID:8>Kelvoran\n");
    appendTag(out, "PROGRAMVERSION", versionText.toUtf8());
    out.append('\n');
    appendTag(out, "CREATED_TIMESTAMP", timestamp.toUtf8());
    out.append("\n<EOH>\n");
    return out;
}

QByteArray AdifQsoLine(const std::array<QString, AdifExportFields::Count> &values,
                       const std::array<bool, AdifExportFields::Count> &enabled)
{
    QByteArray line;
    for (int i = 0; i < AdifExportFields::Count; ++i)
        if (enabled[i])
            appendTag(line, AdifExportFields::names()[i], values[i].toUtf8());
    line.append("<EOR>");
    return line;
}

AdifExportResult ExportADIF(bool lastOnly) { return ExportADIF(lastOnly, logDatabasePath(), AppPaths::file(AppPaths::AdifExport)); }

AdifExportResult ExportADIF(bool lastOnly, const QString &logPath, const QString &outputPath)
{
    using namespace AdifExportFields;
    // The keys are read once for the export (each QSO of it is written with the same fields).
    std::array<bool, Count> enabled{};
    bool exportQsl = false;
    {
        const IniFile config = openConfig();
        for (int i = 0; i < Count; ++i)
            enabled[i] = config.readInt(kLogAdif, QLatin1String(names()[i]), 0) == 1;
        exportQsl = config.readBool(kLogAdif, QStringLiteral("ExportQSL"), false);
    }

    AdifExportResult result;
    result.path = outputPath;
    LogConnection connection(QStringLiteral("adif-export"), logPath);
    connection.open();
    QSqlDatabase db = connection.database();

    QList<qint64> ids;
    {
        QSaveFile file(outputPath);
        if (!file.open(QIODevice::WriteOnly))
            throw KelvoranError(QStringLiteral("Cannot create \"%1\": %2").arg(outputPath, file.errorString()));
        writeAll(file, AdifExportHeader(VersionText(),
                                        Clock::current().nowUtc().toString(QStringLiteral("yyyyMMdd hhmmss"))));

        QStringList columns{QStringLiteral("id")};
        for (const char *n : names())
            columns << QLatin1String(n);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QString statement = QStringLiteral("SELECT %1 FROM adif %2ORDER BY QSO_DATE, TIME_ON")
                                      .arg(columns.join(QLatin1Char(',')),
                                           lastOnly ? QStringLiteral("WHERE export='N' ") : QString());
        if (!query.exec(statement))
            throw KelvoranError(sqlErrorText(query.lastError()));
        std::array<QString, Count> values;
        std::array<int, Count> lengths;
        for (int i = 0; i < Count; ++i)
            lengths[i] = LogColumns::declaredLength(QLatin1String(names()[i]));
        QByteArray chunk;
        while (query.next()) {
            ids << query.value(0).toLongLong();
            for (int i = 0; i < Count; ++i)
                values[i] = enabled[i] ? cutToDeclaredLength(query.value(i + 1).toString(), lengths[i]) : QString();
            chunk.append(AdifQsoLine(values, enabled)).append('\n');
            if (chunk.size() > (1 << 16)) {
                writeAll(file, chunk);
                chunk.clear();
            }
        }
        if (query.lastError().isValid())
            throw KelvoranError(sqlErrorText(query.lastError()));
        writeAll(file, chunk);
        if (!file.commit())
            throw KelvoranError(QStringLiteral("Cannot write \"%1\": %2").arg(outputPath, file.errorString()));
    }
    result.written = int(ids.size());

    if (lastOnly && !ids.isEmpty()) {
        QSqlQuery mark(db);
        const bool ok =
            db.transaction() &&
            mark.prepare(exportQsl ? QStringLiteral("UPDATE adif SET export='Y', QSL_SENT=CASE WHEN QSL_SENT='N' "
                                                    "THEN 'Y' ELSE QSL_SENT END WHERE id=?")
                                   : QStringLiteral("UPDATE adif SET export='Y' WHERE id=?"));
        bool marked = ok;
        for (qsizetype i = 0; marked && i < ids.size(); ++i) {
            mark.bindValue(0, ids[i]);
            marked = mark.exec();
        }
        if (marked)
            marked = db.commit();
        if (!marked) {
            result.markError = sqlErrorText(mark.lastError().isValid() ? mark.lastError() : db.lastError());
            db.rollback();
        }
    }
    return result;
}
