#pragma once

#include <QApplication>

// The program's application object. Every handler catches its own errors; should one still
// escape an event handler or a slot, it is shown to the operator here instead of ending the
// program.
class KelvoranApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
