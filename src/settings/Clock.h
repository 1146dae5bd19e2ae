#pragma once

#include <QDateTime>

// The time the program acts on; tests replace it to reach every boundary without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const = 0;

    static Clock &current();
    static void install(Clock *clock); // nullptr restores the system clock
};

class SystemClock : public Clock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime t = QDateTime::currentDateTimeUtc()) : now(t) {}
    QDateTime nowUtc() const override { return now; }
    QDateTime now;
};
