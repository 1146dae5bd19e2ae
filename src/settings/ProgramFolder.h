#pragma once

#include "refdata/ReferenceInstall.h"

#include <QString>
#include <QStringList>

// Lays the shipped data tree into a program folder and refreshes it after an update; the same
// rules serve the install into one folder (cmake --install) and the package's starter, which
// lays /usr/share/kelvoran into the operator's folder at every start.
//
//   - The program's own data (language files, help, reports, map, templates...) is replaced
//     wherever it differs from the shipped one (size or modification time), so a damaged or
//     older file is refreshed and an unchanged one costs one look.
//   - The operator's files are laid only when missing: init/* (configuration, macros, heard
//     locators...), the log and the ADIF folder; the log and the states the program learns
//     (sqlite/learned.sqlite) are never shipped nor touched.
//   - The reference tables that "Update reference data" rewrites are decided in two groups by
//     the dates of resources/sources.dates (ISO dates compare as text): resources/prefixes and
//     resources/contrees follow the country file's date; sqlite/data.sqlite the newer of the
//     LoTW and eQSL dates. A group in place is kept when it is complete and strictly newer than
//     the shipped one; otherwise the shipped files replace it. A date later than tomorrow is no
//     true date (older copies took such dates from a broken server) and counts as unknown.
//     resources/sources.dates then says which dates are in place. A callsign database that
//     still holds the states learned by an older copy (table learned_states, no
//     sqlite/learned.sqlite yet) is kept too, until the program has moved them out.
class ProgramFolder {
public:
    ProgramFolder(const QString &shippedDir, const QString &folder);

    // Lays or refreshes the folder; throws FileWriteError when a file cannot be written.
    void lay();
    // What lay() did that the operator may want to know (files kept, files laid).
    QStringList notes() const { return m_notes; }

private:
    using Dates = RefData::SourceDates;

    static bool isOperatorFile(const QString &relativePath);
    static bool isReferenceFile(const QString &relativePath);
    static Dates readDates(const QString &path);
    bool keepsInstalledTables(const Dates &installed, const Dates &shipped) const;
    bool keepsInstalledCalls(const Dates &installed, const Dates &shipped);
    void layReferenceData();
    void refresh(const QString &relativePath);
    void layIfMissing(const QString &relativePath);
    void writeIfDifferent(const QString &relativePath, const QByteArray &content);
    QString shipped(const QString &relativePath) const;
    QString installed(const QString &relativePath) const;

    QString m_shipped;
    QString m_folder;
    QStringList m_notes;
};
