/*
 * Builds LoTW report bytes in memory for tests of the code that reads them. lotwField() writes one
 * length-prefixed field, lotwRecord() strings fields together up to the end-of-record tag, and
 * lotwReport() puts a header before the records and an end mark after them. The dates are fixed,
 * so the same input gives the same bytes.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reports shaped like the ones the LoTW report service sends: its header, one record per
// confirmation with the APP_LoTW_ fields, and the end mark.
struct LotwRecord {
    QString call, band = QStringLiteral("20M"), mode = QStringLiteral("FT8"), date = QStringLiteral("20261201"),
                  time = QStringLiteral("123400");
    // An empty text here leaves its field out of the record; qslRcvd is written whatever it holds.
    QString submode, state, cqz, ituz, grid, dxcc, country, qslRcvd = QStringLiteral("Y");
    QByteArray extra; // raw fields added as they are
};

inline QByteArray lotwField(const char *name, const QString &value)
{
    // The length counts UTF-8 bytes, not characters: a lone é is written with length 2.
    const QByteArray v = value.toUtf8();
    return '<' + QByteArray(name) + ':' + QByteArray::number(v.size()) + '>' + v + '\n';
}

inline QByteArray lotwRecord(const LotwRecord &r)
{
    QByteArray b = lotwField("APP_LoTW_OWNCALL", QStringLiteral("F4XYZ")) + lotwField("STATION_CALLSIGN", QStringLiteral("F4XYZ")) +
                   lotwField("CALL", r.call) + lotwField("BAND", r.band) + lotwField("MODE", r.mode);
    if (!r.submode.isEmpty())
        b += lotwField("SUBMODE", r.submode);
    b += lotwField("APP_LoTW_MODEGROUP", QStringLiteral("DATA")) + lotwField("QSO_DATE", r.date) +
         lotwField("TIME_ON", r.time) + lotwField("QSL_RCVD", r.qslRcvd) + lotwField("QSLRDATE", QStringLiteral("20261205")) +
         lotwField("APP_LoTW_RXQSL", QStringLiteral("2026-12-05 10:11:12"));
    // The remark after the value lies outside its counted length, so a reader has to skip text
    // between fields. The length is the number of characters, which equals the bytes for ASCII
    // state codes.
    if (!r.state.isEmpty())
        b += "<STATE:" + QByteArray::number(r.state.size()) + '>' + r.state.toUtf8() + " // a state\n";
    if (!r.cqz.isEmpty())
        b += lotwField("CQZ", r.cqz);
    if (!r.ituz.isEmpty())
        b += lotwField("ITUZ", r.ituz);
    if (!r.grid.isEmpty())
        b += lotwField("GRIDSQUARE", r.grid);
    if (!r.dxcc.isEmpty())
        b += lotwField("DXCC", r.dxcc);
    if (!r.country.isEmpty())
        b += lotwField("COUNTRY", r.country);
    b += lotwField("CREDIT_GRANTED", QStringLiteral("DXCC,DXCC_BAND,DXCC_MODE"));
    // Extra comes last inside the record, so a field repeated there is the second occurrence of
    // its tag.
    return b + r.extra + "<eor>\n\n";
}

inline QByteArray lotwReport(const QList<LotwRecord> &records, bool withEnd = true)
{
    // The record count is itself a field with a length: 12 records give length 2 and value 12,
    // hence the number of a number's digits.
    QByteArray b = "ARRL Logbook of the World Status Report\nGenerated at 2026-12-18 10:00:00\nfor f4xyz\nQuery:\n"
                   "    QSL ONLY: YES\n\n<PROGRAMID:4>LoTW\n<APP_LoTW_LASTQSL:19>2026-12-05 10:11:12\n\n"
                   "<APP_LoTW_NUMREC:" +
                   QByteArray::number(QByteArray::number(records.size()).size()) + '>' +
                   QByteArray::number(records.size()) + "\n\n<eoh>\n\n";
    for (const LotwRecord &r : records)
        b += lotwRecord(r);
    // Without the end mark the report looks like a download that was cut short.
    if (withEnd)
        b += "<APP_LoTW_EOF>\n";
    return b;
}

// The page the service answers a refused log-in with.
inline QByteArray lotwLoginPage()
{
    return "<!DOCTYPE html>\n<html><head><title>Logbook of the World</title></head><body>\n"
           "<p>Username/password incorrect</p><form method=\"post\"><input name=\"password\" type=\"password\">"
           "</form></body></html>\n";
}
