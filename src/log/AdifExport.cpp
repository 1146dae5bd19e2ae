#include "log/AdifExport.h"

#include "log/LogDatabase.h"
#include "log/LogHealth.h"
#include "log/ModeNames.h"
#include "refdata/EntityNames.h"
#include "settings/AppPaths.h"
#include "settings/Clock.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <memory>
#include <sqlite3.h>

namespace AdifExportFields {
const std::array<const char *, Count> &names()
{
    static const std::array<const char *, Count> n = {
        "QSO_DATE", "CALL", "TIME_ON", "TIME_OFF", "BAND", "FREQ",    "RST_SENT", "RST_RCVD", "MODE",
        "SUBMODE", "GRIDSQUARE", "CQZ", "ITUZ",   "DXCC",     "COUNTRY", "STATE", "CONT",    "QSL_SENT", "QSL_RCVD"};
    return n;
}
} // namespace AdifExportFields

namespace {
// At most `bytes` bytes of a UTF-8 value, never cutting a character in two.
QByteArrayView cutUtf8(QByteArrayView value, int bytes)
{
    if (value.size() <= bytes)
        return value;
    qsizetype end = bytes;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    return value.first(end);
}

void appendTag(QByteArray &out, const char *name, QByteArrayView value)
{
    out.append('<').append(name).append(':').append(QByteArray::number(value.size())).append('>').append(value);
}

const QString kLogAdif = QStringLiteral("LogADIF");

// What the log holds in STATE for a QSO outside the entities that have states: no state.
constexpr QByteArrayView kNoState = "-";

// The English names of the entities for COUNTRY; without the entity records every row keeps
// its own name.
DxccEnglishNames englishNames()
{
    try {
        return DxccEnglishNames::read(AppPaths::file(QLatin1String(AppPaths::Entities)));
    } catch (const KelvoranError &) {
        return {};
    }
}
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
        // A configuration older than SUBMODE: an FT4 QSO keeps its submode when MODE is written.
        if (!config.hasKey(kLogAdif, QLatin1String(names()[Submode])))
            enabled[Submode] = enabled[Mode];
        exportQsl = config.readBool(kLogAdif, QStringLiteral("ExportQSL"), false);
    }

    AdifExportResult result;
    result.path = outputPath;
    LogConnection connection(QStringLiteral("adif-export"), logPath);
    connection.open();
    QSqlDatabase db = connection.database();

    QList<qint64> ids;
    {
        // Written beside the last export and put in its place only when whole and on disk.
        SafeFileWriter file(outputPath);
        file.write(AdifExportHeader(VersionText(), Clock::current().nowUtc().toString(QStringLiteral("yyyyMMdd hhmmss"))));

        QStringList columns{QStringLiteral("id")};
        for (const char *n : names())
            columns << (n == names()[Submode] ? QStringLiteral("MODE") : QLatin1String(n));
        const QByteArray statement = QStringLiteral("SELECT %1 FROM adif %2ORDER BY QSO_DATE, TIME_ON")
                                         .arg(columns.join(QLatin1Char(',')),
                                              lastOnly ? QStringLiteral("WHERE export='N' ") : QString())
                                         .toUtf8();
        // Stepped directly: the values go from the engine's UTF-8 into the file unconverted.
        sqlite3 *handle = nativeLogHandle(db);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(handle, statement.constData(), int(statement.size()), &stmt, nullptr) != SQLITE_OK)
            throw KelvoranError(QString::fromUtf8(sqlite3_errmsg(handle)));
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, sqlite3_finalize);
        std::array<int, Count> lengths;
        for (int i = 0; i < Count; ++i)
            lengths[i] = LogColumns::declaredLength(QLatin1String(i == Submode ? names()[Mode] : names()[i]));
        // COUNTRY is the entity's English name, as the DXCC list writes it; the log keeps the
        // name in the interface's language.
        const DxccEnglishNames countries = enabled[Country] ? englishNames() : DxccEnglishNames();
        auto column = [stmt](int field) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, field + 1));
            return QByteArrayView(text, text ? sqlite3_column_bytes(stmt, field + 1) : 0);
        };
        QByteArray chunk;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ids << sqlite3_column_int64(stmt, 0);
            for (int i = 0; i < Count; ++i) {
                if (!enabled[i])
                    continue;
                QByteArrayView value = column(i);
                if (i == State && value == kNoState)
                    continue;
                QByteArray adifMode;
                if (i == Mode || i == Submode) {
                    const AdifModeFields fields = AdifModeOfLogMode(QString::fromUtf8(value));
                    adifMode = (i == Mode ? fields.mode : fields.submode).toUtf8();
                    if (i == Submode && adifMode.isEmpty())
                        continue;
                    value = adifMode;
                }
                if (i == Country)
                    if (const QByteArrayView english = countries.nameOf(column(Dxcc)); !english.isEmpty())
                        value = english;
                appendTag(chunk, names()[i], cutUtf8(value, lengths[i]));
            }
            chunk.append("<EOR>\n");
            if (chunk.size() > (1 << 16)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        if (rc != SQLITE_DONE)
            throw KelvoranError(QString::fromUtf8(sqlite3_errmsg(handle)));
        file.write(chunk);
        file.commit();
    }
    result.written = int(ids.size());

    if (lastOnly && !ids.isEmpty()) {
        try {
            LogHealth::requireWritable(logPath); // a damaged log is never written
        } catch (const KelvoranError &e) {
            result.markError = e.message();
            return result;
        }
        const LogWriteTurn turn; // an import running commits first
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
