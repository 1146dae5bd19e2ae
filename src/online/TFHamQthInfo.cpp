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
#include <QMessageBox>
#include <QPointer>

namespace {
constexpr int kTitleWidth = 120;
constexpr int kValueLeft = 122;
constexpr int kValueWidth = 210;
constexpr int kRowHeight = 20;
constexpr int kRowStep = 21;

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
    setAutoFillBackground(true);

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
    int y = 1;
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
            if (width && row.values.size() > 2)
                value->setAlignment(Qt::AlignCenter);
            if (width == 45) // a postcode fills the narrow panel
                value->setStyleSheet(kPanelStyle.arg(QStringLiteral("white")) + QStringLiteral(" padding: 0;"));
            m_labels[QLatin1String(name)] = value;
            x += w + 1;
        }
        y += kRowStep;
    }

    connect(m_client, &HamQthClient::cleared, this, [this] {
        m_panels.clearValues();
        render();
    });
    connect(m_client, &HamQthClient::replyReady, this, [this](const hamqth::LookupReply &reply) {
        m_panels.clearValues();
        const std::optional<QString> caption = hamqth::applyReply(m_panels, reply);
        render();
        emit nameShown(m_client->currentCall(), firstNameCaption(), caption.value_or(QString()));
    });
    connect(m_client, &HamQthClient::failed, this, &TFHamQthInfo::showMessage);
    FormCreate();
}

TFHamQthInfo::~TFHamQthInfo() { delete m_box; }

void TFHamQthInfo::FormCreate()
{
    loadAccount();
    RestoreWindowGeometry(this, QStringLiteral("Info"), QStringLiteral("AFenInfo"), SizeLimits::fixed(334, 359));
    const Captions captions(QStringLiteral("Info"));
    const QString title = captions.text(QStringLiteral("FenCap"));
    if (!title.isEmpty())
        setWindowTitle(title);
    for (const char *key : {"PTitrePrenom", "PTitreQth", "PTitrePays", "PTitreLocator", "PTitreAdresse", "PTitreVille", "PTitreDistrict", "PTitrePaysAdresse", "PTitreQSL", "PTitreQSLVia",
                               "PTitreMail", "PTitreLicence", "PTitreWeb", "PTitreLat", "PTitreLon", "PTitreDecal"}) {
        const QString text = captions.text(QLatin1String(key));
        if (!text.isEmpty())
            findChild<QLabel *>(QLatin1String(key))->setText(text + QLatin1Char(' '));
    }
}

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
    QPointer<HamQthClient> client(m_client);
    SecretStore::current().read(account.user, [client, inFile](const SecretStore::Result &r) {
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

void TFHamQthInfo::hamInfoAffichage(const QString &call) { m_client->display(call); }

void TFHamQthInfo::contactShown(const QString &call)
{
    if (isVisible())
        hamInfoAffichage(call);
}

QString TFHamQthInfo::firstNameCaption() const { return m_labels.at(QStringLiteral("PPrenom"))->text(); }

void TFHamQthInfo::render()
{
    for (const auto &[name, text] : m_panels.values)
        m_labels.at(name)->setText(text);
    // The QSL panel's yes and no, and "Direct", in the interface's language.
    const Captions captions(QStringLiteral("Info"));
    const std::pair<const char *, const char *> words[] = {{"Oui", "LQslOui"}, {"Non", "LQslNon"}, {"Direct", "LQslDirect"}};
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
    // One box at a time: a service that keeps failing does not pile them up.
    if (!m_box) {
        m_box = new QMessageBox(QMessageBox::Warning, QStringLiteral("HamQTH"), message, QMessageBox::Ok);
        m_box->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_box->setText(message);
    m_box->show();
}
