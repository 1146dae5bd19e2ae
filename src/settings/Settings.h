#pragma once

#include <QString>

class IniFile;

// The configured language code: [Generale] Lang, "FR" when missing; read afresh at each call.
QString LanguageCode();

// Opens the configuration file (a fresh parse at each call).
IniFile openConfig();

// Opens the language file of the configured language.
IniFile openLanguage();
