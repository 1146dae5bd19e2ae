#pragma once

#include <QDialog>
#include <memory>

class AdifImportJob;
class QThread;
class QCheckBox;
class QFileDialog;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The ADIF import window: the operator picks a file, its records are added to the log on a
// thread of their own (the progress bar moves, the window and the program answer, a QSO logged
// meanwhile goes in between two of the import's transactions, the cancel button stops after the
// current record). At the end the window shows the summary below its buttons (what was imported,
// and which records had problems) and tells the log window, which reloads and shows it too.
// Shown with show(); closing it during an import cancels the import.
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
    // The file was a LoTW report: it confirmed rows instead (its summary window is open).
    void lotwSyncFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void showProgress();
    void endImport();
    void stopImport(); // cancels and waits for the thread

    QProgressBar *ProgressBar1;
    QPushButton *BRecherche, *BAnnuler, *BQuitter;
    QCheckBox *CBDoublons; // records already in the log imported all the same
    QPlainTextEdit *MemoResume; // the last import's summary, shown once it ended
    QFileDialog *OpenDialog1 = nullptr;
    QTimer *m_progress;
    std::unique_ptr<AdifImportJob> m_job;
    QThread *m_thread = nullptr;
};
