/*
 * Declares a dialog whose single text box is filled on construction.
 */
#pragma once

#include <QDialog>

class QPlainTextEdit;

// The keyboard short-cut reminder.
class TFRaccClav : public QDialog {
    Q_OBJECT
public:
    explicit TFRaccClav(QWidget *parent = nullptr);

private:
    QPlainTextEdit *Memo1;
};
