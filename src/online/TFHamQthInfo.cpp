/*
 * Shows what a HamQTH look-up returns for one call sign in a fixed-size column of labelled panels.
 * A call comes in through contactShown() or hamInfoAffichage(), or from the input field through
 * lookUpTypedCall(), and goes to m_client. The client answers by signals: cleared empties the
 * panels, replyReady fills m_panels, failed shows a message. render() copies m_panels to the
 * labels, which m_labels finds by object name. The constructor builds the labels before
 * FormCreate() gives them captions and restores the geometry.
 */
#include "online/TFHamQthInfo.h"

#include "online/HamQthClient.h"
#include "online/OnlineSettings.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int kTitleWidth = 120;
// One pixel separates the parts: the title fills 1 to 120, so the values start at 122; 122 + 210
// leaves 2 pixels to kWidth.
constexpr int kValueLeft = 122;
constexpr int kValueWidth = 210;
constexpr int kRowHeight = 20;
constexpr int kRowStep = 21;
constexpr int kWidth = 334;
constexpr int kHeaderHeight = 24;  // the call row above the panels
constexpr int kMessageHeight = 36; // two lines of a failure below them
// The 17 rows of 21 pixels make 357, and 359 leaves a pixel above and below. A row added to the
// table in the constructor needs kRowStep more here.
constexpr int kHeight = 359 + kHeaderHeight + kMessageHeight;

const QString kPanelStyle = QStringLiteral("background-color: #333333; color: %1; padding: 0 1px;");

struct Row {
    const char *title;      // object name of the title panel (and its language key)
    const char *designText; // its design caption
    std::initializer_list<std::pair<const char *, int>> values; // value panels and widths (0 = the rest)
};
} // namespace

TFHamQthInfo::TFHamQthInfo(QWidget *parent) : QWidget(parent), m_client(new HamQthClient(this))
{
    setObjectName(QStringLiteral("FHamQthInfo"));
    setWindowTitle(QStringLiteral("HamQTH info"));
    m_title = windowTitle();
    setAutoFillBackground(true);

    auto *callTitle = new QLabel(QStringLiteral("Indicatif "), this);
    callTitle->setObjectName(QStringLiteral("PTitreIndicatif"));
    callTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    callTitle->setStyleSheet(kPanelStyle.arg(QStringLiteral("white")));
    callTitle->setGeometry(1, 1, kTitleWidth, kHeaderHeight - 2);
    ECall = new QLineEdit(this);
    ECall->setObjectName(QStringLiteral("ECall"));
    ECall->setGeometry(kValueLeft, 1, 130, kHeaderHeight - 2);
    keepUpperCase(ECall);
    BChercher = new QPushButton(QStringLiteral("Chercher"), this);
    BChercher->setObjectName(QStringLiteral("BChercher"));
    BChercher->setGeometry(kValueLeft + 131, 1, kValueWidth - 131, kHeaderHeight - 2);
    connect(ECall, &QLineEdit::returnPressed, this, &TFHamQthInfo::lookUpTypedCall);
    connect(BChercher, &QPushButton::clicked, this, &TFHamQthInfo::lookUpTypedCall);

    // The value names become the keys of m_labels, and render() looks up the names of m_panels
    // there, so each name in m_panels needs a value panel here. Widths leave a pixel between
    // panels: 60 + 49 + 49 + 49 plus 3 gaps is the 210 of a full one.
    const Row rows[] = {
        {"PTitrePrenom", "Prénom ", {{"PPrenom", 0}}},
        {"PTitreQth", "QTH ", {{"PQTH", 0}}},
        {"PTitrePays", "Pays ", {{"PEntiteDxcc", 0}}},
        {"PTitreLocator", "Locator ", {{"PLocator", 0}}},
        {"PTitreAdresse", "Adresse ", {{"PAdr1", 0}}},
        {"Panel", "", {{"PAdr2", 0}}},
        {"PTitreVille", "Ville ", {{"PCodeP", 45}, {"PVille", 165}}},
        {"PTitreDistrict", "District ", {{"PRegion", 0}}},
        {"PTitrePaysAdresse", "Pays ", {{"PPays", 0}}},
        {"PTitreQSL", "QSL ", {{"PQsl", 60}, {"PLotw", 49}, {"PEqsl", 49}, {"PQslDirect", 49}}},
        {"PTitreQSLVia", "QSL Via ", {{"PQSLVia", 0}}},
        {"PTitreMail", "Mail ", {{"PMail", 0}}},
        {"PTitreLicence", "Licence ", {{"PLicence", 0}}},
        {"PTitreWeb", "Web ", {{"PWeb", 0}}},
        {"PTitreLat", "Latitude ", {{"PLat", 0}}},
        {"PTitreLon", "Longitude ", {{"PLon", 0}}},
        {"PTitreDecal", "Décalage Horaire ", {{"PFusHor", 0}}},
    };
    int y = 1 + kHeaderHeight;
    for (const Row &row : rows) {
        auto *title = new QLabel(QString::fromUtf8(row.designText), this);
        title->setObjectName(QLatin1String(row.title));
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        title->setStyleSheet(kPanelStyle.arg(QStringLiteral("white")));
        title->setGeometry(1, y, kTitleWidth, kRowHeight);
        int x = kValueLeft;
        for (const auto &[name, width] : row.values) {
            auto *value = new QLabel(this);
            value->setObjectName(QLatin1String(name));
            value->setStyleSheet(kPanelStyle.arg(QStringLiteral("white")));
            const int w = width ? width : kValueWidth;
            value->setGeometry(x, y, w, kRowHeight);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Only the QSL row has more than two values, so its short words are centred; postcode
            // and town stay left-aligned.
            if (width && row.values.size() > 2)
                value->setAlignment(Qt::AlignCenter);
            if (width == 45) // a postcode fills the narrow panel
                value->setStyleSheet(kPanelStyle.arg(QStringLiteral("white")) + QStringLiteral(" padding: 0;"));
            m_labels[QLatin1String(name)] = value;
            x += w + 1;
        }
        y += kRowStep;
    }

    LMessage = new QLabel(this);
    LMessage->setObjectName(QStringLiteral("LMessage"));
    LMessage->setWordWrap(true);
    LMessage->setStyleSheet(QStringLiteral("color: #b00000;"));
    LMessage->setGeometry(2, y, kWidth - 4, kMessageHeight);

    // A new call: nothing of the previous station stays, its QSL flags included.
    connect(m_client, &HamQthClient::cleared, this, [this] {
        m_panels.clearValues();
        for (auto &[name, flag] : m_panels.flags)
            flag = {};
        LMessage->clear();
        render();
    });
    connect(m_client, &HamQthClient::replyReady, this, [this](const hamqth::LookupReply &reply) {
        m_panels.clearValues();
        const std::optional<QString> caption = hamqth::applyReply(m_panels, reply);
        render();
        // After render(), because firstNameCaption() reads the label. With no caption from
        // applyReply() an empty string is sent.
        emit nameShown(m_client->currentCall(), firstNameCaption(), caption.value_or(QString()));
    });
    connect(m_client, &HamQthClient::failed, this, &TFHamQthInfo::showMessage);
    FormCreate();
}

TFHamQthInfo::~TFHamQthInfo() = default;

void TFHamQthInfo::FormCreate()
{
    loadAccount();
    RestoreWindowGeometry(this, QStringLiteral("Info"), QStringLiteral("AFenInfo"), SizeLimits::fixed(kWidth, kHeight));
    const Captions captions(QStringLiteral("Info"));
    const QString title = captions.text(QStringLiteral("FenCap"));
    if (!title.isEmpty())
        m_title = title;
    setWindowTitle(m_title);
    findChild<QLabel *>(QStringLiteral("PTitreIndicatif"))
        ->setText(captions.text(QStringLiteral("PTitreIndicatif"), QStringLiteral("Indicatif")) + QLatin1Char(' '));
    BChercher->setText(captions.text(QStringLiteral("BChercher"), BChercher->text()));
    setHint(ECall, captions.text(QStringLiteral("ECallH"), QStringLiteral("Tapez un indicatif puis Entrée pour le chercher.")));
    // Each key serves both as language key and as object name. A missing text keeps the design
    // caption; the added space keeps the right-aligned title off the panel's edge.
    for (const char *key : {"PTitrePrenom", "PTitreQth", "PTitrePays", "PTitreLocator", "PTitreAdresse", "PTitreVille", "PTitreDistrict", "PTitrePaysAdresse", "PTitreQSL", "PTitreQSLVia",
                               "PTitreMail", "PTitreLicence", "PTitreWeb", "PTitreLat", "PTitreLon", "PTitreDecal"}) {
        const QString text = captions.text(QLatin1String(key));
        if (!text.isEmpty())
            findChild<QLabel *>(QLatin1String(key))->setText(text + QLatin1Char(' '));
    }
}

// Reads the settings afresh and hands them to the client in two parts: the account first, the
// password when the secret store answers.
void TFHamQthInfo::loadAccount()
{
    const IniFile config = openConfig();
    const OnlineSettings online = OnlineSettings::read();
    HamQthClient::Account account;
    account.base = online.hamQthBase;
    account.user = readConfigText(config, ConfigKey::StationCall);
    account.program = readConfigText(config, ConfigKey::ProgName);
    account.replyPath = AppPaths::file(QLatin1String(AppPaths::HamInfo));
    account.timeoutMs = online.timeoutMs;
    m_client->setAccount(account);

    // The password lives in the secret store; an older configuration may still hold it.
    const QString inFile = readConfigText(config, ConfigKey::HamQthPassword);
    // If the client is gone when the answer comes, the QPointer is null and the callback does
    // nothing. inFile is copied into the lambda so that it does not depend on this function still
    // running.
    QPointer<HamQthClient> client(m_client);
    SecretStore::current().read(account.user, [client, inFile](const SecretStore::Result &r) {
        // When the store gives no password for this user, the one from the configuration file is
        // used.
        if (client)
            client->setPassword(r.ok ? r.value : inFile);
    });
}

void TFHamQthInfo::closeEvent(QCloseEvent *event)
{
    runGuarded(this, [this] { SaveWindowGeometry(this, QStringLiteral("Info"), QStringLiteral("AFenInfo")); });
    QWidget::closeEvent(event); // hidden, kept for the whole run
}

void TFHamQthInfo::hideEvent(QHideEvent *event)
{
    m_client->pause(); // a hidden window sends nothing, not even the end of a look-up under way
    QWidget::hideEvent(event);
}

void TFHamQthInfo::hamInfoAffichage(const QString &call)
{
    // The call is shown before the client is asked, so that the field and the title already name
    // it when the client's signals arrive.
    showCall(call);
    m_client->display(call);
}

void TFHamQthInfo::contactShown(const QString &call)
{
    // A hidden window ignores the contact and does not even note it in m_contactCall.
    if (!isVisible())
        return;
    // A call the operator typed stays until the contact moves to another one.
    if (m_typedCallShown && call == m_contactCall)
        return;
    // Contact A is shown and the operator looks up B: A announced again changes nothing above,
    // while C reaches this line, ends the hold on B and is looked up. With no typed call, A
    // announced again is looked up again.
    m_contactCall = call;
    m_typedCallShown = false;
    hamInfoAffichage(call);
}

void TFHamQthInfo::lookUpTypedCall()
{
    const QString call = ECall->text().trimmed();
    if (call.isEmpty())
        return;
    // m_contactCall stays as it is, since contactShown() compares with it to see whether the
    // contact has moved.
    m_typedCallShown = true;
    hamInfoAffichage(call);
}

void TFHamQthInfo::showCall(const QString &call)
{
    // setText() would move the cursor to the end, so an unchanged call is not written again.
    if (ECall->text() != call)
        ECall->setText(call);
    ECall->setModified(false);
    setWindowTitle(call.isEmpty() ? m_title : m_title + QStringLiteral(" – ") + call);
}

// at() throws for an unknown name; the constructor has put PPrenom into the map.
QString TFHamQthInfo::firstNameCaption() const { return m_labels.at(QStringLiteral("PPrenom"))->text(); }

void TFHamQthInfo::render()
{
    for (const auto &[name, text] : m_panels.values)
        m_labels.at(name)->setText(text);
    // The QSL panel's yes and no, and "Direct", in the interface's language.
    const Captions captions(QStringLiteral("Info"));
    const std::pair<const char *, const char *> words[] = {{"Oui", "LQslOui"}, {"Non", "LQslNon"}, {"Direct", "LQslDirect"}};
    // A flag whose text is none of the three words is shown as it came. An empty or unreadable
    // colour gives white, and the style sheet is set anew each time so that no colour of an
    // earlier station remains.
    for (const auto &[name, flag] : m_panels.flags) {
        QLabel *label = m_labels.at(name);
        QString text = flag.text;
        for (const auto &[word, key] : words)
            if (text == QLatin1String(word))
                text = captions.text(QLatin1String(key), text);
        label->setText(text);
        const std::optional<QColor> color = flag.color.isEmpty() ? std::nullopt : tryTextToColor(flag.color);
        label->setStyleSheet(kPanelStyle.arg(color ? color->name() : QStringLiteral("white")));
    }
}

void TFHamQthInfo::showMessage(const QString &message)
{
    // Said in the window, under the panels it concerns; the next call shown clears it.
    LMessage->setText(message);
    // The label has room for two lines; a longer message can be read whole in the tooltip.
    LMessage->setToolTip(message);
}
