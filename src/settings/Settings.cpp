#include "settings/Settings.h"

#include "settings/AppPaths.h"
#include "settings/IniFile.h"

QString LanguageCode()
{
    return openConfig().readText(QStringLiteral("Generale"), QStringLiteral("Lang"), QStringLiteral("FR"));
}

IniFile openConfig() { return IniFile(AppPaths::configFile()); }

IniFile openLanguage() { return IniFile(AppPaths::languageFile(LanguageCode())); }
