#pragma once

#include <QString>

// The log's one table, as every copy of the program declares it.
QString logSchemaSql();

// Creates the log database with its table when the file is missing. Throws KelvoranError when
// the file cannot be created.
void ensureLogDatabase(const QString &path);
