/*
 * Records in the configuration which watched windows are open, by filtering their show and hide
 * events. watch() ties a window to its flag, eventFilter() picks out the events that count, and
 * write() stores the new state.
 */
#include "settings/OpenWindowFlags.h"

#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/Settings.h"

#include <QEvent>

OpenWindowFlags::OpenWindowFlags(QObject *parent) : QObject(parent) {}

void OpenWindowFlags::watch(QObject *window, ConfigKey flag)
{
    m_windows[window] = flag;
    window->installEventFilter(this);
    // Without this the map would keep a dead pointer, and a later object at the same address could
    // be taken for the old window.
    connect(window, &QObject::destroyed, this, [this, window] { m_windows.erase(window); });
}

bool OpenWindowFlags::eventFilter(QObject *watched, QEvent *event)
{
    // The window system's own show and hide (minimizing, another desktop) are not the operator's.
    const bool shown = event->type() == QEvent::Show, hidden = event->type() == QEvent::Hide;
    if ((shown || hidden) && !event->spontaneous() && !m_held) {
        if (auto it = m_windows.find(watched); it != m_windows.end())
            write(it->second, shown);
    }
    // The base filter returns false, so the window still receives the event.
    return QObject::eventFilter(watched, event);
}

void OpenWindowFlags::write(ConfigKey flag, bool open)
{
    try {
        IniFile config = openConfig();
        // An unchanged flag causes no write.
        if (readConfigBool(config, flag) != open)
            writeConfigBool(config, flag, open);
    } catch (const KelvoranError &e) {
        emit writeFailed(e.message());
    }
}
