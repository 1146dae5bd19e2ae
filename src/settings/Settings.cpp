#include "settings/Settings.h"

#include "settings/AppPaths.h"
#include "settings/ConfigKeys.h"
#include "settings/FileStamp.h"
#include "settings/IniFile.h"

#include <QMutex>

QString LanguageCode()
{
    // Read afresh whenever the file changed on disk (every write renames a new file over it), and
    // not otherwise: every decode asks, and a large configuration file takes long to parse.
    struct Cache {
        QMutex mutex;
        QString path;
        FileStamp stamp;
        QString code;
    };
    static Cache cache;
    const QString path = AppPaths::configFile();
    const FileStamp stamp = FileStamp::of(path);
    QMutexLocker lock(&cache.mutex);
    if (path != cache.path || !(stamp == cache.stamp) || !stamp.exists) {
        cache.code = readConfigText(IniFile(path), ConfigKey::Language);
        cache.path = path;
        cache.stamp = stamp;
    }
    return cache.code;
}

IniFile openConfig()
{
    IniFile config(AppPaths::configFile());
    config.setSecretKey(configSection(ConfigKey::HamQthPassword), configKeyName(ConfigKey::HamQthPassword));
    return config;
}

IniFile openLanguage() { return IniFile(AppPaths::languageFile(LanguageCode())); }
