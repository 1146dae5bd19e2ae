/*
 * Fetches a list of radio spots on request and shows it in a sortable grid with a status line.
 * bandClick() stores the band and Timer1Timer() repeats it; both end in refresh(), which numbers
 * the request and starts the download. Its callback drops an outdated answer, then either reports
 * the failure or passes the parsed rows to showSpots(). The constructor creates and names the
 * widgets before FormCreate(), which looks them up by name to give them captions and hints.
 */
#include "online/TFCluster.h"

#include "online/DownloadToFile.h"
#include "online/HamQthWire.h"
#include "online/OnlineSettings.h"
#include "online/WebPages.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {
struct Column {
    const char *title; // design title, for a language file without the key
    const char *key;
    int width;
};
// The order is that of the fields in a parsed spot: showSpots() puts field c into column c, so
// moving an entry here puts its title over other data.
constexpr Column kColumns[] = {{"Call", "ColCall", 80},          {"Freq.", "ColFreq", 70},   {"Spotter", "ColSpotter", 80},
                               {"Comment", "ColComment", 250},   {"Time/Date", "ColTime", 150}, {"LoTW", "ColLotw", 45},
                               {"eQSL", "ColEqsl", 45},          {"Cont.", "ColCont", 45},   {"Band", "ColBand", 45},
                               {"Country", "ColCountry", 150}};
constexpr int kColumnCount = int(std::size(kColumns));
} // namespace

TFCluster::TFCluster(QWidget *parent)
    : QWidget(parent), m_manager(std::make_unique<QNetworkAccessManager>()), m_grid(new QTableWidget(this)),
      m_toggle(new QPushButton(QStringLiteral("Off"), this)), m_status(new QLabel(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("FCluster"));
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
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    connect(button("BTouteBande", QStringLiteral("Toutes")), &QPushButton::clicked, this,
            [this] { bandClick(QString()); });
    for (const char *band : {"160", "80", "40", "20", "30", "17", "15", "12", "10"}) {
        // For "160" the object name is B160m, the caption 160m and the band passed on 160M.
        // FormCreate() repeats this list and finds the buttons by these names, so the two lists
        // must stay the same. band points to a string literal, so the lambda may keep the pointer
        // after the loop.
        const QByteArray name = QByteArray("B") + band + "m";
        QPushButton *b = button(name.constData(), QLatin1String(band) + QLatin1Char('m'));
        connect(b, &QPushButton::clicked, this, [this, band] { bandClick(QLatin1String(band) + QLatin1Char('M')); });
    }
    m_toggle->setParent(top);
    m_toggle->setObjectName(QStringLiteral("ToggleBox1"));
    m_toggle->setCheckable(true);
    m_toggle->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(m_toggle);
    connect(m_toggle, &QPushButton::clicked, this, &TFCluster::ToggleBox1Click);
    bar->addStretch();
    QPushButton *quit = button("BQuitter", QStringLiteral("Quitter"));
    quit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed); // the band buttons give way first
    m_toggle->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(quit, &QPushButton::clicked, this, [this] {
        m_timer->stop();
        close();
    });
    layout->addWidget(top);

    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->setColumnCount(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i)
        m_grid->setColumnWidth(i, kColumns[i].width);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #333333; color: white; padding: 2px; }"));
    m_grid->setSortingEnabled(true);
    layout->addWidget(m_grid, 1);

    m_status->setObjectName(QStringLiteral("LStatus"));
    m_status->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_status);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set: the timer starts when the toggle is switched on.
    m_timer->setInterval(60000);
    connect(m_timer, &QTimer::timeout, this, &TFCluster::Timer1Timer);
    FormCreate();
}

// Defaulted here and not in the header, where QNetworkAccessManager is only declared: the
// unique_ptr needs the complete type to delete it.
TFCluster::~TFCluster() = default;

void TFCluster::FormCreate()
{
    RestoreWindowGeometry(this, QStringLiteral("Cluster"), QStringLiteral("AFenCluster"), SizeLimits::atLeast(500, 160),
                          QSize(976, 256));
    m_limit = QStringLiteral("20");
    const Captions captions(QStringLiteral("Cluster"));
    setWindowTitle(captions.text(QStringLiteral("FenCap"), QStringLiteral("Cluster")));
    auto *all = findChild<QPushButton *>(QStringLiteral("BTouteBande"));
    all->setText(captions.text(QStringLiteral("BTouteBande"), QStringLiteral("Toutes")));
    setHint(all, captions.hint(QStringLiteral("BTouteBande")));
    for (const char *band : {"160", "80", "40", "20", "30", "17", "15", "12", "10"})
        setHint(findChild<QPushButton *>(QStringLiteral("B%1m").arg(QLatin1String(band))),
                captions.text(QStringLiteral("BBandeH")).arg(QLatin1String(band) + QLatin1Char('m')));
    setHint(m_toggle, captions.hint(QStringLiteral("ToggleBox1")));
    auto *quitButton = findChild<QPushButton *>(QStringLiteral("BQuitter"));
    const QString quit = captions.shared(QStringLiteral("BQuitter"));
    if (!quit.isEmpty())
        quitButton->setText(quit);
    setHint(quitButton, captions.shared(QStringLiteral("BQuitterH")));
    QStringList titles;
    for (const Column &c : kColumns)
        titles << captions.text(QLatin1String(c.key), QLatin1String(c.title));
    m_grid->setHorizontalHeaderLabels(titles);
    m_on = captions.text(QStringLiteral("LOn"), QStringLiteral("On"));
    m_off = captions.text(QStringLiteral("LOff"), QStringLiteral("Off"));
    // Read once for the life of the window, while refresh() reads the server address again each
    // time.
    m_timeoutMs = OnlineSettings::read().timeoutMs;
    // Needs m_on and m_off, set just above.
    showToggle();
}

void TFCluster::bandClick(const QString &band)
{
    // Kept so that the timer refreshes the band last chosen.
    m_band = band;
    refresh();
}

void TFCluster::ToggleBox1Click()
{
    // clicked() comes after the button has changed state, so isChecked() is the new state.
    // Switching on does not fetch at once: the first refresh comes one interval later.
    if (m_toggle->isChecked())
        m_timer->start();
    else
        m_timer->stop();
    showToggle();
}

void TFCluster::showToggle()
{
    const bool on = m_toggle->isChecked();
    m_toggle->setText(on ? m_on : m_off);
    m_toggle->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: %1; font-weight: bold; }")
                                .arg(on ? QStringLiteral("#008000") : QStringLiteral("#ff0000")));
}

void TFCluster::Timer1Timer() { refresh(); }

void TFCluster::refresh()
{
    // Each request takes the next number, and the callback compares its own with the latest. If
    // 40m is request 1 and 20m request 2, an answer to 1 finds m_sequence at 2 and is dropped,
    // whichever arrives first.
    const quint64 sequence = ++m_sequence;
    const QUrl url = hamqth::clusterUrl(OnlineSettings::read().hamQthBase, m_limit, m_band);
    const Captions captions(QStringLiteral("Cluster"));
    m_status->setText(captions.text(QStringLiteral("LRefresh"), QStringLiteral("…")));
    DownloadToFile(*m_manager, url, AppPaths::file(QLatin1String(AppPaths::Cluster)), {m_timeoutMs, false, {}, replylimits::kSpotList}, this,
                   [this, sequence](const DownloadResult &r) {
                       if (sequence != m_sequence)
                           return; // a newer refresh was asked meanwhile
                       const Captions texts(QStringLiteral("Cluster"));
                       const QString time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm:ss"));
                       if (!r.ok) {
                           // The grid keeps the last spots shown.
                           std::printf("Message d'erreur = %s\n", qPrintable(r.error));
                           std::fflush(stdout);
                           // Both texts go into one arg() call, so a %1 or %2 inside the error
                           // text is not replaced in turn.
                           m_status->setText(texts.text(QStringLiteral("LEchec")).arg(time, r.error));
                           return;
                       }
                       const QList<QStringList> rows = webpages::parseSpots(r.body);
                       showSpots(rows);
                       m_status->setText(texts.text(QStringLiteral("LSpots")).arg(time).arg(rows.size()));
                   });
}

void TFCluster::showSpots(const QList<QStringList> &rows)
{
    // With sorting on, setItem() in the sorted column moves the row at once, and the next cells of
    // the spot would land in another row. Switching it on again at the end sorts the new rows in
    // the order the header shows.
    m_grid->setSortingEnabled(false);
    m_grid->clearContents();
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &fields = rows[r];
        // A spot with 8 fields leaves the last two cells empty, and one with 12 loses its last two
        // fields.
        for (int c = 0; c < qMin<qsizetype>(fields.size(), kColumnCount); ++c) {
            auto *item = new QTableWidgetItem(fields[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignCenter);
            // The grid takes ownership of the item; clearContents() deletes it at the next
            // refresh.
            m_grid->setItem(r, c, item);
        }
    }
    m_grid->setSortingEnabled(true);
}

void TFCluster::closeEvent(QCloseEvent *event)
{
    // Covers a close that does not come from the Quitter button, such as the title bar.
    m_timer->stop();
    runGuarded(this,
               [this] { SaveWindowGeometry(this, QStringLiteral("Cluster"), QStringLiteral("AFenCluster")); });
    QWidget::closeEvent(event);
}
