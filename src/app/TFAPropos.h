#pragma once

#include <QDialog>

// The about box: version, credits, licences and the sources of the reference data.
class TFAPropos : public QDialog {
    Q_OBJECT
public:
    explicit TFAPropos(QWidget *parent = nullptr);
    static QString aboutText();
};
