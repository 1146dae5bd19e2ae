/*
 * Builds the window that asks for the station's callsign and locator and shows the address and
 * port WSJT-X has to send to. The constructor lays out the fields with a hidden red label under
 * each and fills in the WSJT-X hint from the network preferences. Save checks both fields with the
 * rules of the preferences window. A fault shows its message and leaves the window open, while
 * good values are written to the configuration, announced with saved() and followed by closing.
 */
#include "prefs/TFFirstStart.h"

#include "prefs/PreferenceSettings.h"
#include "settings/Captions.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFirstStart::TFFirstStart(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FFirstStart"));
    setAttribute(Qt::WA_DeleteOnClose);
    const Captions captions(QStringLiteral("FirstStart"));
    const Captions prefs(QStringLiteral("Preference"));
    setWindowTitle(captions.text(QStringLiteral("FenCap")));

    auto *layout = new QVBoxLayout(this);
    auto *intro = named(new QLabel(captions.text(QStringLiteral("LIntro")), this), QStringLiteral("LIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    ECall = named(new QLineEdit(this), QStringLiteral("ECall"));
    // Only the callsign is forced to upper case while typing. The locator mixes cases, so
    // savedLocator puts it in form when it is written: "jn18EU" becomes "JN18eu".
    keepUpperCase(ECall);
    ELocator = named(new QLineEdit(this), QStringLiteral("ELocator"));
    LCallProblem = named(new QLabel(this), QStringLiteral("LCallProblem"));
    LLocatorProblem = named(new QLabel(this), QStringLiteral("LLocatorProblem"));
    for (QLabel *problem : {LCallProblem, LLocatorProblem}) {
        problem->setStyleSheet(QStringLiteral("color: #c00000"));
        problem->setWordWrap(true);
        problem->setVisible(false);
    }
    // Field captions and fault messages come from the Preference section, so both windows use the
    // same words. The empty row caption places each problem label straight under its field.
    form->addRow(prefs.text(QStringLiteral("LYourCall")), ECall);
    form->addRow(QString(), LCallProblem);
    form->addRow(prefs.text(QStringLiteral("LYourGrid")), ELocator);
    form->addRow(QString(), LLocatorProblem);
    layout->addLayout(form);

    // Where WSJT-X sends to: the address and port the program listens on now.
    const IniFile config = openConfig();
    const PreferenceSettings::Network network = PreferenceSettings::loadNetwork(config);
    // Listening on every interface: WSJT-X on this computer sends to the loopback address.
    QString address = network.address.trimmed();
    if (address.isEmpty() || address == QLatin1String("0.0.0.0") || address == QLatin1String("::"))
        address = QStringLiteral("127.0.0.1");
    LWsjtx = named(new QLabel(captions.text(QStringLiteral("LWsjtx")).arg(address, network.port.trimmed()), this),
                   QStringLiteral("LWsjtx"));
    LWsjtx->setWordWrap(true);
    LWsjtx->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LWsjtx);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BLater = named(new QPushButton(captions.text(QStringLiteral("BLater")), this), QStringLiteral("BLater"));
    BSave = named(new QPushButton(prefs.text(QStringLiteral("BSauveConfig")), this), QStringLiteral("BSave"));
    BSave->setDefault(true);
    buttons->addWidget(BLater);
    buttons->addWidget(BSave);
    layout->addLayout(buttons);
    // Wide enough for the texts to wrap in a few lines.
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);

    connect(BLater, &QPushButton::clicked, this, &QWidget::close);
    connect(BSave, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { save(); }); });
    // Enter has to be wired by hand: the default button reacts to it by itself only in a QDialog,
    // and this is a plain QWidget.
    connect(ECall, &QLineEdit::returnPressed, BSave, &QPushButton::click);
    connect(ELocator, &QLineEdit::returnPressed, BSave, &QPushButton::click);
}

void TFFirstStart::save()
{
    PreferenceSettings::General general;
    general.callsign = ECall->text();
    general.locator = ELocator->text();
    const PreferenceSettings::StationCheck check = PreferenceSettings::checkStation(general);
    const Captions prefs(QStringLiteral("Preference"));
    // Stays null while the callsign is fine, and so also decides the label's visibility and which
    // field gets the focus. A new CallsignFault value needs a case here, otherwise saving is
    // refused without a message.
    const char *callKey = nullptr;
    switch (check.callsign) {
    case CallsignFault::None: break;
    case CallsignFault::Empty: callKey = "MsgCallEmpty"; break;
    case CallsignFault::Spaces: callKey = "MsgCallSpaces"; break;
    case CallsignFault::Characters: callKey = "MsgCallCharacters"; break;
    case CallsignFault::NoLetterOrDigit: callKey = "MsgCallLetterDigit"; break;
    case CallsignFault::Shape: callKey = "MsgCallShape"; break;
    }
    LCallProblem->setText(callKey ? prefs.text(QLatin1String(callKey)) : QString());
    LCallProblem->setVisible(callKey != nullptr);
    LLocatorProblem->setText(check.locatorFault ? prefs.text(QStringLiteral("MsgLocatorShape")) : QString());
    LLocatorProblem->setVisible(check.locatorFault);
    if (!check.ok()) {
        (callKey ? ECall : ELocator)->setFocus();
        return;
    }
    IniFile config = openConfig();
    IniUpdate update(config);
    // Only these two keys are written. PreferenceSettings::save would also write the untouched
    // defaults of `general` over the other settings.
    writeConfigText(config, ConfigKey::StationCall, PreferenceSettings::savedCallsign(general.callsign));
    writeConfigText(config, ConfigKey::StationLocator, PreferenceSettings::savedLocator(general.locator));
    update.commit();
    // Emitted after the commit, so that a receiver reading the configuration finds the new values.
    emit saved();
    close();
}
