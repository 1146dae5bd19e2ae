#pragma once

#include "settings/ConfigKeys.h"

#include <QObject>
#include <map>

// Keeps the start-up flags of [Application] in step with the windows they open: a window shown
// sets its flag, a window closed clears it, so that the windows open at Quit open again at the
// next start. The program's end records the open windows and holds the flags before it closes
// them. A minimized window keeps its flag.
class OpenWindowFlags : public QObject {
    Q_OBJECT
public:
    explicit OpenWindowFlags(QObject *parent = nullptr);

    void watch(QObject *window, ConfigKey flag);
    // Closing windows from now on changes no flag (the program is ending); resume() undoes it.
    void hold() { m_held = true; }
    void resume() { m_held = false; }

signals:
    // A flag could not be written: the operator's message.
    void writeFailed(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(ConfigKey flag, bool open);

    std::map<QObject *, ConfigKey> m_windows;
    bool m_held = false;
};
