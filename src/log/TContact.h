#pragma once

#include <QWidget>

class QsoSession;
class QFrame;
class QLabel;
class QToolButton;

// The contact window: the station WSJT-X is working (the session's contact), with what the
// reference data knows of it, and the log lock that keeps the log window on that station.
class TContact : public QWidget {
    Q_OBJECT
public:
    explicit TContact(QsoSession &session, QWidget *parent = nullptr);
    ~TContact() override;

    void BLogVerouClick();
    bool logLocked() const { return m_locked; }

    // The frequency shown, in megahertz ("14.074").
    QString frequencyText() const;

    static constexpr const char *LockOffColor = "#ff0000"; // colour value 0x0000FF
    static constexpr const char *LockOnColor = "#008000";  // colour value 0x008000

signals:
    // While the log lock is on, after every status message: the log window shows this call's QSOs.
    void logLockFollows(const QString &call);

protected:
    void closeEvent(QCloseEvent *event) override;

public:
    // Applies the held contact colours to the value panels (at creation, and after the
    // preferences are saved).
    void applyColors();

private:
    void FormCreate();
    void showLock();
    void showContact();
    QList<QLabel *> valuePanels() const;

    QsoSession &m_session;
    bool m_locked = false;

    QFrame *Panel1; // holds the value panels
    QLabel *PContactIndicatif, *PContactMode, *PContactFrequence, *PContactDxcc, *PContactCountry,
        *PContactContinent, *PContactITU, *PContactWAZ, *PContactCodeReg, *PContactRegion, *PContactLotw,
        *PContactEQSL;
    QLabel *LMHz, *LITU, *LWAZ;
    QToolButton *BLogVerou, *BQuitter;
    QFrame *Shape1;
};
