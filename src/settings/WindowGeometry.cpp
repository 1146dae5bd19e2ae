/*
 * Computes and stores window rectangles without touching a widget. Reading and writing share four
 * keys under one prefix, and hasStoredGeometry() tells a caller whether to read them or to ask
 * firstWindowPlacement() for a spot. Sizes from both routes pass through SizeLimits::bound().
 */
#include "settings/WindowGeometry.h"

#include "settings/IniFile.h"

#include <algorithm>

// The maximum is applied last and wins over a larger minimum. A default QSize is -1 × -1, so
// testing for more than 0 treats it as no limit too.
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

bool hasStoredGeometry(const IniFile &config, const QString &section, const QString &prefix)
{
    // One key stands for all four, since writeWindowGeometry() writes them together.
    return config.hasKey(section, prefix + QLatin1Char('W'));
}

QRect firstWindowPlacement(QSize design, const SizeLimits &limits, const QRect &mainFrame, const QRect &screen,
                           const QMargins &frame)
{
    const QSize border(frame.left() + frame.right(), frame.top() + frame.bottom());
    // The screen comes after the limits and so overrides a minimum. With a design of 800 × 600, a
    // border of 8 × 28 and a screen of 1024 × 600, the size is 800 × 572 and the outer size 808 ×
    // 600.
    const QSize size = limits.bound(design).boundedTo(screen.size() - border).expandedTo(QSize(1, 1));
    const QSize outer = size + border;
    auto onScreen = [&](QPoint topLeft) {
        // The outer max keeps the top left corner on the screen even if the frame is too large for
        // it. On a screen 1024 wide starting at 0, a frame 808 wide asked for at 300 moves to 216.
        const int x = std::max(screen.left(), std::min(topLeft.x(), screen.left() + screen.width() - outer.width()));
        const int y = std::max(screen.top(), std::min(topLeft.y(), screen.top() + screen.height() - outer.height()));
        return QRect(QPoint(x, y), size);
    };
    if (!mainFrame.isValid())
        return onScreen(QPoint(screen.left() + (screen.width() - outer.width()) / 2, screen.top()));
    // In order of preference. QRect's right() and bottom() are the last pixels inside, hence the +
    // 1: a frame at 100, 500 wide, ends at 599 and its neighbour starts at 600.
    const QPoint beside[] = {
        {mainFrame.right() + 1, mainFrame.top()},
        {mainFrame.left(), mainFrame.bottom() + 1},
        {mainFrame.left() - outer.width(), mainFrame.top()},
        {mainFrame.left(), mainFrame.top() - outer.height()},
    };
    for (const QPoint &topLeft : beside)
        if (screen.contains(QRect(topLeft, outer)))
            return QRect(topLeft, size);
    // Over the main window, a little below its title so that both titles show.
    return onScreen(mainFrame.topLeft() + QPoint(frame.top(), frame.top()));
}
