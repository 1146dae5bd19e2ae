#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

// The English name of each DXCC entity, by its number, as the entity records
// ("resources/contrees") write it: the name the DXCC list gives the entity, whatever the
// interface's language. The first record of a number names it.
class DxccEnglishNames {
public:
    DxccEnglishNames() = default;
    // Reads the entity records; throws KelvoranError when the file cannot be read.
    static DxccEnglishNames read(const QString &entitiesPath);
    static DxccEnglishNames fromLines(const QStringList &lines);

    // The UTF-8 name of the entity whose number the text is ("462", as the log's DXCC column
    // holds it), or an empty view for a text that is no known entity's number.
    QByteArrayView nameOf(QByteArrayView dxcc) const;

private:
    std::vector<QByteArray> m_names; // by number
};
