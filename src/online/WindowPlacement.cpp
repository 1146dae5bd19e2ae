/*
 * Applies a window's stored geometry, or its design size within the limits when none is stored.
 */
#include "online/WindowPlacement.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QWidget>

void restoreWindowPlacement(QWidget *window, const QString &section, const QString &prefix, QSize design,
                            const SizeLimits &limits)
{
    // The width key alone decides: prefix "AFenLog" looks for "AFenLogW".
    const bool stored = openConfig().hasKey(section, prefix + QLatin1Char('W'));
    RestoreWindowGeometry(window, section, prefix, limits);
    if (!stored)
        window->resize(limits.bound(design));
}
