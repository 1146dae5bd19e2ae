#pragma once

#include "online/HamQthWire.h"

#include <QPointer>
#include <QWidget>
#include <map>

class HamQthClient;
class QLabel;
class QLineEdit;
class QPushButton;

// The HamQTH window: what the callbook knows of the station in contact. The contact window hands
// it each call it shows; the operator can also type a call and look it up, which stays shown
// until the contact moves to another call. The call shown heads the window and its title; a
// failure or a time-out is said on the window's last line.
class TFHamQthInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFHamQthInfo(QWidget *parent = nullptr);
    ~TFHamQthInfo() override;

    // The caption of PPrenom (the macro window's "TU <N> 73" text is made from it).
    QString firstNameCaption() const;
    HamQthClient &client() const { return *m_client; }
    // Reads the station's callsign and its HamQTH password again (after the preferences are saved).
    void loadAccount();

public slots:
    // Displays a call's data.
    void hamInfoAffichage(const QString &call);
    // The call typed in the header is looked up.
    void lookUpTypedCall();
    // The contact window shows a call: displayed only while this window is visible.
    void contactShown(const QString &call);

signals:
    // A reply for a call: the name panel's text and the macro caption made of the nick (empty
    // without one).
    void nameShown(const QString &call, const QString &name, const QString &tuCaption);

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormCreate();
    void render();
    void showMessage(const QString &message);
    void showCall(const QString &call);

    HamQthClient *m_client;
    hamqth::InfoPanels m_panels;
    std::map<QString, QLabel *> m_labels; // value and flag panels by object name
    QLineEdit *ECall;      // the call shown; the operator may type another
    QPushButton *BChercher; // looks the typed call up
    QLabel *LMessage;       // the last failure, until the next call is shown
    QString m_title;        // the window's caption without the call
    QString m_contactCall;  // the last call the contact window gave
    bool m_typedCallShown = false;
};
