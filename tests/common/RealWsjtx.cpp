/*
 * Lets a test run the real WSJT-X through two bash scripts found in toolsDir(). An empty
 * unavailableReason() means the run may go ahead; makeWav() then turns messages into a recording,
 * whose path can be handed to start(). The started script stays in m_process until the destructor
 * ends it.
 */
#include "common/RealWsjtx.h"

#include <QFile>
#include <QStandardPaths>

QString RealWsjtx::unavailableReason()
{
    if (qEnvironmentVariable("KELVORAN_REAL_WSJTX") != QLatin1String("1"))
        return QStringLiteral("set KELVORAN_REAL_WSJTX=1 to run against the real WSJT-X");
    for (const char *tool : {"wsjtx", "ft8sim", "sox", "xdotool", "Xvfb"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    return {};
}

QString RealWsjtx::toolsDir()
{
    // The script names are appended directly, so the path must end in a slash.
    QString dir = qEnvironmentVariable("KELVORAN_REAL_WSJTX_TOOLS", QStringLiteral("/work/shared/tools/real-wsjtx/"));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool RealWsjtx::makeWav(const QString &wavPath, const QStringList &messages)
{
    QProcess make;
    make.start(QStringLiteral("bash"), QStringList{toolsDir() + QStringLiteral("make-wav.sh"), wavPath} + messages);
    return make.waitForFinished(60000) && QFile::exists(wavPath);
}

bool RealWsjtx::start(quint16 udpPort, const QString &wavPath, const QString &workDir, int seconds,
                      const QString &screenshot)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // WSJT-X shows its window on the Xvfb display
    env.insert(QStringLiteral("WORK"), workDir);
    env.insert(QStringLiteral("UDP_PORT"), QString::number(udpPort));
    env.insert(QStringLiteral("WITH_AUDIO"), QStringLiteral("0"));
    env.insert(QStringLiteral("OPEN_WAV"), wavPath);
    if (!screenshot.isEmpty())
        env.insert(QStringLiteral("SHOT"), screenshot);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral("bash"), {toolsDir() + QStringLiteral("run-real-wsjtx.sh"), QString::number(seconds)});
    // True means only that bash has started; WSJT-X itself may not be up yet.
    return m_process.waitForStarted();
}

RealWsjtx::~RealWsjtx()
{
    // The script stops what it started when it is terminated.
    if (m_process.state() != QProcess::NotRunning) {
        // A QProcess destroyed while running kills its process outright, so the script gets up to
        // 30 seconds to clean up first.
        m_process.terminate();
        m_process.waitForFinished(30000);
    }
}
