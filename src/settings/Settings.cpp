#include "settings/Settings.h"

#include "settings/AppPaths.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"

QString LanguageCode()
{
    return readConfigText(openConfig(), ConfigKey::Language);
}

IniFile openConfig() { return IniFile(AppPaths::configFile()); }

IniFile openLanguage() { return IniFile(AppPaths::languageFile(LanguageCode())); }
