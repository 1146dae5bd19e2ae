#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QTableWidget;
class TDMStats;

// The common look of the statistics windows: one read-only grid filling the window (dark grey,
// cream text, a title row, dark label column, centred values) and, under it, a line that says
// what went wrong when a count or a file failed (the window stays open and usable).
class StatsGridWindow : public QWidget {
    Q_OBJECT
public:
    // The failure shown under the grid, empty when the last computation succeeded.
    QString failureText() const;

protected:
    StatsGridWindow(const QString &gridName, QWidget *parent);
    QTableWidget *grid() const { return m_grid; }
    void setupGrid(const QStringList &titles, int valueRows, int rowHeight);
    void setLabel(int row, const QString &text);
    void setValue(int row, int column, const QString &text);
    void showFailure(const QString &what, const QString &message);
    void clearFailure();
    // Fixed-size windows grow by the failure line while it shows.
    void setDesignSize(int width, int minHeight, int maxHeight);

private:
    void applySize();
    QTableWidget *m_grid;
    QLabel *m_failure;
    int m_width = 0, m_minHeight = 0, m_maxHeight = 0;
};

// "QSO": the log's totals per mode shown (ShownModes). Made once at start-up, but counted only when it is shown
// (a large log makes its 18 counts slow); closing hides it. The log window tells it of its
// changes and reloads (logChanged): it counts again only while it is shown.
class TFStatGenerales : public StatsGridWindow {
    Q_OBJECT
public:
    explicit TFStatGenerales(TDMStats &stats, QWidget *parent = nullptr);
    void calcul();
    void logChanged(); // counts again when shown; a hidden window counts when it is next shown

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TDMStats &m_stats;
    QStringList m_modes; // the columns
};

// A band-matrix window: one column per band shown (ShownModes), two rows (worked,
// confirmed) per mode shown, a cell left empty for 0. Made anew at each menu choice and computed once.
class BandMatrixWindow : public StatsGridWindow {
    Q_OBJECT
public:
    void calcul();

protected:
    struct Design {
        const char *gridName;
        const char *languageSection;
        const char *geometrySection;
        const char *geometryPrefix;
        int labelWidth; // the bands' columns are 40 pixels wide
        QStringList zoneColumns; // WAZ/ITU: one block of six rows per column; others: one empty entry
    };
    using Count = std::function<int(const QString &column, const QString &mode, const QString &band,
                                    const QString &flag)>;
    BandMatrixWindow(const Design &design, Count count, QWidget *parent);
    void closeEvent(QCloseEvent *event) override;

private:
    Design m_design;
    Count m_count;
    QStringList m_modes, m_bands; // shown when the window was made
};

class TFStatsDXCC : public BandMatrixWindow {
    Q_OBJECT
public:
    explicit TFStatsDXCC(TDMStats &stats, QWidget *parent = nullptr);
};

class TFStatsLocator : public BandMatrixWindow {
    Q_OBJECT
public:
    explicit TFStatsLocator(TDMStats &stats, QWidget *parent = nullptr);
};

class TFStatsWAS : public BandMatrixWindow {
    Q_OBJECT
public:
    explicit TFStatsWAS(TDMStats &stats, QWidget *parent = nullptr);
};

class TFStatsWAZITU : public BandMatrixWindow {
    Q_OBJECT
public:
    explicit TFStatsWAZITU(TDMStats &stats, QWidget *parent = nullptr);
};

// A per-mode DXCC window: the DXCC list with a green cell for every band on which the entity
// has a confirmed QSO in the mode and an amber "o" where it was worked but not confirmed (a check
// box under the list hides those, a legend beside it says what the marks mean); a click on a
// column title sorts by that column, a band's column putting confirmed first, then worked.
class DxccModeWindow : public StatsGridWindow {
    Q_OBJECT
public:
    void setWorkedShown(bool shown);

protected:
    DxccModeWindow(TDMStats &stats, const QString &mode, QWidget *parent);

private:
    QCheckBox *m_showWorked;
};

class TFStatsDXCCJT65 : public DxccModeWindow {
    Q_OBJECT
public:
    explicit TFStatsDXCCJT65(TDMStats &stats, QWidget *parent = nullptr);
};

class TFStatsDXCCJT9 : public DxccModeWindow {
    Q_OBJECT
public:
    explicit TFStatsDXCCJT9(TDMStats &stats, QWidget *parent = nullptr);
};

class TFStatsDXCCFT8 : public DxccModeWindow {
    Q_OBJECT
public:
    explicit TFStatsDXCCFT8(TDMStats &stats, QWidget *parent = nullptr);
};

class TFStatsDXCCFT4 : public DxccModeWindow {
    Q_OBJECT
public:
    explicit TFStatsDXCCFT4(TDMStats &stats, QWidget *parent = nullptr);
};
