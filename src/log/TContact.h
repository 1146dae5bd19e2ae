#pragma once

#include "log/ContactUpdate.h"
#include "wsjtx/WsjtxReceiver.h"

#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QToolButton;

// The contact window: the station WSJT-X is working, with what the reference data knows of it,
// and the log lock that keeps the log window on that station.
class TContact : public QWidget, public wsjtx::StatusReceiver {
    Q_OBJECT
public:
    struct Links {
        // TLog::LogFilter while the log lock is on; it throws when the log cannot be read, and
        // the status message's handler reports that.
        std::function<void(const QString &, const QString &)> logFilter;
        ContactLookups *lookups = nullptr; // nullptr: the program's files
        CurrentQso *qso = nullptr;         // nullptr: CurrentQso::program()
    };

    explicit TContact(Links links, QWidget *parent = nullptr);
    ~TContact() override;

    // The seven texts of a status message ("-1"/"0" for the two flags). Failures of the
    // look-ups are thrown to the caller; nothing has changed then.
    void ContactAffiche(const QString &call, const QString &frequency, const QString &mode, const QString &report,
                        const QString &dxGrid, const QString &transmitting, const QString &decoding);
    void statusReceived(const wsjtx::StatusMessage &status) override;

    void BLogVerouClick();
    bool logLocked() const { return m_locked; }

    // The frequency shown, in megahertz ("14.074"): the band of every decode is taken from it.
    QString frequencyText() const;
    QString currentDxcc() const { return m_update.currentDxcc(); }
    const ContactUpdate &contactUpdate() const { return m_update; }

    // What the panels show: the DX call, its mode, CQ and ITU zones.
    QString callText() const;
    QString modeText() const;
    QString wazText() const;
    QString ituText() const;

    static constexpr const char *LockOffColor = "#ff0000"; // colour value 0x0000FF
    static constexpr const char *LockOnColor = "#008000";  // colour value 0x008000

signals:
    // The panels show a new status: the board takes its frequency (hertz) and mode from here.
    void contactShown(quint64 frequencyHertz, const QString &mode);
    // The macro window's BRRR73 caption for the DX call.
    void rrr73CaptionChanged(const QString &caption);
    // After every status message, for the QSO entry window: the frequency known, and the report
    // sent and locator while the station transmits (effects.fillQsoEntry).
    void qsoEntryFilled(const ContactEffects &effects);
    // The DX call, for the HamQTH window when it is shown.
    void hamQthRequested(const QString &call);

protected:
    void closeEvent(QCloseEvent *event) override;

public:
    // Applies the held contact colours to the value panels (at creation, and after the
    // preferences are saved).
    void applyColors();

private:
    void FormCreate();
    void showLock();
    QList<QLabel *> valuePanels() const;

    Links m_links;
    std::unique_ptr<ProgramContactLookups> m_programLookups;
    ContactUpdate m_update;
    bool m_locked = false;

    QFrame *Panel1; // holds the value panels
    QLabel *PContactIndicatif, *PContactMode, *PContactFrequence, *PContactDxcc, *PContactCountry,
        *PContactContinent, *PContactITU, *PContactWAZ, *PContactCodeReg, *PContactRegion, *PContactLotw,
        *PContactEQSL;
    QLabel *LMHz, *LITU, *LWAZ;
    QToolButton *BLogVerou, *BQuitter;
    QFrame *Shape1;
};
