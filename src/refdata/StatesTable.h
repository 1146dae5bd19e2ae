#pragma once

#include "refdata/TextFields.h"

#include <QString>
#include <QStringList>

// A table of "code=value" lines ("resources/StatesUS", "resources/dept-FR"). The value of a
// code is that of the first line whose name (the text before the first "=") equals the code,
// ignoring letter case. The file is read again when it changes on disk.
class StatesTable {
public:
    explicit StatesTable(const QString &path);

    // Throws KelvoranError when the file cannot be read.
    QString value(const QString &code);

private:
    void refresh();

    QString m_path;
    FileStamp m_stamp;
    bool m_loaded = false;
    QStringList m_names;
    QStringList m_values;
};

// The state or department value of a code: the US state table for DXCC "291" (United States)
// and "110" (Hawaii), the French department table for "227" (France) and "214" (Corsica);
// for any other DXCC number the empty text, without reading anything.
QString LookupStateName(const QString &dxcc, const QString &code);
