#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The real WSJT-X, run headless by the shared real-wsjtx scripts, as the peer of integration
// tests. They run only with KELVORAN_REAL_WSJTX=1 and the peer's packages installed.
class RealWsjtx {
public:
    // Why the peer cannot run here, or the empty text when it can.
    static QString unavailableReason();
    static QString toolsDir(); // KELVORAN_REAL_WSJTX_TOOLS, or the shared folder

    // One FT8 period holding the messages, as a WAV file WSJT-X can open.
    static bool makeWav(const QString &wavPath, const QStringList &messages);

    RealWsjtx() = default;
    RealWsjtx(const RealWsjtx &) = delete;
    RealWsjtx &operator=(const RealWsjtx &) = delete;
    ~RealWsjtx(); // stops what it started, on failure too

    // Starts WSJT-X for the given seconds, sending to udpPort and decoding the WAV file;
    // workDir receives its private home and "wsjtx.port".
    bool start(quint16 udpPort, const QString &wavPath, const QString &workDir, int seconds,
               const QString &screenshot = {});
    // The script may have ended while the test's event loop ran: QProcess::waitForFinished
    // answers false for a process already gone.
    bool waitForFinished(int msecs)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(msecs);
    }

private:
    QProcess m_process;
};
