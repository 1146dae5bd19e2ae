/*
 * Builds the request addresses of the HamQTH service, reads its XML replies into plain structures
 * and carries a look-up reply onto named panels. Nothing here touches the network or keeps state
 * between calls; the panels belong to the caller. The reply to a lookupUrl request goes through
 * parseLookupReply to applyReply, which routes each element by its name to a value panel, to
 * applyFlag or nowhere. Session and look-up addresses hold credentials in their query, so
 * addressForErrors and scrubbed produce the wording for messages.
 */
#include "online/HamQthWire.h"

#include <QUrlQuery>
#include <QXmlStreamReader>

namespace hamqth {

namespace {
QUrl withQuery(const QUrl &base, const QString &script, const QList<QPair<QString, QString>> &items)
{
    // The base must end with "/": resolving replaces whatever follows the last slash, so
    // "host/api" would lose "api" while "host/api/" keeps it.
    QUrl url = base.resolved(QUrl(script));
    // Every value is encoded as a query component: "&", "=", "+", "#" and blanks cannot change
    // the request.
    QString query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        // Only the value is encoded, the keys being plain literals: "a+b&c" becomes "a%2Bb%26c".
        // The encoded bytes are pure ASCII, so fromLatin1 loses nothing.
        query += key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// The text of an element, its children's text included; the reader stands on its start.
QString elementText(QXmlStreamReader &xml)
{
    // Leaves the reader on the matching end tag. Without IncludeChildElements a nested tag would
    // raise a reader error and the whole reply would count as malformed.
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}
} // namespace

QUrl sessionUrl(const QUrl &base, const QString &user, const QString &password)
{
    return withQuery(base, QStringLiteral("xml.php"), {{QStringLiteral("u"), user}, {QStringLiteral("p"), password}});
}

QUrl lookupUrl(const QUrl &base, const QString &sessionId, const QString &call, const QString &program)
{
    return withQuery(base, QStringLiteral("xml.php"),
                     {{QStringLiteral("id"), sessionId}, {QStringLiteral("callsign"), call},
                      {QStringLiteral("prg"), program}});
}

QUrl clusterUrl(const QUrl &base, const QString &limit, const QString &band)
{
    return withQuery(base, QStringLiteral("dxc_csv.php"),
                     {{QStringLiteral("limit"), limit}, {QStringLiteral("band"), band}});
}

QString addressForErrors(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

QString scrubbed(QString text, const QUrl &url, const QStringList &secrets)
{
    const QString safe = addressForErrors(url);
    // Whole addresses go first: masking a secret beforehand would alter the address inside the
    // text, and these forms would no longer match it.
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString(),
                                QString::fromUtf8(url.toEncoded())})
        if (!form.isEmpty())
            text.replace(form, safe);
    for (const QString &secret : secrets) {
        // Replacing an empty string would insert the asterisks between all the characters of the
        // text.
        if (secret.isEmpty())
            continue;
        for (const QString &form : {secret, QString::fromLatin1(QUrl::toPercentEncoding(secret))})
            text.replace(form, QStringLiteral("***"));
    }
    // Any query left (an address written in yet another form) goes as well.
    const qsizetype q = text.indexOf(QLatin1Char('?'));
    // A question mark with no "=" after it is taken as punctuation and kept. Otherwise the cut
    // runs to the next blank: "x?id=5 failed" becomes "x failed".
    if (q >= 0 && text.indexOf(QLatin1Char('='), q) >= 0) {
        qsizetype end = q;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        text.remove(q, end - q);
    }
    return text;
}

SessionReply parseSessionReply(const QByteArray &data)
{
    SessionReply reply;
    QXmlStreamReader xml(data);
    bool seenRoot = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        seenRoot = true;
        if (xml.name() != QLatin1String("session"))
            continue;
        // The first child element of the session element.
        while (!xml.atEnd()) {
            xml.readNext();
            // Text and comments before the first child are passed over. Reaching an end tag first
            // leaves the values of an earlier session element in place.
            if (xml.isEndElement())
                break; // an empty session element: nothing
            if (xml.isStartElement()) {
                const bool isError = xml.name() == QLatin1String("error");
                const QString text = elementText(xml);
                // Each branch clears the other field, so id and error are never both filled and
                // the last session element decides.
                if (isError) {
                    reply.error = text;
                    reply.sessionId.clear();
                } else {
                    reply.sessionId = text;
                    reply.error.clear();
                }
                // The reader stands on the child's end tag, so this skips the remaining siblings
                // up to the end of the session element.
                xml.skipCurrentElement(); // the rest of the session element
                break;
            }
        }
    }
    // The loop has read to the end of the document or to the first error, so an id found before
    // broken XML is dropped here. An error text already read stays.
    reply.parsed = seenRoot && !xml.hasError();
    if (!reply.parsed)
        reply.sessionId.clear();
    return reply;
}

LookupReply parseLookupReply(const QByteArray &data)
{
    LookupReply reply;
    QXmlStreamReader xml(data);
    // The early returns here and below hand back the default kind, Malformed.
    if (!xml.readNextStartElement()) // the root
        return reply;
    if (!xml.readNextStartElement()) // its first child
        return reply;
    QList<QPair<QString, QString>> elements;
    while (xml.readNextStartElement()) {
        // The name is copied before elementText moves the reader on, because name() is only a view
        // into the reader's current token.
        const QString name = xml.name().toString();
        elements.append({name, elementText(xml)});
    }
    // The rest of the document must be well formed too.
    while (!xml.atEnd())
        xml.readNext();
    // A reply cut off midway ends here too, so a partial list of elements is never returned.
    if (xml.hasError())
        return reply;
    if (elements.isEmpty())
        return reply; // no child element: nothing can be shown
    // Only an "error" in first place makes the reply an error; further down it is an ordinary
    // element, which applyReply ignores.
    if (elements.first().first == QLatin1String("error")) {
        reply.kind = LookupReply::Error;
        reply.error = elements.first().second;
        return reply;
    }
    reply.kind = LookupReply::Found;
    reply.elements = std::move(elements);
    return reply;
}

const QStringList &valuePanelNames()
{
    static const QStringList names = {
        QStringLiteral("PPrenom"), QStringLiteral("PQTH"),   QStringLiteral("PEntiteDxcc"), QStringLiteral("PLocator"),
        QStringLiteral("PAdr1"),   QStringLiteral("PAdr2"),  QStringLiteral("PVille"),      QStringLiteral("PCodeP"),
        QStringLiteral("PPays"),   QStringLiteral("PRegion"), QStringLiteral("PQSLVia"),    QStringLiteral("PMail"),
        QStringLiteral("PLicence"), QStringLiteral("PWeb"),  QStringLiteral("PLat"),        QStringLiteral("PLon"),
        QStringLiteral("PFusHor")};
    return names;
}

const QStringList &flagPanelNames()
{
    static const QStringList names = {QStringLiteral("PQsl"), QStringLiteral("PLotw"), QStringLiteral("PEqsl"),
                                      QStringLiteral("PQslDirect")};
    return names;
}

InfoPanels::InfoPanels()
{
    // Indexing the maps creates the entries, so every panel name is present from the start. The
    // flags begin with no text and the design colour.
    clearValues();
    for (const QString &name : flagPanelNames())
        flags[name] = {};
}

void InfoPanels::clearValues()
{
    for (const QString &name : valuePanelNames())
        values[name].clear();
}

namespace {
const QString kYellow = QStringLiteral("$0007FDFD");
const QString kRed = QStringLiteral("$001D1DFF");
const QString kGrey = QStringLiteral("$005D5D5D");

// Maps XML element names to value panels, one element for each name of valuePanelNames. A panel
// added only here would be created by applyReply but never emptied by clearValues.
const std::map<QString, QString> &shownElements()
{
    static const std::map<QString, QString> map = {
        {QStringLiteral("nick"), QStringLiteral("PPrenom")},        {QStringLiteral("qth"), QStringLiteral("PQTH")},
        {QStringLiteral("country"), QStringLiteral("PEntiteDxcc")}, {QStringLiteral("grid"), QStringLiteral("PLocator")},
        {QStringLiteral("adr_name"), QStringLiteral("PAdr1")},      {QStringLiteral("adr_street1"), QStringLiteral("PAdr2")},
        {QStringLiteral("adr_city"), QStringLiteral("PVille")},     {QStringLiteral("adr_zip"), QStringLiteral("PCodeP")},
        {QStringLiteral("district"), QStringLiteral("PRegion")},    {QStringLiteral("adr_country"), QStringLiteral("PPays")},
        {QStringLiteral("qsl_via"), QStringLiteral("PQSLVia")},     {QStringLiteral("email"), QStringLiteral("PMail")},
        {QStringLiteral("lic_year"), QStringLiteral("PLicence")},   {QStringLiteral("web"), QStringLiteral("PWeb")},
        {QStringLiteral("latitude"), QStringLiteral("PLat")},       {QStringLiteral("longitude"), QStringLiteral("PLon")},
        {QStringLiteral("utc_offset"), QStringLiteral("PFusHor")}};
    return map;
}

void applyFlag(InfoPanels &panels, const QString &name, const QString &value)
{
    // The lambda returns a reference so that the assignments below change the caller's panel. Any
    // name other than the first three selects PQslDirect, so the caller must pass only the four
    // flag names.
    FlagPanel &f = [&]() -> FlagPanel & {
        if (name == QLatin1String("qsl"))
            return panels.flags[QStringLiteral("PQsl")];
        if (name == QLatin1String("lotw"))
            return panels.flags[QStringLiteral("PLotw")];
        if (name == QLatin1String("eqsl"))
            return panels.flags[QStringLiteral("PEqsl")];
        return panels.flags[QStringLiteral("PQslDirect")];
    }();
    const bool yes = value == QLatin1String("Y"), no = value == QLatin1String("N"),
               unknown = value == QLatin1String("?");
    // The comparison is exact: "y" or an empty text leaves the panel as it was.
    if (!yes && !no && !unknown)
        return;
    if (name == QLatin1String("qsl")) {
        if (unknown)
            f.text.clear(); // keeps its colour
        else
            f = {yes ? QStringLiteral("Oui") : QStringLiteral("Non"), yes ? kYellow : kRed};
    } else if (name == QLatin1String("lotw")) {
        // "N" and "?" look the same here and for the direct flag, grey with the text kept, whereas
        // eQSL shows red for "N" and an empty grey panel for "?".
        f = {QStringLiteral("LoTW"), yes ? kYellow : kGrey};
    } else if (name == QLatin1String("eqsl")) {
        f = unknown ? FlagPanel{QString(), kGrey} : FlagPanel{QStringLiteral("eQSL"), yes ? kYellow : kRed};
    } else {
        f = {QStringLiteral("Direct"), yes ? kYellow : kGrey};
    }
}
} // namespace

std::optional<QString> applyReply(InfoPanels &panels, const LookupReply &reply)
{
    std::optional<QString> caption;
    if (reply.kind == LookupReply::Error) {
        // Other service errors leave the panels untouched; showing them is up to the caller.
        if (reply.error == QLatin1String(kCallsignNotFound))
            panels.values[QStringLiteral("PPrenom")] = QLatin1String(kCallsignNotFound);
        return caption;
    }
    if (reply.kind != LookupReply::Found)
        return caption;
    for (const auto &[name, text] : reply.elements) {
        if (auto it = shownElements().find(name); it != shownElements().end()) {
            // The panel text gets a leading blank, but the caption below is made from the bare
            // text. When an element is repeated, the last one wins.
            panels.values[it->second] = QLatin1Char(' ') + text;
            if (name == QLatin1String("nick"))
                caption = tuCaption(text);
        } else if (name == QLatin1String("qsl") || name == QLatin1String("lotw") || name == QLatin1String("eqsl") ||
                   name == QLatin1String("qsldirect")) {
            applyFlag(panels, name, text);
        }
    }
    return caption;
}

QString tuCaption(const QString &nick)
{
    const QByteArray utf8 = nick.trimmed().toUtf8();
    qsizetype end = qMin<qsizetype>(7, utf8.size());
    // A byte of the form 10xxxxxx continues a letter, so the cut moves back to that letter's first
    // byte. "abcdefé" takes 8 bytes and byte 7 is the second half of "é": the cut falls to 6 and
    // the caption is "TU ABCDEF 73".
    while (end > 0 && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    QByteArray cut = utf8.left(end);
    // Bytes of accented letters lie outside a-z, so "é" stays lower case and the UTF-8 stays
    // valid.
    for (char &c : cut)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return QStringLiteral("TU ") + QString::fromUtf8(cut) + QStringLiteral(" 73");
}

} // namespace hamqth
