/*
 * Catches exceptions that leave Qt's event delivery, sending English text to stderr and the
 * operator's message to showError.
 */
#include "app/KelvoranApplication.h"

#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "settings/WindowSupport.h"

#include <cstdio>

bool KelvoranApplication::notify(QObject *receiver, QEvent *event)
{
    QString message;
    QString english;
    try {
        return QApplication::notify(receiver, event);
    } catch (const KelvoranError &e) {
        message = e.message();
        english = englishText(e);
    } catch (const std::exception &e) {
        message = english = QString::fromUtf8(e.what());
    }
    // Written and flushed first, so the line is out before showError runs.
    std::fprintf(stderr, "ERROR : %s\n", qPrintable(english));
    std::fflush(stderr);
    showError(nullptr, message);
    return true;
}
