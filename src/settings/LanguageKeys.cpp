/*
 * Holds the fixed table of caption keys, grouped by language-file section, and answers lookups in
 * it. The table is written as C strings in build(), which turns it into LanguageSection values;
 * all() runs build() once, owns the result and hands out a reference to it. keys() goes through
 * all() as well, so whichever is called first fills the table and callers need no set-up step.
 * rowTitleKeys() stands apart: it computes its keys from a prefix and a count, and neither reads
 * the table nor adds to it.
 */
#include "settings/LanguageKeys.h"

namespace {

// Converts the literal rows into Qt strings, keeping the order of the sections and of the keys
// inside each one. A key has a meaning only together with its section: "FenCap" stands in many of
// them and "NavEditH" in both "Log" and "ModifQSO", so text must be looked up by section and key.
// Nothing here looks for doubles: a key written twice in a section comes out twice in its list.
std::vector<LanguageSection> build()
{
    // One row of the literal table, made of pointers alone. It exists only inside build(), so that
    // the table can be written as nested braces without building a QString for each entry by hand.
    struct Raw {
        const char *section;
        // An initializer_list does not own its elements. The arrays behind these lists live as
        // long as `raw`, that is until build() returns, so a row must not be kept beyond that; the
        // loop below copies the text into a QStringList in time. Rows may differ in length with no
        // count to maintain: "Web" has a single key, "Preference" well over a hundred.
        std::initializer_list<const char *> keys;
    };
    // Statistics sections list FenCap only: their grid row titles depend on the grid's size.
    const Raw raw[] = {
    {"Program",
     {
        "AlreadyRunning", "RunningNoAnswer", "SecondStart", "RestartForLanguage", "SettingsApplied",
        "LogUnreadable", "LogWhatToDo", "LogUnreadableStatus", "DecodeFailed", "DecodeFailedStatus",
        "LogStartupFailure", "LogUsableAgain", "DecodesSkippedStatus"
     }},
    {"Generale",
     {
        "BQuitter", "BQuitterH", "ColLog"
     }},
    {"Main",
     {
        "SLedEcouteH", "SLedTransmitH", "MenuApplication", "MenuImpression", "MenuPreference",
        "MenuIQuitter", "MenuContact", "MenuQSO", "MenuLog", "MenuHamSpots", "MenuHamQTHInfo",
        "MenuHamQTHCluster", "MenuUDP", "MenuStats", "MenuStatsGen", "MenuStatsDXCC",
        "MenuStatsDXCCRec", "MenuStatsDXCCJT65", "MenuStatsDXCCJT9", "MenuStatsDXCCFT8", "MenuStatsDXCCFT4",
        "MenuStatsLoc", "MenuStatsWAS", "MenuStatsWAZ", "MenuLocCarte", "MenuMacro", "MenuAide",
        "MenuItemAide", "MenuRacc", "MenuApropos", "MenuCluster", "MenuHamQTH", "MenuTrafic",
        "MenuDivers", "CBOnlyCQ", "MenuApplicationH", "MenuImpressionH", "MenuPreferenceH",
        "MenuIQuitterH", "MenuContactH", "MenuQSOH", "MenuLogH", "MenuHamSpotsH",
        "MenuHamQTHInfoH", "MenuHamQTHClusterH", "MenuUDPH", "MenuStatsH", "MenuStatsGenH",
        "MenuStatsDXCCH", "MenuStatsDXCCRecH", "MenuStatsDXCCJT65H", "MenuStatsDXCCJT9H",
        "MenuStatsLocH", "MenuStatsWASH", "MenuStatsWAZH", "MenuLocCarteH", "MenuMacroH",
        "MenuAideH", "MenuItemAideH", "MenuRaccH", "MenuAproposH", "CBOnlyCQH",
        "MenuMajRef", "MenuMajRefH", "MenuStatsDXCCFT8H", "MenuStatsDXCCFT4H", "MenuClusterH", "MenuHamQTHH", "MenuTraficH",
        "MenuDiversH"
     }},
    {"Contact",
     {
        "BLogVerou", "BLogVerouH", "FenCap"
     }},
    {"QSO",
     {
        "FenCap", "BLogEnter", "BLogEnterH", "BHeureMan", "BHeureManH", "BRAZ", "BRAZH",
        "PContactDateQsoH", "PContactTimeOnH", "PContactTimeOffH", "PContactBandeH",
        "PContactRstSH", "PContactRstRH", "PContactLocatorH", "LDate", "LTimeOn", "LTimeOff",
        "LBande", "LRstS", "LRstR", "LLocator", "LIndicatif", "EContactIndicatifH", "BLogPending",
        "BLogPendingH", "BDropPending", "BDropPendingH", "LQsoLogged"
     }},
    {"Log",
     {
        "BLogEntier", "BLogEntierH", "BJT65H", "BJT9H", "FenCap", "MenuF", "MenuFH", "MenuQuitter",
        "MenuQuitterH", "MenuRecherche", "MenuRechercheH", "MenuRechIndic", "MenuRechIndicH",
        "MenuTri", "MenuTriH", "MenuQSLnonE", "MenuQSLnonEH", "MenuQSLnonR", "MenuQSLnonRH",
        "MenuQSONonExport", "MenuQSONonExportH", "MenuADIF", "MenuADIFH", "MenuImportADIF",
        "MenuImportADIFH", "MenuExportADIF", "MenuExportADIFH", "MenuExportADIFDernier",
        "MenuExportADIFDernierH", "id", "Call", "Date", "HeureOn", "Bande", "Mode", "Loc", "RSTs",
        "RSTr", "QSLs", "QSLr", "LExportes", "LNonMarques",
        "NavDeleteH", "NavEditH", "NavPostH", "NavCancelH", "NavRefreshH", "MenuEditQSO", "MsgDelete",
        "Button1H", "BFT4H", "MsgMfsk", "MsgMfskDone", "LFiltreIndicatif", "LFiltreDebut", "LFiltrePartie", "LFiltreMode", "LFiltreMenu"
     }},
    {"ModifQSO",
     {
        "FenCap", "DBCQslR", "DBCQslE", "LabDate", "LabHDeb", "LabHFin", "LabFreq", "LabBand",
        "LabMode", "LabRstE", "LabRstR", "LabLoc", "LabDXCC", "LabConutry", "LabState", "LabCont",
        "LabItu", "LabWaz", "DBCQsoExport",
        "LabCall", "LabNum", "NavFirstH", "NavPriorH", "NavNextH", "NavLastH", "NavInsertH", "NavEditH",
        "NavPostH", "NavCancelH", "NavRefreshH"
     }},
    {"RechIndic",
     {
        "FenCap", "BRecherche", "LRechIndic", "LExact", "LDebut", "LPartie", "CBRechModeH"
     }},
    {"ADIF",
     {
        "FenCap", "BRecherche", "BAnnuler", "BAnnulerH", "LFichier", "LImportes", "LIgnores",
        "LSansIndicatif", "LSansDate", "LSansEOR", "LAnnule", "LArrete", "LVide", "BRechercheH",
        "LControle", "LIgnoresListe", "LDateVide", "LLongueurs", "LBalises", "LEnregistrement", "LEtAutres",
        "LWindows1252", "FenCapFichier", "LFiltreADIF", "LFiltreTous"
     }},
    {"StatsGen",
     {
        "FenCap", "RowWorked", "RowConfirmed"
     }},
    {"StatsDxcc",
     {
        "FenCap", "ColPref", "ColCountry", "ShowWorked", "LegendConfirmed", "LegendWorked"
     }},
    {"StatsLoc",
     {
        "FenCap"
     }},
    {"StatsWAS",
     {
        "FenCap"
     }},
    {"StatsWAZITU",
     {
        "FenCap"
     }},
    {"Report",
     {
        "BLOG", "BDXCC", "BLOCATOR", "BWAS", "BWAZ", "BITU", "BQSO", "FenCap", "msg", "msgTitle", "BSavePdf",
        "NoStationCall", "NoStationLocator"
     }},
    {"Info",
     {
        "FenCap", "PTitrePrenom", "PTitreQth", "PTitrePays", "PTitreLocator", "PTitreAdresse",
        "PTitreVille", "PTitreDistrict", "PTitrePaysAdresse", "PTitreQSL", "PTitreQSLVia",
        "PTitreMail", "PTitreLicence", "PTitreWeb", "PTitreLat", "PTitreLon", "PTitreDecal",
        "LQslOui", "LQslNon", "LQslDirect", "MsgSessionFailed", "MsgSessionRefused", "MsgLookupFailed",
        "MsgSessionExpiredAgain", "MsgServiceError", "PTitreIndicatif", "BChercher", "ECallH"
     }},
    {"Web",
     {
        "FenCap"
     }},
    {"Cluster",
     {
        "BTouteBande", "BTouteBandeH", "FenCap", "LRefresh", "LSpots", "LEchec", "BBandeH", "ToggleBox1H",
        "ColCall", "ColFreq", "ColSpotter", "ColComment", "ColTime", "ColLotw", "ColEqsl", "ColCont", "ColBand",
        "ColCountry", "LOn", "LOff"
     }},
    {"Aide",
     {
        "FenCap"
     }},
    {"MapLoc",
     {
        "FenCap", "BAll", "BAllMode", "LSkipped", "BAllH", "BBandeH", "BModeH", "BAllModeH"
     }},
    {"macro",
     {
        "BValider", "BFreeText", "FenCap",
        "MsgTooLong", "MsgBadChars", "MsgNoCall", "MsgNoName", "BHaltTx", "BHaltTxH",
        "BRRR73H", "BTUname73H", "BFreeTextH", "BValiderH", "BMacroH"
     }},
    {"About",
     {
        "FenCap", "LDescription", "LLicence", "LBuiltWith", "LSources"
     }},
    {"RaccClav",
     {
        "FenCap", "LTitre"
     }},
    {"Board",
     {
        "BoardWaiting", "TileCallCQ", "TileCallB4", "TileCallMe", "TileQsl", "TileDxcc", "TileReg",
        "TileLoc", "TileLotw", "TileEqsl", "TileBand", "TilesHidden",
        "DecodesSkipped", "PortTaken", "PortTakenBy", "PortTakenKelvoran"
     }},
    {"FirstStart",
     {
        "FenCap", "LIntro", "LWsjtx", "BLater"
     }},
    {"Preference",
     {
        "GBExportADIF", "CBCountryH", "BCoulF", "BCoulT", "MsgNoSecretStore", "MsgSecretStoreDenied",
        "MsgSecretStoreFailed", "MsgOldPassword",
        "FenCap", "EPortH", "BSauveConfig", "BRAZConfig", "TabSheetGeneral", "TabSheetApparence",
        "TabSheetLog", "TabSheetFrequence", "TabSheetReseau", "GBFen", "GBStation", "GBFrequences", "GBAffichage",
        "GBLang", "GBCouleur", "GBCouleurContact", "CBDate", "CBHeureDEb", "CBHeureFin", "CBCall",
        "CBBand", "CBFreq", "CBRSTSend", "CBRSTRcvd", "CBMode", "CBSubmode", "CBGrid", "CBCQZone", "CBITUZone",
        "CBDXCC", "CBCountry", "CBState", "CBCont", "CBQSLs", "CBQSLr", "CBContactOn", "CBQsoOn",
        "CBLogOn", "CBInfoOn", "CBRecapOn", "CBMacroOn", "CBQSLExport", "LYourCall", "LYourGrid",
        "LPassHamQth", "LCoulBaseDec", "LCoulCQ", "LCoulDX", "LCoulB4", "LCoulTextOff",
        "LCoulDXCC", "LCoulState", "LCoulLoc", "LCoulBande", "LCoulBaseContact", "LCoulBaseQSO",
        "LAdresseIP", "LAdresseIPSample", "LPort", "LPortSample", "BCoulBaseBackH",
        "BCoulBaseTextH", "BCoulCQBackH", "BCoulCQTextH", "BCoulConBackH", "BCoulConTextH",
        "BCoulB4BackH", "BCoulB4TextH", "BCoulTextOffBackH", "BCoulTextOffTextH", "BCoulDxccBackH",
        "BCoulDxccTextH", "BCoulStateBackH", "BCoulStateTextH", "BCoulLocBackH", "BCoulLocTextH",
        "BCoulBandeBackH", "BCoulBandeTextH", "BCoulBaseContactBackH", "BCoulBaseContactTextH",
        "BCoulQSOBackH", "BCoulQSOTextH", "CBForward", "CBForwardH", "EForwardPortsH", "CBHighlight",
        "CBHighlightH", "GBRefData", "CBMajHebdo", "LLotwJours", "BMajRefPref", "BSauveConfigH", "BRAZConfigH",
        "CBLogWsjtx", "CBLogWsjtxH", "MsgCallEmpty", "MsgCallSpaces", "MsgCallCharacters", "MsgCallLetterDigit",
        "MsgCallShape", "MsgLocatorShape"
     }},
    {"RefData",
     {
        "FenCap", "BMajRef", "BAnnulRef", "LPays", "LLotw", "LEqsl", "LInconnue", "LAncienne",
        "LConstruction", "NPays", "NLotw", "NEqsl", "EAnnule",
        "ESansReponse", "EServeur", "EReseau", "ETronque", "ETropGros", "ETropLong", "EPageWebPays", "EPageWebLotw",
        "EPageWebEqsl", "EVidePays", "ECoupePays", "ECoupeLotw", "EColonnesPays", "EColonnesLotw",
        "EFormeEqsl", "ENombrePays", "EAliasPays", "EZonePays", "ELecture", "EEcriture",
        "EBaseIndicatifs", "ERemplacement", "ENomsFr", "LResume", "LLigneDate", "LTitreDates", "LProgres",
        "LProgresSansTotal", "LReussiDetail", "LEchecDetail"
     }},
    // Errors the core tells the operator; their English text also goes to standard output.
    {"Errors",
     {
        "FileOpen", "FileOpenWhy", "FileCreate", "FolderCreate", "FileRead", "FileWrite", "FileNotWritten", "DownloadTooLarge", "DownloadTooSlow",
        "CallsignDbMissing", "CallsignDb", "LogCreate", "LogBusy", "LogDamaged", "LogCopyKept", "LogNoCopy",
        "LogNotWritten", "LogStillChecking", "LogRefused", "LogRefusedCopy", "LinkNotHeard", "LinkNotListening",
        "NetBadAddress", "NetBadPort", "NetBadForwardPorts", "NetForwardLoop", "HeardNotKept", "TotalsFailed",
        "StatsFailed", "DxccListFailed", "AdifTooLarge", "AdifNotAFile", "LogValueTooLong",
        "PeerQsoRefused", "PeerQsoNotWritten", "QsoNotWritten", "PeerTimeOn", "PeerTimeOff", "PeerFrequency",
        "PeerGrid", "LogNoRoom", "LogReadOnly", "LogNoTable", "EntityRecordShort",
        "DxccListUnreadable", "ReportTemplateUnreadable", "ReportTemplateBroken", "ReportTemplateUnpaired",
        "ReportTemplateEmpty", "ReportTemplatePageSetting", "ReportTemplateNotANumber", "PdfNotWritten",
        "ColourUnreadable", "FolderNotLaid"
     }},
    };
    // Unlike `raw`, this vector owns its text, so it can be returned and outlive the function.
    std::vector<LanguageSection> sections;
    for (const Raw &r : raw) {
        // The braces fill the members in their declared order, name and then an empty key list, so
        // reordering LanguageSection would break this line. fromLatin1 makes one character of each
        // byte, which is right as long as section names and keys are plain ASCII: an accented
        // letter saved as two UTF-8 bytes would become two wrong characters and the name would no
        // longer match.
        LanguageSection s{QString::fromLatin1(r.section), {}};
        // Appending in the written order is what gives callers that order: for "Contact" the list
        // becomes BLogVerou, BLogVerouH, FenCap.
        for (const char *key : r.keys)
            s.keys << QString::fromLatin1(key);
        // The move hands the finished key list over instead of sharing it. `s` must not be read
        // after this; the next turn of the loop makes a new one.
        sections.push_back(std::move(s));
    }
    return sections;
}

} // namespace

// Gives the whole table by const reference, so a caller can walk it without a copy but cannot
// change it. The reference stays good until the program's static objects are destroyed.
const std::vector<LanguageSection> &LanguageKeys::all()
{
    // A function-local static is built at the first call, not at program start, so code that runs
    // during static initialization in another source file can already use it. The language
    // guarantees that it is built once even if two threads arrive together; later calls only
    // return it.
    static const std::vector<LanguageSection> sections = build();
    return sections;
}

// Finds one section by a linear search over the table, which is short enough to need no index. The
// list comes back by value: QStringList shares its data until someone writes to it, so the copy is
// cheap and a caller that changes its list leaves the table as it was.
QStringList LanguageKeys::keys(const QString &section)
{
    // Case is ignored, so keys("MACRO") finds the section written "macro". The first match wins,
    // so two sections whose names differ only in case would hide the second; section names must
    // stay distinct without regard to case.
    for (const auto &s : all())
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return s.keys;
    // An unknown section gives an empty list, not an error. A misspelt name therefore shows up
    // only as missing keys at the caller.
    return {};
}

// Builds numbered keys for a grid whose size is known only at run time. With prefix "Row" and
// rowCount 4 it gives Row1, Row2, Row3: one key fewer than there are rows. The numbers are not
// padded, so the tenth key ends in 10 and the keys do not sort as text in row order; use them in
// the order returned.
QStringList LanguageKeys::rowTitleKeys(const QString &prefix, int rowCount)
{
    QStringList keys;
    // Starting at 1 keeps each number equal to its grid row. A rowCount of 1, 0 or less never
    // enters the loop and gives an empty list.
    for (int row = 1; row < rowCount; ++row)
        keys << prefix + QString::number(row);
    return keys;
}
