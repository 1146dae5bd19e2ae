#pragma once

#include <QDialog>
#include <memory>

class AdifImport;
class ProgramContactLookups;
class QFileDialog;
class QProgressBar;
class QPushButton;
class QTimer;

// The ADIF import window: the operator picks a file, its records are added to the log a batch
// at a time between events (the progress bar moves, the window answers, its cancel button stops
// after the current batch). At the end the window tells the log window, which reloads and shows the
// summary. Shown with show(); closing it during an import cancels the import.
class TFADIF : public QDialog {
    Q_OBJECT
public:
    explicit TFADIF(QWidget *parent = nullptr);
    ~TFADIF() override;

    void BRechercheClick(); // opens the file dialog
    void importFile(const QString &path);
    bool importing() const;

signals:
    // The import ended (whole file, failure or cancel); the text tells the operator the counts,
    // in the language of the interface.
    void importFinished(const QString &summary, bool failed);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void importSlice();
    void endImport();

    QProgressBar *ProgressBar1;
    QPushButton *BRecherche, *BAnnuler, *BQuitter;
    QFileDialog *OpenDialog1 = nullptr;
    QTimer *m_slices;
    int m_slice = 0;
    std::unique_ptr<ProgramContactLookups> m_lookups;
    std::unique_ptr<AdifImport> m_import;
};
