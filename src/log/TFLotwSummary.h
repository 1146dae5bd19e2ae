#pragma once

#include "log/LotwSync.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// The summary of a LoTW sync (downloaded, or a report file chosen for an ADIF import): the
// counts and new confirmations above, the confirmations that were not written below (call,
// date, time, band, mode and why).
class TFLotwSummary : public QDialog {
    Q_OBJECT
public:
    explicit TFLotwSummary(const lotw::SyncSummary &summary, QWidget *parent = nullptr);

private:
    QPlainTextEdit *MemoResume;
    QTableWidget *GridListe;
    QPushButton *BQuitter;
};
