#pragma once

#include <QColor>
#include <QWidget>

// A small round lamp (the listening and transmitting LEDs).
class StatusLed : public QWidget {
    Q_OBJECT
public:
    explicit StatusLed(const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
