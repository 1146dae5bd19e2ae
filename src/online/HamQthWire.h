#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <optional>

// Requests to the HamQTH XML service and the spot list, and the reading of their replies.
namespace hamqth {

QUrl sessionUrl(const QUrl &base, const QString &user, const QString &password);
QUrl lookupUrl(const QUrl &base, const QString &sessionId, const QString &call, const QString &program);
QUrl clusterUrl(const QUrl &base, const QString &limit, const QString &band);

// The address as it may be shown or printed: without its query (which carries the password or
// the session id) and without user information.
QString addressForErrors(const QUrl &url);
// An error text with every form of the address replaced by addressForErrors and every secret
// given removed.
QString scrubbed(QString text, const QUrl &url, const QStringList &secrets);

struct SessionReply {
    bool parsed = false;   // well-formed XML
    QString sessionId;     // empty when the reply holds none
    QString error;         // the service's error text, if any
};
// Every element named "session" gives the text of its first child element; the last one wins.
SessionReply parseSessionReply(const QByteArray &xml);

inline constexpr const char *kSessionExpired = "Session does not exist or expired";
inline constexpr const char *kCallsignNotFound = "Callsign not found";

struct LookupReply {
    enum Kind { Malformed, Found, Error };
    Kind kind = Malformed;
    QString error;                                // Kind Error
    QList<QPair<QString, QString>> elements;      // Kind Found: name and text, in document order
};
// Works on the child elements of the root's first child; names are taken without namespace.
LookupReply parseLookupReply(const QByteArray &xml);

// What the HamQTH window shows: the seventeen value panels by object name, and the four QSL
// flag panels, which keep their state from one reply to the next.
struct FlagPanel {
    QString text;
    QString color; // colour text; empty = the panel's design colour
    bool operator==(const FlagPanel &) const = default;
};

struct InfoPanels {
    std::map<QString, QString> values; // PPrenom .. PFusHor
    std::map<QString, FlagPanel> flags; // PQsl, PLotw, PEqsl, PQslDirect
    InfoPanels();
    void clearValues();
};

const QStringList &valuePanelNames();
const QStringList &flagPanelNames();

// Applies a reply to the panels (after clearValues). Returns the macro caption when the reply
// carried a nick.
std::optional<QString> applyReply(InfoPanels &panels, const LookupReply &reply);

// "TU " + the nick trimmed, cut to 7 bytes of UTF-8 (never inside a letter), a-z upper-cased, " 73".
QString tuCaption(const QString &nick);

} // namespace hamqth
