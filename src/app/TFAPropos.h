#pragma once

#include <QDate>
#include <QDialog>

// The about box: version, credits, licences and the sources of the reference data.
class TFAPropos : public QDialog {
    Q_OBJECT
public:
    explicit TFAPropos(QWidget *parent = nullptr);
    static QString aboutText();
    // The date of each reference data source as of `today`, a source older than a year flagged.
    static QString referenceDatesText(const QDate &today);
};
