#pragma once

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
Q_DECLARE_METATYPE(SizeLimits)
