#pragma once

#include "settings/WindowGeometry.h"

class QWidget;

// Restores a window's stored position and size; a window never placed before opens at its
// design size.
void restoreWindowPlacement(QWidget *window, const QString &section, const QString &prefix, QSize design,
                            const SizeLimits &limits);
