/*
 * Serves the installed clock, which is not owned here, or else the system clock.
 */
#include "settings/Clock.h"

namespace {
SystemClock systemClock;
Clock *installed = nullptr;
} // namespace

Clock &Clock::current() { return installed ? *installed : systemClock; }

void Clock::install(Clock *clock) { installed = clock; }
