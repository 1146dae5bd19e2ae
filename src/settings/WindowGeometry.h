#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QMetaType>
#include <QString>

class IniFile;

// Size limits of a restoring window; 0 means "no limit" on that side.
struct SizeLimits {
    QSize minimum;
    QSize maximum;

    static SizeLimits none() { return {}; }
    static SizeLimits fixed(int w, int h) { return {{w, h}, {w, h}}; }
    static SizeLimits atLeast(int w, int h) { return {{w, h}, {}}; }
    static SizeLimits atMost(int w, int h) { return {{}, {w, h}}; }
    QSize bound(QSize size) const;
};

// The stored geometry of a window (section S, prefix P: P+"T", P+"L", P+"W", P+"H"), with the
// defaults top 400, left 300, 300 × 300, brought within the window's limits.
QRect readWindowGeometry(const IniFile &config, const QString &section, const QString &prefix,
                         const SizeLimits &limits);
void writeWindowGeometry(IniFile &config, const QString &section, const QString &prefix, const QRect &geometry);
// True once the window's size was stored (it has been closed at least once).
bool hasStoredGeometry(const IniFile &config, const QString &section, const QString &prefix);

// Where a window never placed before opens. Its size is its design size brought within its
// limits and the screen's free area; it goes beside the main window where the screen has room
// (right, below, left, above), over it otherwise, and wholly on the screen. Without a main
// window (the main window itself) it is centred across the screen, at its top. `mainFrame` is
// the main window's frame (invalid: none), `frame` the window manager's border around a window.
// The result's top left is the frame's (as QWidget::move takes it), its size the window's own.
QRect firstWindowPlacement(QSize design, const SizeLimits &limits, const QRect &mainFrame, const QRect &screen,
                           const QMargins &frame);
Q_DECLARE_METATYPE(SizeLimits)
