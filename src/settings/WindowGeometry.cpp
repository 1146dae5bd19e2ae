#include "settings/WindowGeometry.h"

#include "settings/IniFile.h"

#include <algorithm>

QSize SizeLimits::bound(QSize size) const
{
    int w = size.width();
    int h = size.height();
    if (minimum.width() > 0) w = std::max(w, minimum.width());
    if (minimum.height() > 0) h = std::max(h, minimum.height());
    if (maximum.width() > 0) w = std::min(w, maximum.width());
    if (maximum.height() > 0) h = std::min(h, maximum.height());
    return {w, h};
}

QRect readWindowGeometry(const IniFile &config, const QString &section, const QString &prefix,
                         const SizeLimits &limits)
{
    const int top = config.readInt(section, prefix + QLatin1Char('T'), 400);
    const int left = config.readInt(section, prefix + QLatin1Char('L'), 300);
    const int width = config.readInt(section, prefix + QLatin1Char('W'), 300);
    const int height = config.readInt(section, prefix + QLatin1Char('H'), 300);
    return QRect(QPoint(left, top), limits.bound(QSize(width, height)));
}

void writeWindowGeometry(IniFile &config, const QString &section, const QString &prefix, const QRect &geometry)
{
    IniUpdate update(config);
    config.writeInt(section, prefix + QLatin1Char('T'), geometry.top());
    config.writeInt(section, prefix + QLatin1Char('L'), geometry.left());
    config.writeInt(section, prefix + QLatin1Char('W'), geometry.width());
    config.writeInt(section, prefix + QLatin1Char('H'), geometry.height());
    update.commit();
}
