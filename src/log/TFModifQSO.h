#pragma once

#include <QWidget>
#include <functional>
#include <map>

class LogResultSet;
class QCheckBox;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The QSO edit window: every field of the log window's current row, edited in place in the
// log window's result set; posting writes it like an edit in the grid.
class TFModifQSO : public QWidget {
    Q_OBJECT
public:
    // rows and current are the log window's result set and its grid's current cell; refresh is
    // the log window's DBNavigator1Refresh (it throws when the changes cannot be written).
    TFModifQSO(LogResultSet *rows, QItemSelectionModel *current, std::function<void()> refresh,
               QWidget *parent = nullptr);

    // Selects the QSO with this number in the log window and shows it.
    void showQso(qint64 id);

    void BQuitterClick();

public slots:
    // The log window's current row changed or its rows were read again.
    void showCurrentRow();

signals:
    // Asks the log window to make this row its current one.
    void currentRowRequested(int row);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int currentRow() const;
    void edit(const QString &column, const QString &value);
    void learnState(const QString &text);

    LogResultSet *m_rows;
    QItemSelectionModel *m_current;
    std::function<void()> m_refresh;
    bool m_loading = false;

    QLineEdit *Edit1; // receives the row number when the window opens (hidden)
    QLineEdit *DBEditId;
    std::map<QString, QLineEdit *> fields; // by column
    QLabel *LabDate, *LabHDeb, *LabHFin, *LabFreq, *LabBand, *LabMode, *LabRstE, *LabRstR, *LabLoc, *LabDXCC,
        *LabConutry, *LabState, *LabCont, *LabItu, *LabWaz, *LabCall;
    QCheckBox *DBCQslR, *DBCQslE, *DBCQsoExport;
    QWidget *DBNavigator1;
    QToolButton *NavFirst, *NavPrior, *NavNext, *NavLast, *NavInsert, *NavEdit, *NavPost, *NavCancel, *NavRefresh;
    QPushButton *BQuitter;
};
