#pragma once

#include <QWidget>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TLog;

// The QSO edit window: every field of the log window's current row, edited in place in the
// log window's result set; posting writes it like an edit in the grid.
class TFModifQSO : public QWidget {
    Q_OBJECT
public:
    explicit TFModifQSO(TLog *log);

    QLineEdit *Edit1; // receives the row number when the window opens (hidden)
    QLineEdit *DBEditId;
    std::map<QString, QLineEdit *> fields; // by column
    QLabel *LabDate, *LabHDeb, *LabHFin, *LabFreq, *LabBand, *LabMode, *LabRstE, *LabRstR, *LabLoc, *LabDXCC,
        *LabConutry, *LabState, *LabCont, *LabItu, *LabWaz, *LabCall;
    QCheckBox *DBCQslR, *DBCQslE, *DBCQsoExport;
    QWidget *DBNavigator1;
    QToolButton *NavFirst, *NavPrior, *NavNext, *NavLast, *NavInsert, *NavEdit, *NavPost, *NavCancel, *NavRefresh;
    QPushButton *BQuitter;

    void BQuitterClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showRow();
    void edit(const QString &column, const QString &value);

    TLog *m_log;
    bool m_loading = false;
};
