#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>

// The start-up benchmark's probe (KELVORAN_STARTUP_PROBE set): once every window shown at the
// start is exposed and painted, prints the time since the given start, the process's processor
// time so far (all threads, from the exec) and the wall-clock time (for the bench script, which
// knows when it started the process), then quits.
class StartupProbe : public QObject {
public:
    explicit StartupProbe(const QElapsedTimer &since) : m_since(since) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Expose && qobject_cast<QWindow *>(watched)) {
            // The window paints while its expose event is handled: the check runs after it.
            QTimer::singleShot(0, this, [this] {
                if (m_done || !everyShownWindowExposed())
                    return;
                m_done = true;
                timespec now{};
                timespec cpu{};
                clock_gettime(CLOCK_REALTIME, &now);
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("startup_ms %.3f\nstartup_cpu_ms %.1f\nshown_at_ns %lld\n", m_since.nsecsElapsed() / 1e6,
                            cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6,
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    static bool everyShownWindowExposed()
    {
        bool any = false;
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (!w->isVisible())
                continue;
            if (!w->isExposed())
                return false;
            any = true;
        }
        return any;
    }

    QElapsedTimer m_since;
    bool m_done = false;
};
