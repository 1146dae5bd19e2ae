/*
 * Shows a help page in an embedded view above a bar with one close button. The constructor builds
 * the widgets and ends with FormCreate(), which restores the geometry and sets the captions. The
 * page is loaded later, when the window becomes active, through changeEvent() and FormActivate().
 */
#include "online/TFAide.h"

#include "online/OnlineSettings.h"
#include "online/WebPages.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFAide::TFAide(QWidget *parent) : QWidget(parent), m_view(this)
{
    setObjectName(QStringLiteral("FAide"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view.widget(), 1);
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->addStretch();
    auto *quit = new QPushButton(QStringLiteral("Quitter"), bottom);
    quit->setObjectName(QStringLiteral("BQuitter"));
    bar->addWidget(quit);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(bottom);
    // Last, because FormCreate() finds the button by its object name.
    FormCreate();
}

void TFAide::FormCreate()
{
    RestoreWindowGeometry(this, QStringLiteral("Aide"), QStringLiteral("AFenAide"), SizeLimits::atLeast(400, 300),
                          QSize(760, 560));
    const Captions captions(QStringLiteral("Aide"));
    setWindowTitle(captions.text(QStringLiteral("FenCap"), QStringLiteral("Aide")));
    const QString quit = captions.shared(QStringLiteral("BQuitter"));
    if (!quit.isEmpty())
        findChild<QPushButton *>(QStringLiteral("BQuitter"))->setText(quit);
}

void TFAide::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // ActivationChange also comes when the window loses the focus; isActiveWindow() leaves only
    // the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFAide::FormActivate()
{
    const QUrl page = webpages::helpUrl(OnlineSettings::read().helpBase, LanguageCode(), AppPaths::baseDir());
    if (page.isEmpty())
        return; // no page for this language on the help site
    // The address is worked out at each activation, so a changed language takes effect when the
    // operator comes back to the window, while an unchanged address is not loaded again.
    if (m_view.url() != page)
        m_view.load(page);
}

void TFAide::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] { SaveWindowGeometry(this, QStringLiteral("Aide"), QStringLiteral("AFenAide")); });
    QWidget::closeEvent(event);
}
