/*
 * Paints a filled circle in the current colour, repainting when setColor brings a different one.
 */
#include "app/StatusLed.h"

#include <QPainter>

StatusLed::StatusLed(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedWidth(12);
}

void StatusLed::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void StatusLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    // The shorter side is the diameter: 12 by 20 leaves 4 pixels above and below.
    const int d = qMin(width(), height());
    p.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
}
