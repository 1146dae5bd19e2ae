#pragma once

#include "log/TFRechIndic.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class QMessageBox;
class LogResultSet;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

// The log window: the log in a grid, newest QSO first, with in-place corrections, QSL ticks,
// deletions, the mode buttons, the sort menu, the search and edit windows.
class TLog : public QMainWindow {
    Q_OBJECT
public:
    explicit TLog(QWidget *parent = nullptr);
    ~TLog() override;

    // True when the database engine could not be used at creation: the program must show
    // kLogStartupFailure and end.
    bool startupFailed() const { return m_startupFailed; }

    // Called after every reload and every written edit (the general statistics window refreshes
    // itself there while it is shown).
    void setStatsRefresh(std::function<void()> refresh) { m_statsRefresh = std::move(refresh); }
    // What the LoTW menu's entries do, and whether tqsl is installed (asked each time the menu opens).
    struct LotwHooks {
        std::function<void()> download, upload;
        std::function<bool()> tqslInstalled;
    };
    void setLotwHooks(LotwHooks hooks) { m_lotwHooks = std::move(hooks); }

    // Operations on the result set (also used by the QSO entry, the alert board and ADIF).
    // Reload; a read failure goes to standard output. Every operation on the result set writes
    // the edit or tick not yet written first, and changes nothing when that fails.
    void BLogEntierClick();
    void LogFilter(const QString &column, const QString &value); // throws KelvoranError
    // The QSOs whose call is the one given, begins with it or contains it (throws KelvoranError).
    void LogFilterCall(const QString &call, CallMatch match);
    void LogOrderNat();
    void LogExportLastQSO();
    // The closing step: geometry, pending changes applied, result set closed, "Fermer" disabled.
    // Throws KelvoranError when the changes cannot be applied; they then stay pending and the
    // result set stays open.
    void FormClose();

    void BJT65Click();
    void BJT9Click();
    void Button1Click();
    void BFT4Click();
    void offerMfskCorrection();
    void MenuEditQSOClick();
    void MenuRechIndicClick();
    void MenuImportADIFClick();
    void MenuExportADIFClick();       // throws KelvoranError when the file cannot be written
    void MenuExportADIFDernierClick(); // the same
    // The navigator's refresh: posts an edit, applies the changes, reads the rows again.
    void DBNavigator1Refresh();
    void DBNavigator1Delete(); // asks for confirmation first

    int currentRow() const;
    void setCurrentRow(int row);

    // The log's rows as the grid shows them.
    LogResultSet *SQLQueryLog() const { return m_SQLQueryLog; }

signals:
    void currentRowChanged(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGrid();
    void buildMenu();
    void loadCaptions();
    void reopen(const QString &statement, bool reportFailure, const QString &column = {},
                const QString &value = {});
    bool writeEditsFirst(bool showFailure);
    void SQLQueryLogAfterPost();
    void startFetching();
    void exportADIF(bool lastOnly);
    // The statement of the view: the active filter (none: the whole log) in the chosen order.
    QString viewStatement() const;
    // The active filter's condition and the value bound to it.
    QString filterCondition() const;
    QString boundFilterValue() const;
    // The active filter in words, for the banner above the grid.
    QString filterDescription() const;
    void sortBy(int column);
    void showViewState();
    void fitIdColumn();
    void showInformation(const QString &name, const QString &text, bool warning);

    bool m_startupFailed = false;
    QPointer<QMessageBox> m_mfskQuestion; // the correction of "MFSK" rows, while it is asked
    std::function<void()> m_statsRefresh;
    LotwHooks m_lotwHooks;
    QMenu *MenuLotw = nullptr;
    QAction *MenuLotwRecevoir = nullptr, *MenuLotwEnvoyer = nullptr;
    void showLotwMenu();
    QTimer *m_fetchTimer;

    LogResultSet *m_SQLQueryLog;
    QTableView *DBGridLog;
    QPushButton *BLogEntier, *BJT65, *BJT9, *Button1, *BFT4, *BQuitterLog;
    QLabel *LFiltre, *LNombre;  // the active filter; how many QSOs the window holds
    QToolButton *BSansFiltre;   // back to the whole log
    QWidget *m_filterBar = nullptr; // the line above the grid that holds them, shown with a filter
    QString m_filterColumn, m_filterValue; // empty column: the whole log
    CallMatch m_filterMatch = CallMatch::Exact; // how m_filterValue is matched
    int m_sortColumn = -1;                 // -1: newest first
    bool m_sortDescending = false;
    QWidget *DBNavigator1;
    QToolButton *NavDelete, *NavEdit, *NavPost, *NavCancel, *NavRefresh; // the buttons of DBNavigator1
    QMenu *MenuF, *MenuRecherche, *MenuTri, *MenuADIF, *PopupMenu1;
    QAction *MenuQuitter, *MenuRechIndic, *MenuQSLnonE, *MenuQSLnonR, *MenuQSONonExport, *MenuImportADIF,
        *MenuExportADIF, *MenuExportADIFDernier, *MenuEditQSO;
};
