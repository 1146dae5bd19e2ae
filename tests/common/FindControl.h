#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A window's control found by its object name, as the operator's design names it. A missing
// or differently typed control stops the test with its name.
template <typename T> T *control(const QObject *window, const QString &name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        qFatal("no control %s of the expected type in %s", qPrintable(name), qPrintable(window->objectName()));
    return found;
}
