/*
 * Looks up state and department names in text tables that are kept in memory. Each lookup first
 * compares the file's stamp with the one stored at the last load and reads the file again if they
 * differ. LookupStateName picks the table from the DXCC number and keeps one table object per file
 * for the life of the program.
 */
#include "refdata/StatesTable.h"

#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <memory>

StatesTable::StatesTable(const QString &path) : m_path(path) {}

void StatesTable::refresh()
{
    // The stamp is taken before the reading, so a file changed during the load differs from the
    // stored stamp and is read again at the next lookup.
    const FileStamp stamp = FileStamp::of(m_path);
    if (!stamp.exists)
        throw operatorError(QStringLiteral("FileOpen"), QStringLiteral("Cannot open file \"%1\""), {m_path});
    if (m_loaded && stamp == m_stamp)
        return;
    // Cleared first so that a read that throws leaves the table marked as not loaded, and the next
    // call tries again.
    m_loaded = false;
    const QStringList lines = ReadTextLines(m_path);
    m_names.clear();
    m_values.clear();
    for (const QString &line : lines) {
        // Only the first "=" splits: "A=b=c" gives the name "A" and the value "b=c". Both lists
        // grow together, so an index in one fits the other.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is all name and has an empty value.
        m_names << (eq < 0 ? line : line.left(eq));
        m_values << (eq < 0 ? QString() : line.mid(eq + 1));
    }
    m_stamp = stamp;
    m_loaded = true;
}

QString StatesTable::value(const QString &code)
{
    refresh();
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(code, Qt::CaseInsensitive) == 0)
            return m_values.at(i);
    }
    return QString();
}

namespace {
// The table is rebuilt when the resolved path changes, as it does after AppPaths::setBaseDir picks
// another folder.
StatesTable &tableFor(const char *relative, std::unique_ptr<StatesTable> &table, QString &path)
{
    const QString current = AppPaths::file(QLatin1String(relative));
    if (!table || path != current) {
        table = std::make_unique<StatesTable>(current);
        path = current;
    }
    return *table;
}
} // namespace

QString LookupStateName(const QString &dxcc, const QString &code)
{
    static std::unique_ptr<StatesTable> states, departments;
    static QString statesPath, departmentsPath;
    if (dxcc == QLatin1String("291") || dxcc == QLatin1String("110"))
        return tableFor(AppPaths::StatesUS, states, statesPath).value(code);
    if (dxcc == QLatin1String("227") || dxcc == QLatin1String("214"))
        return tableFor(AppPaths::DeptFR, departments, departmentsPath).value(code);
    return QString();
}
