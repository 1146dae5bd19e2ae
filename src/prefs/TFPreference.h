#pragma once

#include "prefs/PreferenceSettings.h"
#include "settings/ColorTexts.h"
#include "settings/SecretStore.h"

#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolBar;

// The preferences window: station, start-up windows, language, colours, export fields, bands
// and network settings.
class TFPreference : public QWidget {
    Q_OBJECT
public:
    explicit TFPreference(QWidget *parent = nullptr);

    void TabSheetGeneralShow();
    void TabSheetApparenceShow();
    void TabSheetLogShow();
    void TabSheetFrequenceShow();
    void TabSheetReseauShow();
    void BSauveConfigClick();
    void BRAZConfigClick();
    // The colour handler of one button; the dialog answers later.
    void pickColor(int row, bool background);
    void applyPickedColor(int row, bool background, const QColor &color);

    PreferenceSettings::Values controlValues() const;

signals:
    // "Update reference data" was pressed: the application runs the update in its own window.
    void updateReferenceRequested();
    // "Download confirmations" was pressed (after saving the LoTW fields).
    void lotwDownloadRequested();
    // Save wrote the configuration: the windows take what they can at once.
    void saved();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildGeneralTab();
    QWidget *buildColorTab();
    QWidget *buildLogTab();
    QWidget *buildFrequencyTab();
    QWidget *buildNetworkTab();
    void loadCaptions();
    void loadPasswordFromStore(const QString &callsign);
    void savePassword(const QString &callsign, const QString &password, bool passwordWasInFile);
    static QString passwordNotSavedText(const SecretStore::Result &failed);
    void onTabShown(int index);
    // Shows next to each station field why it cannot be saved; true when both can.
    bool showStationCheck(const PreferenceSettings::General &general);

    std::optional<std::pair<int, bool>> m_pendingPick;

    // A row of the colour tab: label, preview and the "F"/"T" buttons.
    struct ColorRow {
        QLabel *label = nullptr;
        QLineEdit *preview = nullptr;
        QPushButton *back = nullptr;
        QPushButton *text = nullptr;
        ColorKey backKey;
        ColorKey textKey;
    };

    QTabWidget *PageControl1;
    QWidget *TabSheetGeneral, *TabSheetApparence, *TabSheetLog, *TabSheetFrequence, *TabSheetReseau;
    QToolBar *ToolBar3;
    QPushButton *BQuitter, *BRAZConfig, *BSauveConfig;
    QColorDialog *ColorDialog1;

    QLineEdit *Edit6, *Edit7, *Edit14;
    QLabel *LCallProblem, *LLocatorProblem; // why the callsign or the locator is not saved
    std::array<QCheckBox *, PreferenceSettings::StartupFlagCount> startupBoxes{};
    QComboBox *CBLang;
    std::array<ColorRow, 11> colorRows;
    std::array<QCheckBox *, PreferenceSettings::ExportFlagCount> exportBoxes{};
    std::array<QCheckBox *, PreferenceSettings::BandCount> bandBoxes{};
    std::vector<QCheckBox *> shownBoxes; // the modes, then the bands ShownModes knows
    QCheckBox *CBUDP;
    QCheckBox *CBLogWsjtx;
    QCheckBox *CBMajHebdo;    // [RefData] Weekly
    QSpinBox *SELotwJours;    // [RefData] LotwDays
    QPushButton *BMajRefPref;
    QLineEdit *EAdresse, *EPort;
    QCheckBox *CBForward, *CBHighlight;
    QLineEdit *EForwardPorts;
    // [LoTW] User and StationLocation; the password goes to the secret store.
    QLineEdit *ELotwUtilisateur, *ELotwMotDePasse, *ELotwLieu;
    QPushButton *BLotwRecevoir;
    void saveLotw();
};
