/*
 * Puts a row of zoom and band buttons above a web view that shows the HamSpots pages. The
 * constructor builds the widgets and then calls FormCreate(), which restores the geometry and
 * reads the base address that all page loads use. Gaining activation loads the page with no band
 * named, and a band button loads the page of its band.
 */
#include "online/TFweb.h"

#include "online/OnlineSettings.h"
#include "online/WebPages.h"
#include "settings/Captions.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TFweb::TFweb(QWidget *parent) : QWidget(parent), m_view(this)
{
    setObjectName(QStringLiteral("FWeb"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(top);
    bar->setContentsMargins(4, 4, 4, 4);
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, top);
        b->setObjectName(QLatin1String(name));
        // Clicking the bar leaves the keyboard focus where it was, for example in the page.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    // The zoom and band buttons are as wide as their short captions, so that the close button
    // keeps the width of its caption in every language.
    auto compact = [](QPushButton *b) {
        // Caption width plus 24 pixels, but at least 40: a caption 10 wide gives 40, one 30 wide
        // gives 54.
        b->setFixedWidth(std::max(40, b->fontMetrics().horizontalAdvance(b->text()) + 24));
        return b;
    };
    QPushButton *plus = compact(button("BitBtn1", QStringLiteral("+")));
    plus->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: #008000; font-weight: bold; }"));
    connect(plus, &QPushButton::clicked, this, &TFweb::BitBtn1Click);
    connect(compact(button("BitBtn2", QStringLiteral("-"))), &QPushButton::clicked, this, &TFweb::BitBtn2Click);
    for (const char *band : {"160", "80", "40", "20", "30", "17", "15", "12", "10"}) {
        const QString name = QStringLiteral("BWeb") + QLatin1String(band);
        QPushButton *b = compact(button(name.toLatin1().constData(), QLatin1String(band)));
        // Capturing the bare pointer is enough, because it points to a string literal, which lasts
        // as long as the program.
        connect(b, &QPushButton::clicked, this, [this, band] { BWebClick(QLatin1String(band)); });
    }
    bar->addStretch();
    QPushButton *quit = button("BQuitter", QStringLiteral("Quitter"));
    quit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed); // the band buttons give way first
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(top);
    layout->addWidget(m_view.widget(), 1);
    // Has to come after the buttons are built, as it looks up BQuitter by its object name.
    FormCreate();
}

void TFweb::FormCreate()
{
    RestoreWindowGeometry(this, QStringLiteral("Web"), QStringLiteral("AFenWeb"), SizeLimits::atLeast(500, 300),
                          QSize(734, 522));
    const Captions captions(QStringLiteral("Web"));
    setWindowTitle(captions.text(QStringLiteral("FenCap"), QStringLiteral("HamSpots")));
    const QString quit = captions.shared(QStringLiteral("BQuitter"));
    // Without a shared caption the button keeps the text given in the constructor.
    if (!quit.isEmpty())
        findChild<QPushButton *>(QStringLiteral("BQuitter"))->setText(quit);
    m_base = OnlineSettings::read().hamSpotsBase;
}

void TFweb::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses activation; only the gain
    // loads a page.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFweb::FormActivate() { m_view.load(webpages::bandPageUrl(m_base)); }

void TFweb::BWebClick(const QString &band) { m_view.load(webpages::bandPageUrl(m_base, band)); }

// The next factor is worked out from the view's current one, so no zoom level is kept here.
void TFweb::BitBtn1Click() { m_view.setZoomFactor(webpages::zoomIn(m_view.zoomFactor())); }

void TFweb::BitBtn2Click() { m_view.setZoomFactor(webpages::zoomOut(m_view.zoomFactor())); }

void TFweb::closeEvent(QCloseEvent *event)
{
    // Saved under the same section and key that FormCreate() reads, so the next window opens in
    // the same place.
    runGuarded(this, [this] { SaveWindowGeometry(this, QStringLiteral("Web"), QStringLiteral("AFenWeb")); });
    QWidget::closeEvent(event);
}
