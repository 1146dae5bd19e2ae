/*
 * Builds the preferences window and moves its settings between the controls and their stores. The
 * constructor creates the five tabs, applies the captions, loads every tab and only then starts
 * listening to tab changes. Save collects most controls into one PreferenceSettings::Values, stops
 * if the station fields are wrong, then writes the configuration, the reference data options, the
 * HamQTH password and the LoTW fields before it emits saved() and closes. Colours take another
 * path: a picked colour goes to ColorTexts at once, without waiting for Save. Passwords go to the
 * secret store, whose answers come through callbacks written to cope with a window that is already
 * gone.
 */
#include "prefs/TFPreference.h"

#include "online/LotwDownload.h"
#include "online/ReferenceUpdate.h"
#include "settings/ShownModes.h"
#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/LanguageKeys.h"
#include "settings/SecretStore.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The section and key prefix of the window's geometry. The constructor restores with them and
// closeEvent saves with them, so both must keep using the same pair.
const QString kSection = QStringLiteral("Preferences");
const QString kPrefix = QStringLiteral("AFenPref");

QLineEdit *upperCaseEdit(QWidget *parent, const char *name)
{
    auto *edit = named(new QLineEdit(parent), QLatin1String(name));
    keepUpperCase(edit);
    return edit;
}

// One line of the Apparence tab: the object names of its label, preview and two buttons, the
// built-in label text, and the keys under which ColorTexts holds the two colours. The object names
// also serve to find the buttons' hints in loadCaptions.
struct ColorRowDesign {
    const char *label, *preview, *back, *text, *design;
    ColorKey backKey, textKey;
};

// The order matters: buildColorTab puts rows 0 to 8 in the alert group and rows 9 and 10 in the
// contact group, and colorRows uses the same indexes. A row added or moved means changing those
// limits and kTextOffRow too.
const ColorRowDesign kColorRows[11] = {
    {"LCoulBaseDec", "Edit1", "BCoulBaseBack", "BCoulBaseText", "Couleur de base Decodage", ColorKey::ECoulDecode, ColorKey::ECoulDecodeText},
    {"LCoulCQ", "Edit2", "BCoulCQBack", "BCoulCQText", "Couleur CQ", ColorKey::ECoulCQ, ColorKey::ECoulCQText},
    {"LCoulDX", "Edit3", "BCoulConBack", "BCoulConText", "Couleur Connection", ColorKey::ECoulConnect, ColorKey::ECoulConnectText},
    {"LCoulB4", "Edit4", "BCoulB4Back", "BCoulB4Text", "Couleur B4", ColorKey::ECoulB4, ColorKey::ECoulB4Text},
    {"LCoulTextOff", "Edit13", "BCoulTextOffBack", "BCoulTextOffText", "Couleur Texte Off", ColorKey::ECoulDecode, ColorKey::ECoulOffText},
    {"LCoulDXCC", "Edit8", "BCoulDxccBack", "BCoulDxccText", "DXCC :", ColorKey::ECoulDxcc, ColorKey::ECoulDxccText},
    {"LCoulState", "Edit9", "BCoulStateBack", "BCoulStateText", "State :", ColorKey::ECoulState, ColorKey::ECoulStateText},
    {"LCoulLoc", "Edit10", "BCoulLocBack", "BCoulLocText", "Locator :", ColorKey::ECoulLocator, ColorKey::ECoulLocatorText},
    {"LCoulBande", "Edit11", "BCoulBandeBack", "BCoulBandeText", "Bandes :", ColorKey::ECoulBande, ColorKey::ECoulBandeText},
    {"LCoulBaseContact", "Edit5", "BCoulBaseContactBack", "BCoulBaseContactText", "Couleur de base", ColorKey::ECoulContactFond, ColorKey::ECoulContactText},
    {"LCoulBaseQSO", "Edit12", "BCoulQSOBack", "BCoulQSOText", "QSO :", ColorKey::ECoulQSO, ColorKey::ECoulQSOText},
};
// Index of the "LCoulTextOff" row. Its background is ECoulDecode, the same key as row 0, so the
// background is chosen in row 0 and the button here is disabled.
constexpr int kTextOffRow = 4;

// Works on a copy of the preview's current palette, so changing the background (Base) keeps the
// text colour already set, and the other way round.
void setPreviewColor(QLineEdit *preview, QPalette::ColorRole role, const QColor &color)
{
    QPalette p = preview->palette();
    p.setColor(role, color);
    preview->setPalette(p);
}

// Object names and built-in texts of the start-up boxes, in the order of General::startup. The
// position is the only link between a box and its flag, so both arrays and the flags must be
// reordered together. A list that is too short still compiles and leaves null pointers at its end.
const char *kStartupNames[PreferenceSettings::StartupFlagCount] = {"CBContactOn", "CBQsoOn", "CBLogOn",
                                                                   "CBInfoOn", "CBRecapOn", "CBMacroOn"};
const char *kStartupDesign[PreferenceSettings::StartupFlagCount] = {"Contact", "QSO en cours", "Log",
                                                                    "Info contact", "Récapitulatif QSO", "Macro"};
// Same rule for the export boxes: entry i belongs to PreferenceSettings::ExportFlags[i], and the
// last one, index 19, is the QSL export option.
const char *kExportNames[PreferenceSettings::ExportFlagCount] = {
    "CBDate", "CBHeureDEb", "CBHeureFin", "CBCall", "CBBand", "CBFreq", "CBRSTSend", "CBRSTRcvd", "CBMode", "CBSubmode",
    "CBGrid", "CBCQZone", "CBITUZone", "CBDXCC", "CBCountry", "CBState", "CBCont", "CBQSLs", "CBQSLr",
    "CBQSLExport"};
const char *kExportDesign[PreferenceSettings::ExportFlagCount] = {
    "Date QSO", "H Debut QSO", "H Fin QSO", "Indicatif", "Bande", "Frequence", "RST Envoyé", "RST Reçu",
    "Mode", "Sous-mode", "Locator", "WAZ Zone", "ITU Zone", "N° DXCC", "Entitée", "Etat", "Continent", "QSLs", "QSLr",
    "Cocher QSL envoyée"};
} // namespace

TFPreference::TFPreference(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FPreference"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Préférences"));
    resize(553, 267);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // The tabs scroll where the window is made smaller than their content.
    auto *pages = new QScrollArea(this);
    pages->setWidget(PageControl1);
    // Lets the scroll area stretch the tabs to fill a larger window; scroll bars appear only once
    // the window is smaller than the tabs' minimum size.
    pages->setWidgetResizable(true);
    pages->setFrameShape(QFrame::NoFrame);
    layout->addWidget(pages);
    TabSheetGeneral = buildGeneralTab();
    TabSheetApparence = buildColorTab();
    TabSheetLog = buildLogTab();
    TabSheetFrequence = buildFrequencyTab();
    TabSheetReseau = buildNetworkTab();
    PageControl1->addTab(TabSheetGeneral, QStringLiteral("Général"));
    PageControl1->addTab(TabSheetApparence, QStringLiteral("Apparence"));
    PageControl1->addTab(TabSheetLog, QStringLiteral("Log"));
    PageControl1->addTab(TabSheetFrequence, QStringLiteral("Frequences"));
    PageControl1->addTab(TabSheetReseau, QStringLiteral("Reseau"));

    ToolBar3 = named(new QToolBar(this), "ToolBar3");
    // An empty widget that takes all the free width of the tool bar and so pushes the three
    // buttons to the right.
    auto *spacer = new QWidget(ToolBar3);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar3->addWidget(spacer);
    BQuitter = named(new QPushButton(QStringLiteral("Fermer"), ToolBar3), "BQuitter");
    BRAZConfig = named(new QPushButton(QStringLiteral("Réinitialiser"), ToolBar3), "BRAZConfig");
    BSauveConfig = named(new QPushButton(QStringLiteral("Sauvegarder"), ToolBar3), "BSauveConfig");
    for (QPushButton *b : {BQuitter, BRAZConfig, BSauveConfig})
        ToolBar3->addWidget(b);
    layout->addWidget(ToolBar3);

    // One dialog serves all the colour buttons. It does not know which button opened it, so
    // pickColor leaves the row and the side in m_pendingPick, and the handlers below use and clear
    // it.
    ColorDialog1 = named(new QColorDialog(Qt::black, this), "ColorDialog1");
    connect(ColorDialog1, &QColorDialog::colorSelected, this, [this](const QColor &color) {
        if (m_pendingPick)
            runGuarded(this, [&] { applyPickedColor(m_pendingPick->first, m_pendingPick->second, color); });
        m_pendingPick.reset();
    });
    // A cancelled choice must be forgotten as well, so that no row stays pending after the dialog
    // is gone.
    connect(ColorDialog1, &QColorDialog::rejected, this, [this] { m_pendingPick.reset(); });

    connect(BQuitter, &QPushButton::clicked, this, &QWidget::close);
    connect(BSauveConfig, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { BSauveConfigClick(); }); });
    connect(BRAZConfig, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { BRAZConfigClick(); }); });

    // FormCreate
    RestoreWindowGeometry(this, kSection, kPrefix);
    // Has to follow the building of the tabs and the tool bar, because it writes into BQuitter and
    // the buttons of colorRows.
    loadCaptions();

    // Every tab is loaded now, so that Save never writes values that were not read first; the
    // tabs other than General load again each time they are shown.
    runGuarded(this, [this] {
        TabSheetGeneralShow();
        TabSheetLogShow();
        TabSheetFrequenceShow();
        TabSheetReseauShow();
    });
    // Guarded apart from the other tabs: the colours come from ColorTexts and not from the
    // configuration file, so a failure while loading the file does not leave the previews
    // uncoloured.
    runGuarded(this, [this] { TabSheetApparenceShow(); });
    // Connected last. QTabWidget already emits currentChanged when the first tab is added, at a
    // time when the other tabs do not exist yet.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFPreference::onTabShown);
}

// Creates the General tab and hands it back without a parent; addTab in the constructor takes
// ownership. The values come later from TabSheetGeneralShow, so the controls only need their
// built-in texts here.
QWidget *TFPreference::buildGeneralTab()
{
    auto *tab = named(new QWidget, "TabSheetGeneral");
    auto *grid = new QGridLayout(tab);

    auto *station = named(new QGroupBox(QStringLiteral("Station"), tab), "GBStation");
    auto *stationLayout = new QGridLayout(station);
    Edit6 = upperCaseEdit(station, "Edit6");
    Edit6->setPlaceholderText(QStringLiteral("XXXXX")); // no callsign stored yet
    Edit7 = upperCaseEdit(station, "Edit7");
    // Under each field, the reason it is not saved (hidden while there is none).
    auto problemLabel = [station](const char *name) {
        auto *label = named(new QLabel(station), name);
        label->setWordWrap(true);
        // Wrapped to the width the fields give it, never widening the tab.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
        label->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
        label->hide();
        return label;
    };
    LCallProblem = problemLabel("LCallProblem");
    LLocatorProblem = problemLabel("LLocatorProblem");
    stationLayout->addWidget(named(new QLabel(QStringLiteral("Indicatif :"), station), "LYourCall"), 0, 0);
    stationLayout->addWidget(Edit6, 0, 1);
    stationLayout->addWidget(LCallProblem, 1, 0, 1, 2);
    stationLayout->addWidget(named(new QLabel(QStringLiteral("Locator :"), station), "LYourGrid"), 2, 0);
    stationLayout->addWidget(Edit7, 2, 1);
    stationLayout->addWidget(LLocatorProblem, 3, 0, 1, 2);
    // textEdited is emitted for the operator's typing and not for setText, so a message goes away
    // as soon as the field is being corrected, while loading a value does not touch it.
    connect(Edit6, &QLineEdit::textEdited, LCallProblem, &QWidget::hide);
    connect(Edit7, &QLineEdit::textEdited, LLocatorProblem, &QWidget::hide);
    grid->addWidget(station, 0, 0);

    auto *hamqth = named(new QGroupBox(QStringLiteral("HamQTH"), tab), "GBHamQth");
    auto *hamqthLayout = new QGridLayout(hamqth);
    Edit14 = named(new QLineEdit(hamqth), "Edit14");
    Edit14->setEchoMode(QLineEdit::Password);
    hamqthLayout->addWidget(named(new QLabel(QStringLiteral("Votre Mot de passe HamQTH  :"), hamqth), "LPassHamQth"), 0, 0);
    hamqthLayout->addWidget(Edit14, 1, 0);
    grid->addWidget(hamqth, 1, 0);

    auto *windows = named(new QGroupBox(QStringLiteral("Fenêtres"), tab), "GBFen");
    auto *windowsLayout = new QGridLayout(windows);
    for (int i = 0; i < PreferenceSettings::StartupFlagCount; ++i) {
        startupBoxes[i] = named(new QCheckBox(QString::fromUtf8(kStartupDesign[i]), windows), kStartupNames[i]);
        // Three boxes to a column, filled downwards: box 4 lands in row 1, column 1.
        windowsLayout->addWidget(startupBoxes[i], i % 3, i / 3);
    }
    grid->addWidget(windows, 0, 1);

    auto *lang = named(new QGroupBox(QStringLiteral("Langue"), tab), "GBLang");
    auto *langLayout = new QVBoxLayout(lang);
    CBLang = named(new QComboBox(lang), "CBLang");
    // The first four entries follow PreferenceSettings::LanguageCodes (FR, EN, DE, FI), because
    // the index is what gets loaded and saved. The fifth, empty entry has no code and
    // controlValues turns it into -1.
    CBLang->addItems({QStringLiteral("Français"), QStringLiteral("English"), QStringLiteral("Deutsch"),
                      QStringLiteral("Suomi"), QString()});
    // QComboBox selects the first item on its own when an empty list is filled. Clearing that
    // keeps French from looking chosen when the stored code is not one of the list.
    CBLang->setCurrentIndex(-1);
    langLayout->addWidget(CBLang);
    grid->addWidget(lang, 1, 1);
    grid->setRowStretch(2, 1);
    return tab;
}

// Fills colorRows from kColorRows. Each row takes four grid columns: label, preview, background
// button and text button. The click handlers capture the row's index, which pickColor passes on to
// applyPickedColor.
QWidget *TFPreference::buildColorTab()
{
    auto *tab = named(new QWidget, "TabSheetApparence");
    auto *layout = new QHBoxLayout(tab);
    auto *alert = named(new QGroupBox(QStringLiteral("Couleur fenêtre Alerte"), tab), "GBCouleur");
    auto *contact = named(new QGroupBox(QStringLiteral("Couleurs fenêtre Contact"), tab), "GBCouleurContact");
    auto *alertGrid = new QGridLayout(alert);
    auto *contactGrid = new QGridLayout(contact);
    for (QGridLayout *g : {alertGrid, contactGrid}) {
        g->setVerticalSpacing(2);
        g->setHorizontalSpacing(4);
    }
    for (int i = 0; i < 11; ++i) {
        const ColorRowDesign &design = kColorRows[i];
        const bool inAlert = i < 9;
        QGroupBox *box = inAlert ? alert : contact;
        QGridLayout *g = inAlert ? alertGrid : contactGrid;
        // The alert group lays its rows in two columns to stay within the window.
        const int row = inAlert ? i % 5 : i - 9;
        const int col = inAlert ? (i / 5) * 4 : 0;
        ColorRow &r = colorRows[i];
        r.backKey = design.backKey;
        r.textKey = design.textKey;
        r.label = named(new QLabel(QString::fromUtf8(design.design), box), design.label);
        r.preview = named(new QLineEdit(QStringLiteral("XXXXXX"), box), design.preview);
        r.preview->setFrame(false);
        r.preview->setReadOnly(true);
        r.preview->setAlignment(Qt::AlignCenter);
        r.preview->setFixedWidth(64);
        r.back = named(new QPushButton(QStringLiteral("F"), box), design.back);
        r.text = named(new QPushButton(QStringLiteral("T"), box), design.text);
        for (QPushButton *b : {r.back, r.text})
            b->setFixedWidth(24);
        g->addWidget(r.label, row, col);
        g->addWidget(r.preview, row, col + 1);
        g->addWidget(r.back, row, col + 2);
        g->addWidget(r.text, row, col + 3);
        // The background button of this row gets no handler at all, since its colour is the one
        // edited in row 0.
        if (i == kTextOffRow)
            r.back->setEnabled(false);
        else
            connect(r.back, &QPushButton::clicked, this, [this, i] { pickColor(i, true); });
        connect(r.text, &QPushButton::clicked, this, [this, i] { pickColor(i, false); });
    }
    layout->addWidget(alert, 3);
    layout->addWidget(contact, 1);
    return tab;
}

QWidget *TFPreference::buildLogTab()
{
    auto *tab = named(new QWidget, "TabSheetLog");
    auto *layout = new QVBoxLayout(tab);
    auto *group = named(new QGroupBox(QStringLiteral("Export ADIF"), tab), "GBExportADIF");
    auto *grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < PreferenceSettings::ExportFlagCount; ++i) {
        exportBoxes[i] = named(new QCheckBox(QString::fromUtf8(kExportDesign[i]), group), kExportNames[i]);
        // Five boxes to a column: box 7 goes to row 2, column 1, and box 19 to row 4, column 3.
        grid->addWidget(exportBoxes[i], i % 5, i / 5);
    }
    layout->addWidget(group);
    auto *lotwGroup = named(new QGroupBox(QStringLiteral("LoTW"), tab), "GBLotw");
    auto *form = new QGridLayout(lotwGroup);
    ELotwUtilisateur = named(new QLineEdit(lotwGroup), "ELotwUtilisateur");
    ELotwMotDePasse = named(new QLineEdit(lotwGroup), "ELotwMotDePasse");
    ELotwMotDePasse->setEchoMode(QLineEdit::Password);
    ELotwLieu = named(new QLineEdit(lotwGroup), "ELotwLieu");
    BLotwRecevoir = named(new QPushButton(QStringLiteral("Recevoir les confirmations"), lotwGroup), "BLotwRecevoir");
    form->addWidget(named(new QLabel(QStringLiteral("Utilisateur"), lotwGroup), "LLotwUtilisateur"), 0, 0);
    form->addWidget(ELotwUtilisateur, 0, 1);
    form->addWidget(named(new QLabel(QStringLiteral("Mot de passe"), lotwGroup), "LLotwMotDePasse"), 1, 0);
    form->addWidget(ELotwMotDePasse, 1, 1);
    form->addWidget(named(new QLabel(QStringLiteral("Lieu de station tqsl"), lotwGroup), "LLotwLieu"), 2, 0);
    form->addWidget(ELotwLieu, 2, 1);
    form->addWidget(BLotwRecevoir, 3, 1, Qt::AlignRight);
    // The download is asked for only if the fields were saved, because the request itself carries
    // no user name or password. This saves the LoTW fields alone; the rest of the window waits for
    // Save.
    connect(BLotwRecevoir, &QPushButton::clicked, this, [this] {
        if (runGuarded(this, [this] { saveLotw(); }))
            emit lotwDownloadRequested();
    });
    layout->addWidget(lotwGroup);
    layout->addStretch();
    return tab;
}

// The LoTW fields: user name and station location in the configuration, the password in the
// secret store (never in the file).
void TFPreference::saveLotw()
{
    IniFile config = openConfig();
    // Trimmed here and again when loaded, because the name is part of the key of the password in
    // the secret store and both sides must build the same key. The password itself is kept exactly
    // as typed, spaces included.
    const QString user = ELotwUtilisateur->text().trimmed();
    writeConfigText(config, ConfigKey::LotwUser, user);
    writeConfigText(config, ConfigKey::LotwStation, ELotwLieu->text().trimmed());
    // Without a user name there is no key to file a password under, so the secret store is left
    // alone. The two configuration values above are still written, empty ones included.
    if (user.isEmpty())
        return;
    const QString password = ELotwMotDePasse->text();
    // An empty password field means that no password is to be kept for this user, so the stored
    // one is removed. The result of the removal is not reported.
    if (password.isEmpty())
        SecretStore::current().remove(LotwSecretKey(user), [](const SecretStore::Result &) {});
    else
        SecretStore::current().write(LotwSecretKey(user), password, [](const SecretStore::Result &r) {
            if (!r.ok)
                showError(nullptr, passwordNotSavedText(r));
        });
}

// Creates the band boxes and the display filter boxes. The order on screen is free: each band box
// is stored in bandBoxes under its index in PreferenceSettings::Bands, and that is what loading
// and saving go by.
QWidget *TFPreference::buildFrequencyTab()
{
    auto *tab = named(new QWidget, "TabSheetFrequence");
    auto *layout = new QHBoxLayout(tab);
    // Index in PreferenceSettings::Bands (2190 m ... 70 cm) of each box, group by group.
    const std::pair<const char *, std::vector<int>> groups[] = {
        {"GBFrequences", {2, 3, 5, 6, 7, 8, 9, 10, 11, 4, 0, 1}}, {"GBVHF", {12, 14, 13}}, {"GBUHF", {15}}};
    const char *titles[] = {"Décamètriques et inférieures", "VHF", "UHF"};
    int g = 0;
    for (const auto &[name, indexes] : groups) {
        auto *box = named(new QGroupBox(QString::fromUtf8(titles[g]), tab), name);
        auto *grid = new QGridLayout(box);
        grid->setVerticalSpacing(2);
        int n = 0;
        for (int index : indexes) {
            const QString key = QLatin1String(PreferenceSettings::Bands[index].key);
            auto *check = new QCheckBox(key.mid(2), box); // "CB160m" shows "160m"
            check->setObjectName(key);
            bandBoxes[index] = check;
            // Six boxes to a column. In the first group the box with n = 7 goes to row 1, column
            // 1, and its twelve boxes fill two columns.
            grid->addWidget(check, n % 6, n / 6);
            ++n;
        }
        grid->setRowStretch(6, 1);
        layout->addWidget(box, g == 0 ? 2 : 1);
        ++g;
    }
    // The modes and bands the statistics, the map, the log's filter and the tiles show.
    auto *shown = named(new QGroupBox(QStringLiteral("Affichés"), tab), "GBAffichage");
    auto *shownGrid = new QGridLayout(shown);
    shownGrid->setVerticalSpacing(2);
    int n = 0;
    // The text of these boxes is also their value: loading looks it up in the stored lists and
    // controlValues writes it back. It must stay the exact ShownModes entry and cannot be
    // translated. Modes come first, then bands, and the saved lists keep that order.
    for (const QString &entry : ShownModes::knownModes() + ShownModes::knownBands()) {
        auto *check = new QCheckBox(entry, shown);
        check->setObjectName(QStringLiteral("CBShow") + entry);
        shownBoxes.push_back(check);
        shownGrid->addWidget(check, n % 6, n / 6);
        ++n;
    }
    shownGrid->setRowStretch(6, 1);
    layout->addWidget(shown, 2);
    return tab;
}

// Creates the network fields and the reference data group. The two have separate stores: the
// network fields belong to PreferenceSettings::Network, while the weekly update and the LoTW days
// are read through ReferenceSettings and written directly by BSauveConfigClick.
QWidget *TFPreference::buildNetworkTab()
{
    auto *tab = named(new QWidget, "TabSheetReseau");
    auto *grid = new QGridLayout(tab);
    CBUDP = named(new QCheckBox(QStringLiteral("UDP"), tab), "CBUDP");
    EAdresse = named(new QLineEdit(tab), "EAdresse");
    EPort = named(new QLineEdit(tab), "EPort");
    grid->addWidget(CBUDP, 0, 0, 1, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("Adresse IP :"), tab), "LAdresseIP"), 1, 0);
    grid->addWidget(EAdresse, 1, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("127.0.0.1 pour localhost."), tab), "LAdresseIPSample"), 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Port :"), tab), "LPort"), 2, 0);
    grid->addWidget(EPort, 2, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("2237 par defaut (WSJT-X)"), tab), "LPortSample"), 2, 2);
    CBLogWsjtx = named(new QCheckBox(QStringLiteral("Enregistrer dans le log les QSO loggés dans WSJT-X"), tab),
                       "CBLogWsjtx");
    grid->addWidget(CBLogWsjtx, 3, 0, 1, 3);
    CBForward = named(new QCheckBox(QStringLiteral("Relayer les messages de WSJT-X vers les ports :"), tab), "CBForward");
    EForwardPorts = named(new QLineEdit(tab), "EForwardPorts");
    EForwardPorts->setPlaceholderText(QStringLiteral("2238, 2239"));
    grid->addWidget(CBForward, 4, 0);
    grid->addWidget(EForwardPorts, 4, 1, 1, 2);
    CBHighlight = named(new QCheckBox(QStringLiteral("Colorer dans WSJT-X les indicatifs du tableau"), tab), "CBHighlight");
    grid->addWidget(CBHighlight, 5, 0, 1, 3);
    auto *refData = named(new QGroupBox(QStringLiteral("Données de référence"), tab), "GBRefData");
    auto *refGrid = new QGridLayout(refData);
    CBMajHebdo = named(new QCheckBox(QStringLiteral("Mettre à jour les données de référence chaque semaine"), refData), "CBMajHebdo");
    SELotwJours = named(new QSpinBox(refData), "SELotwJours");
    // QSpinBox brings a value outside its range to the nearest limit, so a stored 0 is shown, and
    // saved again, as 1.
    SELotwJours->setRange(1, 36500);
    BMajRefPref = named(new QPushButton(QStringLiteral("Mettre à jour les données de référence"), refData), "BMajRefPref");
    refGrid->addWidget(CBMajHebdo, 0, 0, 1, 2);
    refGrid->addWidget(named(new QLabel(QStringLiteral("Utilisateur LoTW : dernier envoi depuis moins de (jours)"), refData), "LLotwJours"), 1, 0);
    refGrid->addWidget(SELotwJours, 1, 1);
    refGrid->addWidget(BMajRefPref, 2, 0, 1, 2, Qt::AlignLeft);
    // Signal to signal: the window only passes the request on and leaves the update to whoever is
    // connected.
    connect(BMajRefPref, &QPushButton::clicked, this, &TFPreference::updateReferenceRequested);
    grid->addWidget(refData, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(2, 1);
    return tab;
}

// Replaces the built-in French texts with those of the current language. The LoTW group has its
// captions in a section of its own, hence the second applyCaptions with its explicit list of
// names.
void TFPreference::loadCaptions()
{
    const Captions captions(QStringLiteral("Preference"));
    BQuitter->setText(captions.shared(QStringLiteral("BQuitter")));
    setHint(BQuitter, captions.shared(QStringLiteral("BQuitterH")));
    applyCaptions(this, captions, LanguageKeys::keys(QStringLiteral("Preference")));
    applyCaptions(this, Captions(QStringLiteral("LoTW")),
                  {"GBLotw", "LLotwUtilisateur", "LLotwMotDePasse", "LLotwLieu", "BLotwRecevoir", "BLotwRecevoirH"});
    const QString back = captions.text(QStringLiteral("BCoulF")), text = captions.text(QStringLiteral("BCoulT"));
    // One letter each: the pop-up says which colour of which row the button picks.
    for (ColorRow &r : colorRows) {
        r.back->setText(back);
        r.text->setText(text);
        for (QPushButton *b : {r.back, r.text}) {
            // The hint is looked up by object name, so renaming a button in kColorRows also means
            // renaming its caption key.
            b->setToolTip(captions.hint(b->objectName()));
            keepToolTips(b);
        }
    }
}

// Finds the page by its widget and not by its number, so the tabs can be put in another order in
// the constructor without a change here.
void TFPreference::onTabShown(int index)
{
    QWidget *page = PageControl1->widget(index);
    runGuarded(this, [&] {
        if (page == TabSheetApparence) TabSheetApparenceShow();
        else if (page == TabSheetLog) TabSheetLogShow();
        else if (page == TabSheetFrequence) TabSheetFrequenceShow();
        else if (page == TabSheetReseau) TabSheetReseauShow();
        // the General tab keeps what the operator typed: it loads once, when the window opens
    });
}

// Fills the General tab from the configuration. Runs once, from the constructor, so later tab
// changes cannot overwrite a callsign or locator being typed.
void TFPreference::TabSheetGeneralShow()
{
    const auto general = PreferenceSettings::loadGeneral(openConfig());
    Edit6->setText(general.callsign);
    Edit7->setText(general.locator);
    Edit14->setText(general.passwordInFile);
    // Remembers where the password came from. Save passes this to savePassword, which needs it to
    // remove the old copy when the field has been emptied.
    Edit14->setProperty("passwordInFile", !general.passwordInFile.isEmpty());
    for (int i = 0; i < PreferenceSettings::StartupFlagCount; ++i)
        startupBoxes[i]->setChecked(general.startup[i]);
    // With -1 the list keeps showing no entry, and controlValues returns -1 again, so an unknown
    // language code is left as it is in the file.
    if (general.languageIndex >= 0)
        CBLang->setCurrentIndex(general.languageIndex);
    // A password still in the file wins over the secret store; the store is asked only when the
    // file has none. It files the password under the callsign.
    if (general.passwordInFile.isEmpty())
        loadPasswordFromStore(general.callsign);
}

// Asks the secret store for the HamQTH password. The answer comes through a callback and may find
// the window closed, so it goes through a QPointer, which turns null when the window is deleted.
void TFPreference::loadPasswordFromStore(const QString &callsign)
{
    QPointer<TFPreference> self(this);
    SecretStore::current().read(callsign, [self](const SecretStore::Result &r) {
        // Fills the field only if the operator has not typed a password meanwhile.
        if (self && r.ok && self->Edit14->text().isEmpty())
            self->Edit14->setText(r.value);
    });
}

// Shows the colours ColorTexts holds now, which includes those picked since the window opened, as
// applyPickedColor stores them there at once.
void TFPreference::TabSheetApparenceShow()
{
    const ColorTexts &held = ColorTexts::instance();
    for (ColorRow &row : colorRows) {
        setPreviewColor(row.preview, QPalette::Base, TextToColor(held.text(row.backKey)));
        setPreviewColor(row.preview, QPalette::Text, TextToColor(held.text(row.textKey)));
    }
}

// Loads the export boxes and the LoTW fields. The password is asked for only when a user name is
// stored, since its key is built from that name. As on the General tab, the answer fills the field
// only if the window still exists and the field is empty.
void TFPreference::TabSheetLogShow()
{
    const auto values = PreferenceSettings::loadExport(openConfig());
    for (int i = 0; i < PreferenceSettings::ExportFlagCount; ++i)
        exportBoxes[i]->setChecked(values.flags[i]);
    const IniFile config = openConfig();
    const QString user = readConfigText(config, ConfigKey::LotwUser).trimmed();
    ELotwUtilisateur->setText(user);
    ELotwLieu->setText(readConfigText(config, ConfigKey::LotwStation).trimmed());
    if (!user.isEmpty()) {
        QPointer<TFPreference> self(this);
        SecretStore::current().read(LotwSecretKey(user), [self](const SecretStore::Result &r) {
            if (self && r.ok && self->ELotwMotDePasse->text().isEmpty())
                self->ELotwMotDePasse->setText(r.value);
        });
    }
}

void TFPreference::TabSheetFrequenceShow()
{
    const auto values = PreferenceSettings::loadFrequencies(openConfig());
    for (int i = 0; i < PreferenceSettings::BandCount; ++i)
        bandBoxes[i]->setChecked(values.bands[i]);
    // A box is ticked if its text is in either list. One test serves for both kinds, so the loop
    // need not know where the modes end and the bands begin.
    for (QCheckBox *check : shownBoxes)
        check->setChecked(values.shownModes.contains(check->text()) || values.shownBands.contains(check->text()));
}

void TFPreference::TabSheetReseauShow()
{
    const auto values = PreferenceSettings::loadNetwork(openConfig());
    CBUDP->setChecked(values.udp);
    EAdresse->setText(values.address);
    EPort->setText(values.port);
    CBLogWsjtx->setChecked(values.logFromWsjtx);
    CBForward->setChecked(values.forward);
    EForwardPorts->setText(values.forwardPorts);
    CBHighlight->setChecked(values.highlight);
    const ReferenceSettings refData = ReferenceSettings::read();
    CBMajHebdo->setChecked(refData.weekly);
    SELotwJours->setValue(refData.lotwDays);
}

// open() returns at once and the choice arrives later through the dialog's signals. The row and
// side must therefore be stored before the dialog is opened.
void TFPreference::pickColor(int row, bool background)
{
    m_pendingPick = std::make_pair(row, background);
    ColorDialog1->open();
}

// Stores the colour under the row's background or text key and updates the preview. The change
// applies at once; closing the window without Save does not take it back.
void TFPreference::applyPickedColor(int row, bool background, const QColor &color)
{
    ColorRow &r = colorRows[row];
    // The preview is painted from the stored text and not from the picked colour, so it shows what
    // a later load will show.
    const QString text = ColorToText(color);
    ColorTexts::instance().setText(background ? r.backKey : r.textKey, text);
    if (background) {
        setPreviewColor(r.preview, QPalette::Base, TextToColor(text));
    } else {
        setPreviewColor(r.preview, QPalette::Text, TextToColor(text));
        r.preview->setText(QStringLiteral("XXXXXX"));
    }
}

// Reads the controls into the structure that the station check and PreferenceSettings::save work
// on, without checking anything itself. passwordInFile stays empty on purpose: the HamQTH password
// goes through savePassword, the LoTW fields through saveLotw, and the reference data options are
// written by BSauveConfigClick.
PreferenceSettings::Values TFPreference::controlValues() const
{
    PreferenceSettings::Values v;
    v.general.callsign = Edit6->text();
    v.general.locator = Edit7->text();
    for (int i = 0; i < PreferenceSettings::StartupFlagCount; ++i)
        v.general.startup[i] = startupBoxes[i]->isChecked();
    const int lang = CBLang->currentIndex();
    // Indexes 0 to 3 are the four languages. The empty entry, index 4, and no selection both
    // become -1, for which no language is written.
    v.general.languageIndex = lang >= 0 && lang < 4 ? lang : -1;
    for (int i = 0; i < PreferenceSettings::ExportFlagCount; ++i)
        v.exportFlags.flags[i] = exportBoxes[i]->isChecked();
    for (int i = 0; i < PreferenceSettings::BandCount; ++i)
        v.frequencies.bands[i] = bandBoxes[i]->isChecked();
    for (QCheckBox *check : shownBoxes)
        if (check->isChecked())
            (ShownModes::knownModes().contains(check->text()) ? v.frequencies.shownModes : v.frequencies.shownBands)
                << check->text();
    v.network.udp = CBUDP->isChecked();
    v.network.address = EAdresse->text();
    v.network.port = EPort->text();
    v.network.logFromWsjtx = CBLogWsjtx->isChecked();
    v.network.forward = CBForward->isChecked();
    v.network.forwardPorts = EForwardPorts->text();
    v.network.highlight = CBHighlight->isChecked();
    return v;
}

// Shows or clears the message under each station field and returns whether both may be saved. Both
// are judged each time, so two faults show two messages at once.
bool TFPreference::showStationCheck(const PreferenceSettings::General &general)
{
    const PreferenceSettings::StationCheck check = PreferenceSettings::checkStation(general);
    const Captions captions(QStringLiteral("Preference"));
    // Null means the callsign is fine. A new CallsignFault value needs its own case: without one
    // the save would still be refused, but with no message and with the focus on the locator.
    const char *callKey = nullptr;
    switch (check.callsign) {
    case CallsignFault::None: break;
    case CallsignFault::Empty: callKey = "MsgCallEmpty"; break;
    case CallsignFault::Spaces: callKey = "MsgCallSpaces"; break;
    case CallsignFault::Characters: callKey = "MsgCallCharacters"; break;
    case CallsignFault::NoLetterOrDigit: callKey = "MsgCallLetterDigit"; break;
    case CallsignFault::Shape: callKey = "MsgCallShape"; break;
    }
    LCallProblem->setText(callKey ? captions.text(QLatin1String(callKey)) : QString());
    LCallProblem->setVisible(callKey != nullptr);
    LLocatorProblem->setText(check.locatorFault ? captions.text(QStringLiteral("MsgLocatorShape")) : QString());
    LLocatorProblem->setVisible(check.locatorFault);
    if (check.ok())
        return true;
    // The fault may be found while another tab is open, so General is brought forward before a
    // field gets the focus. onTabShown does not reload that tab, so the typed values stay. If both
    // fields are wrong, the callsign comes first.
    PageControl1->setCurrentWidget(TabSheetGeneral);
    (callKey ? Edit6 : Edit7)->setFocus();
    return false;
}

// The values are read and checked before the configuration is opened, so a refused save changes
// nothing. After that the parts are written one after another, and the window closes only at the
// end; an error thrown on the way ends in runGuarded and leaves it open.
void TFPreference::BSauveConfigClick()
{
    const PreferenceSettings::Values values = controlValues();
    // Nothing is written while the callsign or the locator is not right.
    if (!showStationCheck(values.general))
        return;
    IniFile config = openConfig();
    PreferenceSettings::save(config, values);
    config.writeBool(QStringLiteral("RefData"), QStringLiteral("Weekly"), CBMajHebdo->isChecked());
    config.writeInt(QStringLiteral("RefData"), QStringLiteral("LotwDays"), SELotwJours->value());
    // The password is filed under the callsign as it is written to the file, not as typed. The
    // next start looks it up with the callsign read from there, so typing " f4abc " must lead to
    // the key "F4ABC".
    savePassword(PreferenceSettings::savedCallsign(values.general.callsign), Edit14->text(), Edit14->property("passwordInFile").toBool());
    saveLotw();
    emit saved();
    close();
}

// Builds the message for a password the secret store did not take. It uses no window, because the
// callbacks that call it may run after the window has been deleted.
QString TFPreference::passwordNotSavedText(const SecretStore::Result &failed)
{
    const Captions captions(QStringLiteral("Preference"));
    // The sentence says what kind of failure it was; the store's own words follow as the detail.
    const char *key = "MsgSecretStoreFailed";
    if (failed.failure == SecretStore::Failure::NoService)
        key = "MsgNoSecretStore";
    else if (failed.failure == SecretStore::Failure::Denied)
        key = "MsgSecretStoreDenied";
    // The caption needs a %1 for the store's own error text, and MsgOldPassword below needs one
    // for the path of the configuration file.
    QString text = captions.text(QLatin1String(key)).arg(failed.error);
    // An older password left in the configuration stays there: say so, and keep the file private.
    IniFile config = openConfig();
    if (config.holdsSecret()) {
        QFile::setPermissions(config.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        text += QLatin1Char(' ') + captions.text(QStringLiteral("MsgOldPassword")).arg(config.path());
    }
    return text;
}

// Files the HamQTH password in the secret store, or removes it when the field is empty. The copy
// in the configuration goes only after the store has confirmed the write; dropped earlier, a
// failed write would lose the password altogether.
void TFPreference::savePassword(const QString &callsign, const QString &password, bool passwordWasInFile)
{
    // Opens the configuration afresh on each run, because it may be called from the store's
    // callback long after savePassword has returned. Since it captures nothing, it can be copied
    // into that callback.
    auto dropFromFile = [] {
        IniFile config = openConfig();
        if (config.hasKey(QStringLiteral("Station"), QStringLiteral("SHamQTHPass")))
            config.deleteKey(QStringLiteral("Station"), QStringLiteral("SHamQTHPass"));
    };
    if (password.isEmpty()) {
        SecretStore::current().remove(callsign, [](const SecretStore::Result &) {});
        // An emptied field also clears the old copy in the file, otherwise the next load would
        // bring the password back.
        if (passwordWasInFile)
            dropFromFile();
        return;
    }
    // The password is never written in clear: it goes to the secret store, and a copy found in
    // the configuration is removed once the store holds it.
    SecretStore::current().write(callsign, password, [dropFromFile](const SecretStore::Result &r) {
        if (r.ok) {
            // Runs outside the click handler's own guard, so it needs one here, and without a
            // parent, since the window may be gone by then.
            runGuarded(nullptr, dropFromFile);
            return;
        }
        showError(nullptr, passwordNotSavedText(r));
    });
}

// Writes the reset values straight to the configuration. They come from PreferenceSettings and not
// from the controls, so neither the station check nor controlValues takes part.
void TFPreference::BRAZConfigClick()
{
    IniFile config = openConfig();
    PreferenceSettings::writeResetValues(config);
}

void TFPreference::closeEvent(QCloseEvent *event)
{
    // Every way of closing passes here, Save included. The guard keeps a failure to store the
    // geometry from stopping the close, and the window is then deleted through WA_DeleteOnClose.
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, kPrefix); });
    event->accept();
}
