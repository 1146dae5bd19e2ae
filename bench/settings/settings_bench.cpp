// Times LanguageCode() with a configuration file grown to the given size, unchanged between
// calls (each call only looks at the file's stamp) and rewritten before each call (a full read).
//   settings_bench [megabytes=50] [calls=1000]
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using Clock = std::chrono::steady_clock;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir dir;
    AppPaths::setBaseDir(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("init")));
    QByteArray text = "[Generale]\nLang=EN\n[Filler]\n";
    const QByteArray line = "Key0123456789=" + QByteArray(50, 'v') + '\n';
    while (text.size() < qsizetype(megabytes) * 1024 * 1024)
        text += line;
    QFile file(AppPaths::configFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    file.close();

    int en = LanguageCode() == QLatin1String("EN"); // the first call reads the file
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        en += LanguageCode() == QLatin1String("EN");
    const double unchanged = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;

    // One call after the file was replaced: a full read.
    QFile::remove(AppPaths::configFile());
    QFile last(AppPaths::configFile());
    if (!last.open(QIODevice::WriteOnly) || last.write(text) != text.size())
        return 1;
    last.close();
    const auto t = Clock::now();
    en += LanguageCode() == QLatin1String("EN");
    const double changed = std::chrono::duration<double, std::micro>(Clock::now() - t).count();

    std::printf("configuration %d MB: LanguageCode %.1f us per call unchanged (%d calls), %.0f us after a change"
                " (%d/%d answers EN)\n",
                megabytes, unchanged, calls, changed, en, calls + 2);
    return en == calls + 2 ? 0 : 1;
}
