#include "app/KelvoranApplication.h"

#include "settings/KelvoranError.h"
#include "settings/WindowSupport.h"

#include <cstdio>

bool KelvoranApplication::notify(QObject *receiver, QEvent *event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const KelvoranError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    std::fprintf(stderr, "ERROR : %s\n", qPrintable(message));
    std::fflush(stderr);
    showError(nullptr, message);
    return true;
}
