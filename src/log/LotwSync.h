#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A LoTW confirmation report applied to the log: each confirmation confirms the one row it
// matches (lotw::RowIndex), nothing is ever inserted.
namespace lotw {

// Why a whole report is refused (nothing is written).
enum class Refusal {
    None,
    LoginRefused, // the service answered a page instead of a report: user name or password refused
    NotAReport,   // something else than a LoTW report (garbage, another file)
    CutOff,       // the report lacks its end mark: the transfer was cut short
};

// True when the bytes (the start of a file is enough) are a LoTW report: the header names the
// service or its APP_LoTW_ fields, or a record carries APP_LoTW_ fields.
bool isLotwReport(QByteArrayView data);
// The same for a file, from its first bytes; false for a file that cannot be read.
bool fileIsLotwReport(const QString &path);
// Refusal::None for a whole report.
Refusal checkReport(QByteArrayView data);

// A confirmation named for the operator.
struct ListedConfirmation {
    int number = 0; // the record's place in the report
    QString call, date, timeOn, band, mode;
    QString reason; // for a record skipped: why (a text of the language file)
};

struct SyncSummary {
    Refusal refusal = Refusal::None;
    QString error;     // the log could not be read or written: nothing was written
    bool cancelled = false;
    int received = 0;  // confirmation records in the report
    int confirmed = 0; // rows given QSL_RCVD "Y" now
    int alreadyConfirmed = 0;
    QList<ListedConfirmation> unmatched, ambiguous, skipped;
    // Confirmations the log did not have before: "291 UNITED STATES OF AMERICA", "MA", "FN42".
    QStringList newDxcc, newStates, newSquares;

    bool wroteNothing() const { return confirmed == 0; }
};

// The reasons a record is skipped, in the language of the interface.
struct SkipTexts {
    QString damaged;    // a length ran over <EOR> or a tag could not be read
    QString incomplete; // no call, band, mode, date or time
    QString badCall;    // the call is not a callsign (letters, digits, "/")
    QString tooLong;    // a value longer than any the log holds
    QString notConfirmed; // QSL_RCVD is not "Y"
    static SkipTexts fromLanguageFile();
};

// Applies a report to the log at `logPath` in one transaction (held as the program's long write,
// so its short writes go before or after it). On any failure, a cancel or a refusal, the log is
// left as it was.
class ReportSync {
public:
    ReportSync(QString logPath, SkipTexts texts) : m_logPath(std::move(logPath)), m_texts(std::move(texts)) {}
    SyncSummary run(const QByteArray &report, const std::function<bool()> &stopped = {});

private:
    QString m_logPath;
    SkipTexts m_texts;
};

} // namespace lotw

namespace lotw {
// The operator's summary of a sync in the interface's language ([LoTW] of the language file):
// the counts, the new confirmations, or why nothing was written. The confirmations not written
// are listed by the summary window, not here.
QString summaryText(const SyncSummary &summary);
// Why a listed confirmation was not written: its skip reason, or "no QSO" / "more than one QSO".
QString refusalText(Refusal refusal);
} // namespace lotw
