#pragma once

#include <QString>
#include <QStringList>

// One line of "resources/contrees": names in French and English, DXCC number, (unused field),
// CQ zone, ITU zone, continent, region code and region name. Reading a field the line does not
// hold throws KelvoranError: a short record is a failure of the decode being handled.
class EntityRecord {
public:
    enum Field {
        FrenchName = 0,
        EnglishName = 1,
        Dxcc = 2,
        Unused = 3,
        CqZone = 4,
        ItuZone = 5,
        Continent = 6,
        RegionCode = 7,
        RegionName = 8,
        FieldCount = 9
    };

    EntityRecord() = default;
    explicit EntityRecord(const QString &line);

    bool isEmpty() const { return m_line.isEmpty(); }
    const QString &line() const { return m_line; }
    qsizetype fieldCount() const { return m_fields.size(); }
    QString field(int index) const; // throws when missing

    QString frenchName() const { return field(FrenchName); }
    QString englishName() const { return field(EnglishName); }
    QString dxcc() const { return field(Dxcc); }
    QString cqZone() const { return field(CqZone); }
    QString ituZone() const { return field(ItuZone); }
    QString continent() const { return field(Continent); }
    QString regionCode() const { return field(RegionCode); }
    QString regionName() const { return field(RegionName); }
    // The name shown for a language code: French for "FR", English for "EN", "DE" and "FI";
    // empty for any other code (callers then keep what they showed before).
    QString nameFor(const QString &languageCode) const;
    // The field nameFor() reads for a language code (FrenchName or EnglishName), or -1 when the
    // code names no country.
    static int nameField(const QString &languageCode);

private:
    QString m_line;
    QStringList m_fields;
};
