/*
 * Shows the log's statistics in grids: totals per mode, counts per mode and band, and the DXCC
 * list with a mark for each band. StatsGridWindow owns the grid and a failure strip below it, and
 * the other windows fill that grid through its helpers or directly. The counts come from a
 * TDMStats reference, or from a callback that holds one, so that object must outlive the windows.
 * A KelvoranError raised while a grid is being filled is caught there and shown in the strip,
 * which keeps the window usable. The totals window counts again each time the program shows it,
 * whereas the matrix and list windows are filled in their constructors and deleted on closing.
 */
#include "stats/StatsWindows.h"

#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/ShownModes.h"
#include "settings/WindowSupport.h"
#include "stats/DxccList.h"
#include "stats/TDMStats.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The style sheets below repeat the first two colours as #333333 and #FFFBF0, so a change here has
// to be made there too.
const QColor kBackground(0x33, 0x33, 0x33);
const QColor kText(0xFF, 0xFB, 0xF0);
const QColor kLabelCell(0x22, 0x22, 0x22);
const QColor kValueCell(0x44, 0x44, 0x44);
// Serves as background and as text colour of a confirmed cell: the "X" is in the cell but merges
// into a plain green square.
const QColor kMarked(0xC0, 0xDC, 0xC0);
const QColor kWorked(0xF0, 0xB0, 0x40);
} // namespace

// The grid is for display only: no editing, selection or focus. With the horizontal scroll bar
// off, a derived window has to be wide enough for its columns.
StatsGridWindow::StatsGridWindow(const QString &gridName, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_grid = named(new QTableWidget(this), gridName);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setStyleSheet(QStringLiteral(
        "QTableWidget { background: #333333; color: #FFFBF0; gridline-color: #333333; border: none; }"
        "QHeaderView::section { background: #333333; color: #FFFBF0; border: none;"
        " border-right: 1px solid #444444; border-bottom: 1px solid #444444; padding: 0 2px; }"));
    layout->addWidget(m_grid);
    m_failure = named(new QLabel(this), QStringLiteral("LFailure"));
    m_failure->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("QLabel { background: #5A1E1E; color: #FFFBF0; padding: 4px; }"));
    m_failure->hide();
    layout->addWidget(m_failure);
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    setPalette(p);
    setAutoFillBackground(true);
}

// Asks isHidden, the label's own state, and not isVisible, which would also be false while the
// window itself is not yet shown. A failure met in a constructor can thus be read before the first
// show.
QString StatsGridWindow::failureText() const { return m_failure->isHidden() ? QString() : m_failure->text(); }

// Creates an item for each cell, so that the whole grid has its colours before any count arrives.
// A rowHeight of 0 or less leaves Qt's own heights in place.
void StatsGridWindow::setupGrid(const QStringList &titles, int valueRows, int rowHeight)
{
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setRowCount(valueRows);
    // The grid asks for its rows' and columns' size, not a scroll area's default: a window opened
    // for the first time ends with its last row, without an empty strip under it.
    m_grid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The title row gets the same height as the others, which lets callers reckon the grid's
    // height as (rows + 1) * rowHeight.
    if (rowHeight > 0) {
        m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
        m_grid->horizontalHeader()->setFixedHeight(rowHeight);
    }
    for (int r = 0; r < valueRows; ++r) {
        setLabel(r + 1, QString());
        for (int c = 1; c < titles.size(); ++c)
            setValue(r + 1, c, QString());
    }
}

// Rows are numbered as the design counts them: row 0 is the title row.
void StatsGridWindow::setLabel(int row, const QString &text)
{
    // A new item is made on each call; setItem takes ownership and deletes the one it replaces, so
    // pointers to earlier items must not be kept. Row 1 here is row 0 of the table widget.
    auto *item = new QTableWidgetItem(text);
    item->setBackground(kLabelCell);
    item->setForeground(kText);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->setItem(row - 1, 0, item);
}

// Uses the same numbering as setLabel: rows start at 1, while column 0 holds the labels and values
// start at column 1.
void StatsGridWindow::setValue(int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setBackground(kValueCell);
    item->setForeground(kText);
    item->setTextAlignment(Qt::AlignCenter);
    m_grid->setItem(row - 1, column, item);
}

// The strip must be shown before applySize runs, because applySize adds its height only when it is
// not hidden.
void StatsGridWindow::showFailure(const QString &what, const QString &message)
{
    m_failure->setText(what + QStringLiteral(": ") + message);
    m_failure->show();
    applySize();
}

void StatsGridWindow::clearFailure()
{
    if (m_failure->isHidden())
        return;
    m_failure->clear();
    m_failure->hide();
    applySize();
}

// Keeps the size without the strip; applySize starts from these numbers each time, so showing and
// clearing failures repeatedly does not add up.
void StatsGridWindow::setDesignSize(int width, int minHeight, int maxHeight)
{
    m_width = width;
    m_minHeight = minHeight;
    m_maxHeight = maxHeight;
    applySize();
}

// A width of 0 or less means that no design size is set, and the window's limits are left alone.
// Otherwise the width is fixed and both height limits grow by the strip's wrapped height: with a
// design of 510 x 207 and a strip of 40, the height becomes 247.
void StatsGridWindow::applySize()
{
    if (m_width <= 0)
        return;
    const int extra = m_failure->isHidden() ? 0 : m_failure->heightForWidth(m_width);
    setMinimumSize(m_width, m_minHeight + extra);
    setMaximumSize(m_width, m_maxHeight + extra);
}

namespace {
// The title of the statistics grids' first column, above the row titles.
QString logColumnTitle()
{
    return Captions(QStringLiteral("Generale")).text(QStringLiteral("ColLog"), QStringLiteral("Log"));
}

// The row title of a mode's worked (flag "N") or confirmed ("Y") row: "FT8 worked".
QString modeRowTitle(const QString &mode, const QString &flag)
{
    // Only "N" gives the worked title; any other flag is titled as confirmed. The caption has to
    // contain %1, where the mode's name goes.
    const Captions captions(QStringLiteral("StatsGen"));
    const bool worked = flag == QLatin1String("N");
    return captions.text(worked ? QStringLiteral("RowWorked") : QStringLiteral("RowConfirmed"),
                         worked ? QStringLiteral("%1 worked") : QStringLiteral("%1 confirmed"))
        .arg(mode);
}
} // namespace

// ---- TFStatGenerales ----

TFStatGenerales::TFStatGenerales(TDMStats &stats, QWidget *parent)
    : StatsGridWindow(QStringLiteral("SGQso"), parent), m_stats(stats)
{
    // The modes are read once and kept, so the columns laid out here and those filled by calcul
    // stay the same for the window's life.
    setObjectName(QStringLiteral("FStatGenerales"));
    setWindowTitle(QStringLiteral("QSO"));
    m_modes = ShownModes::modes();
    setupGrid(QStringList{logColumnTitle()} + m_modes, 6, 23);
    grid()->setColumnWidth(0, 108);
    for (int c = 1; c <= m_modes.size(); ++c)
        grid()->setColumnWidth(c, 50);
    grid()->horizontalHeader()->setStretchLastSection(true);
    Captions captions(QStringLiteral("StatsGen"));
    for (int n = 1; n <= 6; ++n)
        setLabel(n, captions.text(QStringLiteral("SGQsoLigne%1").arg(n)));
    setWindowTitle(captions.text(QStringLiteral("FenCap")));
    // The grid and nothing under it, until the operator sizes it.
    const int width = 110 + 50 * int(m_modes.size());
    // Seven times 23 is the title row and the six value rows. With four modes the width is 110 + 4
    // * 50 = 310, which is also the least width passed on with the geometry.
    resize(width, 7 * 23);
    RestoreWindowGeometry(this, QStringLiteral("StatsGen"), QStringLiteral("AFenStatsGen"),
                          SizeLimits::atLeast(width, 160));
}

// The prefixes follow the order of the six row labels set in the constructor, so both must change
// together. A key is the prefix and the mode's number: row 3 of the FT8 column asks for "DxccW"
// followed by modeNumber("FT8"). If a query throws, the cells already written keep their new
// values, the others their old ones, and the strip tells of the failure.
void TFStatGenerales::calcul()
{
    static const char *const prefixes[6] = {"W", "C", "DxccW", "DxccC", "LocW", "LocC"};
    grid()->setHorizontalHeaderLabels(QStringList{logColumnTitle()} + m_modes);
    try {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < m_modes.size(); ++c)
                setValue(r + 1, c + 1,
                         QString::number(m_stats.TotalQSO(QLatin1String(prefixes[r]) +
                                                          StatsLists::modeNumber(m_modes[c]))));
        clearFailure();
    } catch (const KelvoranError &e) {
        showFailure(Captions(QStringLiteral("Errors")).text(QStringLiteral("TotalsFailed")), e.message());
    }
}

// A hidden window can skip the queries because showEvent counts again when the program next shows
// it.
void TFStatGenerales::logChanged()
{
    if (isVisible())
        calcul();
}

void TFStatGenerales::showEvent(QShowEvent *event)
{
    StatsGridWindow::showEvent(event);
    if (!event->spontaneous()) // shown by the program (not a window brought back by the desktop)
        runGuarded(this, [this] { calcul(); });
}

// Saves under the same section and prefix from which the constructor restores.
void TFStatGenerales::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] { SaveWindowGeometry(this, QStringLiteral("StatsGen"), QStringLiteral("AFenStatsGen")); });
    event->accept(); // hidden, kept for the next menu choice
}

// ---- band-matrix windows ----

BandMatrixWindow::BandMatrixWindow(const Design &design, Count count, QWidget *parent)
    : StatsGridWindow(QLatin1String(design.gridName), parent), m_design(design), m_count(std::move(count)),
      m_modes(ShownModes::modes()), m_bands(ShownModes::bands())
{
    // Closing destroys the window, so whoever opened it must not use the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    QStringList titles{logColumnTitle()};
    titles << m_bands;
    // Each zone column makes one block. An award without zones passes a single empty string and so
    // still gets one block: with four modes that is 8 rows, and 16 with two zone columns.
    const int rowsPerBlock = 2 * int(m_modes.size());
    const int rows = rowsPerBlock * int(design.zoneColumns.size());
    setupGrid(titles, rows, 23);
    grid()->setColumnWidth(0, design.labelWidth);
    for (int c = 1; c < titles.size(); ++c)
        grid()->setColumnWidth(c, 40);
    grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Two rows per mode ("FT8 worked", "FT8 confirmed"), in each block ("WAZ ...", "ITU ...").
    for (int block = 0; block < design.zoneColumns.size(); ++block)
        for (int m = 0; m < m_modes.size(); ++m)
            for (const QString &flag : {QStringLiteral("N"), QStringLiteral("Y")}) {
                // With four modes, the confirmed row of the third mode in the second block is 8 *
                // 1 + 2 * 2 + 1 + 1 = 14. calcul reckons the row in the same way, and the two must
                // agree for counts to stand beside their labels.
                const int row = rowsPerBlock * block + 2 * m + (flag == QLatin1String("Y")) + 1;
                const QString prefix = design.zoneColumns[block].isEmpty()
                                           ? QString()
                                           : (design.zoneColumns[block] == QLatin1String("CQZ") ? QStringLiteral("WAZ ")
                                                                                                 : QStringLiteral("ITU "));
                setLabel(row, prefix + modeRowTitle(m_modes[m], flag));
            }
    setWindowTitle(Captions(QLatin1String(design.languageSection)).text(QStringLiteral("FenCap")));
    // Every column and every row in sight: no scroll bar takes the last band's column.
    const int width = design.labelWidth + 40 * int(m_bands.size());
    // Least and greatest height are equal, so the size is fixed: a label width of 150, nine bands
    // and 8 rows give 510 x 207.
    const int height = (rows + 1) * 23;
    setDesignSize(width, height, height);
    // Counting comes before the geometry is restored: a failure makes the window taller, and the
    // limits passed below must already include the strip. The callback therefore runs while the
    // derived class is still under construction and may use only what it has captured.
    calcul();
    RestoreWindowGeometry(this, QLatin1String(design.geometrySection), QLatin1String(design.geometryPrefix),
                          {minimumSize(), maximumSize()});
}

void BandMatrixWindow::calcul()
{
    const QStringList &modes = m_modes;
    const QStringList &bands = m_bands;
    try {
        for (int block = 0; block < m_design.zoneColumns.size(); ++block)
            for (int m = 0; m < modes.size(); ++m)
                for (int f = 0; f < 2; ++f) {
                    const QString flag = f == 0 ? QStringLiteral("N") : QStringLiteral("Y");
                    const int row = 2 * int(modes.size()) * block + 2 * m + f + 1;
                    for (int b = 0; b < bands.size(); ++b) {
                        // The callback takes zone column, mode, band and flag in this order; each
                        // derived window's lambda puts them in the order its statistics method
                        // expects.
                        const int n = m_count(m_design.zoneColumns[block], modes[m], bands[b], flag);
                        if (n > 0)
                            setValue(row, b + 1, QString::number(n));
                    }
                }
        clearFailure();
    } catch (const KelvoranError &e) {
        showFailure(Captions(QStringLiteral("Errors")).text(QStringLiteral("StatsFailed")), e.message());
    }
}

// The geometry is saved before the event is accepted, while the window still exists, since an
// accepted close deletes it.
void BandMatrixWindow::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] {
        SaveWindowGeometry(this, QLatin1String(m_design.geometrySection), QLatin1String(m_design.geometryPrefix));
    });
    event->accept();
}

// The single empty zone column gives one block whose titles have no prefix, and the lambda ignores
// that argument. DXCCCount takes the band before the mode, unlike the methods used by the windows
// below.
TFStatsDXCC::TFStatsDXCC(TDMStats &stats, QWidget *parent)
    : BandMatrixWindow({"SGDxcc", "StatsDxcc", "StatsDxcc", "AFenStatsDxcc", 150, {QString()}},
                       [&stats](const QString &, const QString &mode, const QString &band, const QString &flag) {
                           return stats.DXCCCount(band, mode, flag);
                       },
                       parent)
{
    // The base constructor has already counted and restored the geometry by now, so neither can
    // rely on this object name.
    setObjectName(QStringLiteral("FStatsDXCC"));
}

TFStatsLocator::TFStatsLocator(TDMStats &stats, QWidget *parent)
    : BandMatrixWindow({"SGLoc", "StatsLoc", "StatsLoc", "AFenStatsLoc", 110, {QString()}},
                       [&stats](const QString &, const QString &mode, const QString &band, const QString &flag) {
                           return stats.StatsLoc(mode, band, flag);
                       },
                       parent)
{
    setObjectName(QStringLiteral("FStatsLocator"));
}

TFStatsWAS::TFStatsWAS(TDMStats &stats, QWidget *parent)
    : BandMatrixWindow({"SGWAS", "StatsWAS", "StatsWas", "AFenStatsWas", 150, {QString()}},
                       [&stats](const QString &, const QString &mode, const QString &band, const QString &flag) {
                           return stats.WASCount(mode, band, flag);
                       },
                       parent)
{
    setObjectName(QStringLiteral("FStatsWAS"));
}

// Two zone columns give two blocks, the "WAZ" rows above the "ITU" rows, and the label column is
// wider to hold that prefix. The column name is handed on to ZoneCount, so one lambda serves both
// blocks.
TFStatsWAZITU::TFStatsWAZITU(TDMStats &stats, QWidget *parent)
    : BandMatrixWindow({"SGWAZITU", "StatsWAZITU", "StatsWazItu", "AFenStatsWazItu", 180,
                        {QStringLiteral("CQZ"), QStringLiteral("ITUZ")}},
                       [&stats](const QString &column, const QString &mode, const QString &band, const QString &flag) {
                           return stats.ZoneCount(column, mode, band, flag);
                       },
                       parent)
{
    setObjectName(QStringLiteral("FStatsWAZITU"));
}

// ---- per-mode DXCC windows ----

namespace {
constexpr int kSignRole = Qt::UserRole;     // a band cell's mark from the list: "X", "o" or empty
constexpr int kRankRole = Qt::UserRole + 1; // a band cell's place in a sort: confirmed, worked, none

// A cell of the DXCC list: band cells sort by their rank, the others by their value.
class DxccListCell : public QTableWidgetItem {
public:
    // Ranks are compared only when both cells have one. Ascending order puts confirmed (0) before
    // worked (1) before the rest (2); cells without a rank fall back to Qt's comparison of their
    // displayed data.
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant mine = data(kRankRole), theirs = other.data(kRankRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toInt() < theirs.toInt();
        return QTableWidgetItem::operator<(other);
    }
};

QString dxccCaption(const char *key, const char *fallback)
{
    return Captions(QStringLiteral("StatsDxcc")).text(QLatin1String(key), QLatin1String(fallback));
}

// Shows a band cell's mark: a green square when confirmed, an amber "o" when worked only (while
// those are shown), an empty grey cell otherwise.
void showBandMark(QTableWidgetItem *item, bool workedShown)
{
    // The stored sign is read and never changed here; text, rank and colours are derived from it,
    // so worked marks can be hidden and brought back without asking the statistics again. For a
    // worked sign with workedShown false, the text is empty, the rank 2 and the cell grey, so it
    // also sorts among the empty ones.
    const QString sign = item->data(kSignRole).toString();
    const bool confirmed = sign == DxccListGrid::kConfirmed;
    const bool worked = !confirmed && workedShown && sign == DxccListGrid::kWorked;
    item->setText(confirmed || worked ? sign : QString());
    item->setData(kRankRole, confirmed ? 0 : worked ? 1 : 2);
    item->setBackground(confirmed ? kMarked : kValueCell);
    item->setForeground(confirmed ? kMarked : worked ? kWorked : kText);
    item->setTextAlignment(Qt::AlignCenter);
    QFont font = item->font();
    font.setBold(worked);
    item->setFont(font);
    item->setToolTip(confirmed ? dxccCaption("LegendConfirmed", "confirmed")
                     : worked  ? dxccCaption("LegendWorked", "worked, not confirmed")
                               : QString());
}
} // namespace

DxccModeWindow::DxccModeWindow(TDMStats &stats, const QString &mode, QWidget *parent)
    : StatsGridWindow(QStringLiteral("SGDXCCListe"), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("DXCC ") + mode);
    const Captions captions(QStringLiteral("StatsDxcc"));
    QStringList titles{captions.text(QStringLiteral("ColPref"), QStringLiteral("PREF")), QStringLiteral("DXCC"),
                       captions.text(QStringLiteral("ColCountry"), QStringLiteral("COUNTRY"))};
    // Drops the last character, so that "160m" fits its 30-pixel column as "160".
    for (const QString &band : DxccListGrid::bands())
        titles << band.chopped(1);
    QTableWidget *g = grid();
    g->setColumnCount(int(titles.size()));
    g->setHorizontalHeaderLabels(titles);
    g->setColumnWidth(0, 40);
    g->setColumnWidth(1, 40);
    g->setColumnWidth(2, 200);
    for (int c = 3; c < titles.size(); ++c)
        g->setColumnWidth(c, 30);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Under the list: the worked marks' check box and the legend of both marks.
    auto *bar = new QWidget(this);
    bar->setStyleSheet(QStringLiteral("QCheckBox, QLabel { color: #FFFBF0; }"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 3, 6, 3);
    m_showWorked = named(new QCheckBox(dxccCaption("ShowWorked", "Show worked, not confirmed"), bar),
                         QStringLiteral("CBShowWorked"));
    m_showWorked->setChecked(true);
    barLayout->addWidget(m_showWorked);
    barLayout->addStretch(1);
    auto *legend = named(new QLabel(bar), QStringLiteral("LLegend"));
    // The captions are escaped because the label reads its text as HTML. All four values go into
    // one arg call, so a percent sign in a translated caption is not taken for a place marker.
    legend->setText(QStringLiteral("<span style=\"background:%1; color:%1;\">&nbsp;X&nbsp;</span>&nbsp;%2"
                                   "&nbsp;&nbsp;&nbsp;<span style=\"color:%3;\"><b>o</b></span>&nbsp;%4")
                        .arg(kMarked.name(), dxccCaption("LegendConfirmed", "confirmed").toHtmlEscaped(),
                             kWorked.name(), dxccCaption("LegendWorked", "worked, not confirmed").toHtmlEscaped()));
    barLayout->addWidget(legend);
    // Position 1 lies between the grid and the failure strip. The cast holds because the base
    // constructor creates the layout as a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, bar);

    resize(633, 518);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    try {
        // The marks go into the list before any cell is made, because each band cell copies its
        // sign from these fields.
        DxccListGrid list = DxccListGrid::read(AppPaths::file(QLatin1String(AppPaths::DxccList)));
        list.mark(stats.confirmedEntityBands(mode));
        list.mark(stats.workedEntityBands(mode), DxccListGrid::kWorked);
        if (!list.rows.empty()) {
            // The title row shows the file's first line, but for the prefix and entity columns,
            // which are titled in the interface's language.
            const QStringList &first = list.rows.front();
            // An empty field in the file's first line leaves the title chosen above in place.
            for (int c = 0; c < first.size(); ++c)
                if (!first[c].isEmpty() && c != 0 && c != 2)
                    titles[c] = first[c];
            g->setHorizontalHeaderLabels(titles);
        }
        // The first line serves as titles and gets no row, so line r of the list stands in table
        // row r - 1.
        g->setRowCount(int(list.rows.size()) - 1);
        for (int r = 1; r < int(list.rows.size()); ++r) {
            const QStringList &fields = list.rows[size_t(r)];
            for (int c = 0; c < DxccListGrid::kColumns; ++c) {
                auto *item = new DxccListCell;
                if (c >= DxccListGrid::kFirstBand) {
                    // The sign must be stored first, since showBandMark works from it. Passing
                    // true agrees with the check box, which starts out checked.
                    item->setData(kSignRole, fields[c]);
                    showBandMark(item, true);
                } else {
                    bool numeric = false;
                    // Stored as an integer, 9 sorts before 10; as text, "10" would come first. A
                    // field that is not a number stays text.
                    const int number = fields[c].toInt(&numeric);
                    if (c == 1 && numeric)
                        item->setData(Qt::DisplayRole, number); // sorts as a number
                    else
                        item->setText(fields[c]);
                    item->setBackground(kLabelCell);
                    item->setForeground(kText);
                    item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
                }
                g->setItem(r - 1, c, item);
            }
        }
        // A long prefix list ("VP8/h, VP8/o") stays on its row, in a column as wide as it needs.
        g->setWordWrap(false);
        // The prefix column is at least 40 pixels wide, and the window grows by whatever it needs
        // beyond that: a column of 65 widens the window from 633 to 658, so the band columns keep
        // their room.
        g->resizeColumnToContents(0);
        const int wider = g->columnWidth(0) - 40;
        if (wider > 0)
            resize(width() + wider, height());
        else
            g->setColumnWidth(0, 40);
    } catch (const KelvoranError &e) {
        showFailure(Captions(QStringLiteral("Errors")).text(QStringLiteral("DxccListFailed")), e.message());
    }
    // Turning sorting on sorts at once by the column of the indicator, so the indicator is cleared
    // first and the list stays in the file's order until a title is clicked. Sorting has to stay
    // off while the cells are put in, or rows would move during the filling.
    g->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    g->setSortingEnabled(true); // a click on a column title sorts by that column
    // Connected only now, so that the check box's initial setting does not run the slot on an
    // unfinished grid.
    connect(m_showWorked, &QCheckBox::toggled, this, &DxccModeWindow::setWorkedShown);
}

// May be called by the check box or by other code. When the box does not yet agree, setting it
// makes the signal call this method again, and the return keeps the cells from being redone a
// second time.
void DxccModeWindow::setWorkedShown(bool shown)
{
    if (m_showWorked->isChecked() != shown) {
        m_showWorked->setChecked(shown); // comes back here through toggled
        return;
    }
    // The cells first, then their new marks: a sorted grid moves rows as their marks change.
    QTableWidget *g = grid();
    // An item's pointer stays valid when its row moves, but a row number does not: walking by row
    // while changing marks could miss some cells and visit others twice.
    std::vector<QTableWidgetItem *> cells;
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = DxccListGrid::kFirstBand; c < g->columnCount(); ++c)
            if (QTableWidgetItem *item = g->item(r, c))
                cells.push_back(item);
    for (QTableWidgetItem *item : cells)
        showBandMark(item, shown);
}

// The mode's name given to the base class ends up in the window title and in both statistics
// queries; the four classes from here on differ only in that name and in their object name.
TFStatsDXCCJT65::TFStatsDXCCJT65(TDMStats &stats, QWidget *parent) : DxccModeWindow(stats, QStringLiteral("JT65"), parent)
{
    setObjectName(QStringLiteral("FStatsDXCCJT65"));
}

TFStatsDXCCJT9::TFStatsDXCCJT9(TDMStats &stats, QWidget *parent) : DxccModeWindow(stats, QStringLiteral("JT9"), parent)
{
    setObjectName(QStringLiteral("FStatsDXCCJT9"));
}

TFStatsDXCCFT8::TFStatsDXCCFT8(TDMStats &stats, QWidget *parent) : DxccModeWindow(stats, QStringLiteral("FT8"), parent)
{
    setObjectName(QStringLiteral("FStatsDXCCFT8"));
}

TFStatsDXCCFT4::TFStatsDXCCFT4(TDMStats &stats, QWidget *parent) : DxccModeWindow(stats, QStringLiteral("FT4"), parent)
{
    setObjectName(QStringLiteral("FStatsDXCCFT4"));
}
