/*
 * Builds a read-only report of a LoTW confirmation run: the counts as text and, below, a table of
 * the confirmations that were unmatched, ambiguous or skipped, with a reason column. Everything
 * happens in the constructor, which takes what it shows out of the summary, so the caller's object
 * is not needed once it returns.
 */
#include "log/TFLotwSummary.h"

#include "settings/Captions.h"
#include "settings/WindowSupport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFLotwSummary::TFLotwSummary(const lotw::SyncSummary &summary, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLotwSummary"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    const Captions captions(QStringLiteral("LoTW"));
    setWindowTitle(captions.text(QStringLiteral("FenCapResume")));

    MemoResume = named(new QPlainTextEdit(this), "MemoResume");
    MemoResume->setReadOnly(true);
    MemoResume->setPlainText(lotw::summaryText(summary));
    GridListe = named(new QTableWidget(this), "GridListe");
    GridListe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridListe->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QStringList titles = {captions.text(QStringLiteral("ColIndicatif")), captions.text(QStringLiteral("ColDate")),
                                captions.text(QStringLiteral("ColHeure")),     captions.text(QStringLiteral("ColBande")),
                                captions.text(QStringLiteral("ColMode")),      captions.text(QStringLiteral("ColRaison"))};
    GridListe->setColumnCount(int(titles.size()));
    GridListe->setHorizontalHeaderLabels(titles);
    GridListe->verticalHeader()->hide();
    // Row order follows this array. The first two lists give one caption as the reason for all
    // their entries; the null text of the third makes the loop take the entry's own reason.
    const std::pair<const QList<lotw::ListedConfirmation> *, QString> lists[] = {
        {&summary.unmatched, captions.text(QStringLiteral("RNonTrouvee"))},
        {&summary.ambiguous, captions.text(QStringLiteral("RAmbigue"))},
        {&summary.skipped, QString()}};
    for (const auto &[list, why] : lists)
        for (const lotw::ListedConfirmation &l : *list) {
            // Two unmatched and one ambiguous confirmation fill rows 0, 1 and 2. Sorting must stay
            // off while filling, or a row could move between two setItem() calls.
            const int row = GridListe->rowCount();
            GridListe->insertRow(row);
            const QString values[] = {l.call, l.date, l.timeOn, l.band, l.mode, why.isEmpty() ? l.reason : why};
            // Six values for the six titles; a new column has to be added to both lists and to
            // this bound.
            for (int c = 0; c < 6; ++c)
                GridListe->setItem(row, c, new QTableWidgetItem(values[c]));
        }
    GridListe->resizeColumnsToContents();
    GridListe->horizontalHeader()->setStretchLastSection(true);
    // With nothing to list, the hidden table takes no room in the layout, and the window opens 260
    // high instead of 480.
    GridListe->setVisible(GridListe->rowCount() > 0);

    BQuitter = named(new QPushButton(captions.shared(QStringLiteral("BQuitter")), this), "BQuitter");
    connect(BQuitter, &QPushButton::clicked, this, &QWidget::close);
    auto *layout = new QVBoxLayout(this);
    // Every line of the counts in sight: the list below takes what is left.
    MemoResume->setMinimumHeight(MemoResume->fontMetrics().lineSpacing() * 10);
    layout->addWidget(MemoResume, 0);
    layout->addWidget(GridListe, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BQuitter);
    layout->addLayout(buttons);
    resize(680, GridListe->rowCount() > 0 ? 480 : 260);
}
