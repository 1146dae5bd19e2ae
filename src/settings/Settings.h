#pragma once

#include <QString>

class IniFile;

// The configured language code: [Generale] Lang, "FR" when missing; read afresh whenever the
// configuration file changed on disk (size, modification time, identity).
QString LanguageCode();

// Opens the configuration file (a fresh parse at each call).
IniFile openConfig();

// Opens the language file of the configured language.
IniFile openLanguage();
