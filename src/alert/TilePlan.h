#pragma once

#include "refdata/ReferenceLookup.h"
#include "settings/KelvoranError.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class ColorTexts;

// What one tile will ask of the log, known before its first question.
struct TileQuestions {
    QString call, mode, band, dxcc;
    bool asksRegion = false; // CountWorked("STATE", region, ...)
    QString region;
    bool asksSquare = false; // CountWorkedSquare("GRIDSQUARE", square, ...)
    QString square;
    // The tile's band row, asked together with the rest (none: the eight of TilePlanner::bandNames()).
    std::optional<QStringList> bands;
};

// The counts the board asks of the log (0 means none; a negative value means the log could not
// answer, and the tile shows that question as unknown).
class TileCounts {
public:
    virtual ~TileCounts() = default;
    virtual int CountConfirmed(const QString &column, const QString &value, const QString &mode,
                               const QString &band) = 0;
    virtual int CountWorked(const QString &column, const QString &value, const QString &mode, const QString &band,
                            const QString &dxcc) = 0;
    virtual int CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                  const QString &band) = 0;
    virtual int CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                   const QString &qsl) = 0;
    // Around the questions of one decode (the log answers them inside one read, and may answer
    // the ones announced here all at once).
    virtual void beginDecode(const TileQuestions &) {}
    virtual void endDecode() noexcept {}
};

// One cell of a tile: a borderless panel with a centred caption, placed relative to its tile.
struct TileCell {
    QString name; // "call", "region", "QSL", "DXCC", "REG", "LOC", "Lotw", "Eqsl", "mode", "country", "80" ... "10"
    QString caption;
    QRect geometry;
    QString backgroundText; // colour texts as configured
    QString textText;       // empty: the toolkit's default text colour
    QColor background;
    QColor text; // invalid: the default text colour
    int pointSize = 7;
    bool bold = true;
    bool off = false;  // the text is ECoulOffText: the cell's condition is not met
    QString meaning;   // what the lit cell says: a key of the language files' [Board] section
};

// The text colour moved toward white or black, whichever reaches it, until its contrast with the
// background is at least minRatio (WCAG's relative luminance); kept as it is when it already is.
QColor ReadableText(const QColor &text, const QColor &background, double minRatio);
double ContrastRatio(const QColor &a, const QColor &b);

// Everything one decode puts on the board, worked out before anything is drawn.
struct TilePlan {
    std::vector<TileCell> cells; // in creation order
    QString call;
    QString third;
    QString decode; // the whole decoded message
    QString band;
    // A new station calling CQ with a locator: append "call=heardLocator" to the heard-locators
    // file. The locator in its stored form ("JN18", "JN18eu"); never a report, "RR73" or a text
    // that is no locator.
    bool appendHeardLocator = false;
    QString heardLocator;
    // A decode addressed to the operator: the QSO entry window takes the call, then
    // ParseAnswerToMe(third, call) runs.
    bool answerToMe = false;
    // The log could not answer: what depends on it (worked before, QSL, new entity, region and
    // square, the bands) is shown inactive and the tooltip says why.
    bool logUnknown = false;

    const TileCell &cell(const QString &name) const;
};

// The entity of the last decode, kept for the whole run.
struct CurrentEntity {
    QString country;
    QString dxcc;
    QStringList fields3to8; // (unused), CQ zone, ITU zone, continent, region code, region name
};

// The call of a decode matches no prefix of the entity table, as many false decodes do: the
// decode makes no tile, and that is no failure to tell the operator. A decode that calls the
// operator always makes its tile, its country cell saying the entity is unknown.
class UnknownPrefix : public KelvoranError {
public:
    using KelvoranError::KelvoranError;
};

// Works out the tile of one decode. Every look-up and count is done here, so a decode that
// fails (a short entity record, a colour text that does not convert, a database error) throws
// KelvoranError before anything reaches the board; a call without an entity record throws
// UnknownPrefix, unless the decode calls the operator.
class TilePlanner {
public:
    struct Context {
        quint64 frequency = 0; // the dial frequency in hertz (0: none yet)
        QString languageCode; // "FR", "EN", "DE", "FI" ...
        QString stationCall;  // the operator's own call
    };

    TilePlanner(ReferenceLookup &reference, TileCounts &counts) : m_reference(reference), m_counts(counts) {}

    TilePlan plan(const QString &first, const QString &call, const QString &mode, const QString &third,
                  const Context &context, const ColorTexts &colors);

    const CurrentEntity &currentEntity() const { return m_entity; }

    static constexpr int TileWidth = 124;
    static constexpr int TileHeight = 102;
    static const QStringList &bandNames(); // "80m" ... "10m", in the order of the band row

    // The bands the operator shows ([Affichage] Bandes): the band row keeps those of bandNames(),
    // in its order, sharing the row's width; the others are neither drawn nor asked. All eight at start.
    void setShownBands(const QStringList &bands);
    const QStringList &bandRow() const { return m_bandRow; }

private:
    ReferenceLookup &m_reference;
    TileCounts &m_counts;
    CurrentEntity m_entity;
    QStringList m_bandRow = bandNames();
};
