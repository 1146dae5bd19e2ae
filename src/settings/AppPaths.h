#pragma once

#include <QString>
#include <QStringList>

// Every data file lives at a fixed path below the program folder: the directory of the
// executable, or the one named by --folder (see setBaseDirFromArguments); the working
// directory is never used. Tests point the base directory at a scratch tree.
namespace AppPaths {

QString baseDir(); // ends with "/"
void setBaseDir(const QString &dir);
// "--folder DIR" (or "--folder=DIR") among the program's arguments names another program folder
// than the executable's (the package's starter names one in the operator's home); a relative DIR
// is taken from the working directory.
void setBaseDirFromArguments(const QStringList &arguments);
QString file(const QString &relativePath);

inline constexpr const char *Config = "init/Kelvoran.ini";
inline constexpr const char *DecodeLocators = "init/decodeloc.kvl";
inline constexpr const char *CallsignDb = "sqlite/data.sqlite";
inline constexpr const char *LearnedStates = "sqlite/learned.sqlite";
inline constexpr const char *LogDb = "sqlite/log.sqlite";
inline constexpr const char *LogSchema = "sqlite/log-schema.sql";
inline constexpr const char *HamInfo = "init/haminfo.kvl";
inline constexpr const char *Cluster = "init/cluster.txt";
inline constexpr const char *Prefixes = "resources/prefixes";
inline constexpr const char *Entities = "resources/contrees";
inline constexpr const char *StatesUS = "resources/StatesUS";
inline constexpr const char *DeptFR = "resources/dept-FR";
inline constexpr const char *DxccList = "resources/DXCC.csv";
inline constexpr const char *Macros = "init/macro.ini";
inline constexpr const char *AdifExport = "adif/KelvoranExport.adi";
inline constexpr const char *Icon = "icons/kelvoran.svg";

QString configFile();
QString languageFile(const QString &code);

} // namespace AppPaths

// The version text appended to the main window's title and written into ADIF exports.
QString VersionText();
