/*
 * Turns one decode into a TilePlan: a list of cells with place, caption, colours and meaning,
 * which a view can draw without asking anything more. TilePlanner::plan looks up the entity and
 * the callsign row, announces its questions to the TileCounts, lays out the cells from a fixed
 * table and then colours them one by one from the counts. The cells are reached by position
 * through CellIndex, so the table, the enum and the band row must keep the same order. A negative
 * count means the log could not tell; it sets logUnknown and is not shown as something new. The
 * contrast functions are independent of the planner and raise a dim caption colour until it can be
 * read.
 */
#include "alert/TilePlan.h"

#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/ColorTexts.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "refdata/Band.h"
#include "refdata/Locator.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// The numbers in the table run top, left, width, height, while QRect takes left before top.
struct CellLayout {
    const char *name;
    int top, left, width, height;
    int pointSize;
    bool bold;
};

// Creation order; band cells overlap their neighbours by one pixel, as they always have.
constexpr CellLayout kLayout[] = {
    {"call", 1, 1, 84, 19, 9, true},     {"region", 1, 86, 36, 19, 9, false}, {"QSL", 21, 1, 30, 19, 7, true},
    {"DXCC", 21, 32, 29, 19, 7, true},   {"REG", 21, 62, 29, 19, 7, true},    {"LOC", 21, 92, 30, 19, 7, true},
    {"Lotw", 41, 1, 40, 19, 7, true},    {"Eqsl", 41, 42, 40, 19, 7, true},   {"mode", 41, 83, 39, 19, 7, true},
    {"country", 61, 1, 121, 19, 8, true}, {"80", 81, 1, 16, 18, 7, false},    {"40", 81, 16, 16, 18, 7, false},
    {"30", 81, 31, 16, 18, 7, false},    {"20", 81, 46, 16, 18, 7, false},    {"17", 81, 61, 16, 18, 7, false},
    {"15", 81, 76, 16, 18, 7, false},    {"12", 81, 91, 16, 18, 7, false},    {"10", 81, 106, 16, 18, 7, false},
};

// Positions in TilePlan::cells, in the order of kLayout. FirstBand is 10, the entry "80";
// inserting a cell in one place without the other shifts the colours onto the wrong cells.
enum CellIndex { Call, Region, Qsl, Dxcc, Reg, Loc, Lotw, Eqsl, Mode, Country, FirstBand };

// Cell `index` of a band row of `count` cells: they share the eight cells' span, each overlapping
// the next by one pixel (the eight cells' own places when all are shown).
QRect bandCellGeometry(int index, int count)
{
    const CellLayout &first = kLayout[FirstBand], &last = kLayout[std::size(kLayout) - 1];
    // The span is 106 + 16 - 1 - 1 = 120 pixels. With eight bands each step is 15, so cell 1
    // starts at 16 as in the table; with three bands each step is 40, so cell 1 starts at 41 and
    // is 41 wide. The count must be at least 1, which holds because only a shown band is placed.
    const int steps = last.left + last.width - first.left - 1;
    const int left = first.left + steps * index / count;
    // Computed by the same rounding as the next cell's left, so no gap opens when 120 does not
    // divide evenly by the count.
    const int right = first.left + steps * (index + 1) / count; // the next cell's left
    return QRect(left, first.top, right - left + 1, first.height);
}

// The DXCC entity numbers of the United States and Hawaii.
bool isUsa(const QString &dxcc) { return dxcc == QLatin1String("291") || dxcc == QLatin1String("110"); }

// Sets a cell's colour text and the parsed colour together, so the two cannot drift apart. The
// colour texts are held by reference and must outlive the painter.
class Painter {
public:
    explicit Painter(const ColorTexts &colors) : m_colors(colors) {}

    void paint(TileCell &cell, ColorKey background, ColorKey text) const
    {
        setBackground(cell, m_colors.text(background));
        setText(cell, text);
    }
    void setBackground(TileCell &cell, ColorKey key) const { setBackground(cell, m_colors.text(key)); }
    void setText(TileCell &cell, ColorKey key) const
    {
        setText(cell, m_colors.text(key));
        // Decided by the key, not by the colour, so a cell counts as unlit even if the operator
        // gives both text keys the same colour. The end of plan() relies on this flag.
        cell.off = key == ColorKey::ECoulOffText;
    }

    static void setBackground(TileCell &cell, const QString &text)
    {
        cell.backgroundText = text;
        cell.background = TextToColor(text);
    }
    static void setText(TileCell &cell, const QString &text)
    {
        cell.textText = text;
        cell.text = TextToColor(text);
    }

private:
    const ColorTexts &m_colors;
};

// Relative luminance as WCAG uses it, from 0 for black to 1 for white. The channels are made
// linear before they are weighted.
double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

QColor readableText(const QColor &text, const QColor &background, double minRatio)
{
    // An invalid colour has no contrast to measure, so the text colour is returned unchanged.
    if (!text.isValid() || !background.isValid() || ContrastRatio(text, background) >= minRatio)
        return text;
    // Toward the end (white or black) that stands further from the background, in small steps,
    // so the caption stays as dim as it can while readable.
    const QColor end = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background)
                           ? QColor(Qt::white) : QColor(Qt::black);
    QColor mixed = text;
    // Each step mixes from the original colour, not from the last mix, so step 20 lands on the end
    // colour itself. A channel of 0.2 going to white is 0.2 + 0.8 * 0.25 = 0.4 at step 5. If no
    // step reaches minRatio, the end colour is the result.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        mixed = QColor::fromRgbF(float(text.redF() + (end.redF() - text.redF()) * t),
                                 float(text.greenF() + (end.greenF() - text.greenF()) * t),
                                 float(text.blueF() + (end.blueF() - text.blueF()) * t));
        if (ContrastRatio(mixed, background) >= minRatio)
            break;
    }
    return mixed;
}

} // namespace

// A board shows few colour pairs: each answer is kept (per thread, for plain RGB colours).
QColor ReadableText(const QColor &text, const QColor &background, double minRatio)
{
    // The key is built from RGB values; colours in another spec are computed afresh each time.
    if (text.spec() != QColor::Rgb || background.spec() != QColor::Rgb)
        return readableText(text, background, minRatio);
    struct Key {
        QRgba64 text, background;
        double minRatio;
        bool operator==(const Key &o) const
        {
            return text == o.text && background == o.background && minRatio == o.minRatio;
        }
    };
    // One list per thread, so no lock is needed.
    thread_local std::vector<std::pair<Key, QColor>> kept;
    const Key key{text.rgba64(), background.rgba64(), minRatio};
    for (const auto &[k, colour] : kept)
        if (k == key)
            return colour;
    const QColor colour = readableText(text, background, minRatio);
    // Keeps the linear search above short: at 64 entries the list starts again from empty. Callers
    // hold copies of the colours, so clearing it does not affect them.
    if (kept.size() >= 64)
        kept.clear();
    kept.emplace_back(key, colour);
    return colour;
}

// The reference points into this plan's cells and lasts only as long as they do. A band the
// operator hides has no cell, so asking for it throws.
const TileCell &TilePlan::cell(const QString &name) const
{
    for (const TileCell &c : cells)
        if (c.name == name)
            return c;
    throw KelvoranError(QStringLiteral("No tile cell named ") + name);
}

const QStringList &TilePlanner::bandNames()
{
    // The order fixes the band row and must follow the band entries of kLayout, whose names are
    // these without the "m".
    static const QStringList bands{"80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m"};
    return bands;
}

void TilePlanner::setShownBands(const QStringList &bands)
{
    m_bandRow.clear();
    // Walking the full list, not the argument, keeps the fixed order and drops duplicates and
    // unknown names: {"20M", "80m", "6m"} gives 80m, 20m. No match leaves an empty row and tiles
    // without band cells.
    for (const QString &band : bandNames())
        if (bands.contains(band, Qt::CaseInsensitive))
            m_bandRow << band;
}

TilePlan TilePlanner::plan(const QString &first, const QString &call, const QString &mode, const QString &third,
                           const Context &context, const ColorTexts &colors)
{
    // Entity: a call without a record makes no tile, unless it calls the operator: that tile
    // says the entity is unknown and asks nothing that needs one (new entity, region).
    const QStringList fields = m_reference.entityFields(call);
    const bool entityKnown = !fields.isEmpty();
    // The test for an empty station call keeps a decode with an empty first word from passing as a
    // call to the operator.
    if (!entityKnown && (context.stationCall.isEmpty() || first != context.stationCall))
        throw UnknownPrefix(QStringLiteral("No entity record for the call ") + call);
    // Checked before any indexing: the code below reads fields 0 to 8.
    if (entityKnown && fields.size() < 9)
        throw operatorError(QStringLiteral("EntityRecordShort"),
                            QStringLiteral("The entity record of %1 holds %2 fields instead of 9"),
                            {call, QString::number(fields.size())});
    QString country;
    QString dxcc;
    QString regionCode = QStringLiteral("-");
    if (entityKnown) {
        const QString &language = context.languageCode;
        if (language == QLatin1String("FR"))
            m_entity.country = fields[0];
        else if (language == QLatin1String("FI") || language == QLatin1String("EN") || language == QLatin1String("DE"))
            m_entity.country = fields[1];
        m_entity.dxcc = fields[2];
        m_entity.fields3to8 = fields.mid(3, 6);
        country = m_entity.country;
        dxcc = m_entity.dxcc;
        regionCode = fields[7];
    } else {
        country = Captions(QStringLiteral("Board")).text(QStringLiteral("TileUnknownEntity"), QStringLiteral("unknown entity"));
    }

    TilePlan plan;
    plan.call = call;
    plan.third = third;
    plan.band = BandFromFrequency(context.frequency);
    const QString &band = plan.band;

    const ReferenceLookup::CallsignRow row = m_reference.callsignRow(call);

    // The region the tile asks about, and its cell's caption: the state for the US, the
    // department for France when its record has no region code, the record's region code
    // elsewhere; none without one.
    QString code;
    bool regional = true;
    QLatin1String regionCaption("REG");
    if (isUsa(dxcc)) {
        code = row.state;
        regionCaption = QLatin1String("STATE");
    } else if (regionCode == QLatin1String("-") || regionCode.isEmpty()) {
        if (dxcc == QLatin1String("227")) {
            code = row.state;
            regionCaption = QLatin1String("DEPT");
        } else {
            // A call without an entity record also ends here, since its dxcc is empty and its
            // region code is still "-"; so no region question is asked for it.
            regional = false;
        }
    } else {
        code = regionCode;
    }
    // Only a locator is taken as one: "RR73" has its shape but signs off, and a report, a 73 or
    // no third word at all names no square.
    const bool signOff = third == QLatin1String("RR73");
    const QString locator = signOff ? QString() : CanonicalLocator(third);
    const bool asksSquare = !locator.isEmpty();
    // The square is the first four characters; the full locator is kept for heardLocator.
    const QString square = locator.left(4);

    // The counts below must be asked with these same values: LogTileCounts compares them and sends
    // a question that differs to the log on its own.
    TileQuestions questions;
    questions.call = call;
    questions.mode = mode;
    questions.band = band;
    questions.dxcc = dxcc;
    questions.asksRegion = regional;
    questions.region = code;
    questions.asksSquare = asksSquare;
    questions.square = square;
    questions.bands = m_bandRow;
    // Ends the decode on every way out, including an exception from a count, so the log's read is
    // not left open.
    struct DecodeScope {
        TileCounts &counts;
        DecodeScope(TileCounts &c, const TileQuestions &q) : counts(c) { counts.beginDecode(q); }
        ~DecodeScope() { counts.endDecode(); }
    } scope(m_counts, questions);

    plan.cells.reserve(size_t(FirstBand + m_bandRow.size()));
    for (const CellLayout &layout : kLayout) {
        TileCell cell;
        cell.name = QString::fromLatin1(layout.name);
        cell.caption = cell.name;
        cell.geometry = QRect(layout.left, layout.top, layout.width, layout.height);
        // Entries from FirstBand on are bands. Hidden ones are skipped, so the band cells stand in
        // m_bandRow order right after the ten fixed cells, and the loop at the end can use
        // FirstBand + i.
        if (&layout >= &kLayout[FirstBand]) {
            const qsizetype shown = m_bandRow.indexOf(cell.name + QLatin1Char('m'));
            if (shown < 0)
                continue; // a band the operator hides
            cell.geometry = bandCellGeometry(int(shown), int(m_bandRow.size()));
        }
        cell.pointSize = layout.pointSize;
        cell.bold = layout.bold;
        plan.cells.push_back(cell);
    }
    auto &cells = plan.cells;
    const Painter painter(colors);

    // Call: calling me, then worked before, then CQ/QRZ of a new station, then neutral.
    cells[Call].caption = call;
    painter.paint(cells[Call], ColorKey::ECoulDecode, ColorKey::ECoulDecodeText);
    // A count the log could not give: the question stays unanswered, never "new".
    auto known = [&plan](int count) {
        // Has a side effect: each count has to pass through here, or the tile would not report
        // that the log left something open.
        if (count < 0)
            plan.logUnknown = true;
        return count >= 0;
    };
    const int workedCall = m_counts.CountWorked(QStringLiteral("CALL"), call, mode, band, dxcc);
    const bool callKnown = known(workedCall);
    // An unknown count (-1) comes this way too, so a CQ is still highlighted, but its meaning
    // becomes TileCallCQAny, which does not claim a new station.
    if (workedCall < 1) {
        if (first == QLatin1String("CQ") || first == QLatin1String("QRZ") || first == QLatin1String("QRZ?")) {
            painter.paint(cells[Call], ColorKey::ECoulCQ, ColorKey::ECoulCQText);
            cells[Call].meaning = callKnown ? QStringLiteral("TileCallCQ") : QStringLiteral("TileCallCQAny");
            // Kept only for a CQ or QRZ from a station not known to be worked; the flag stays
            // false when the third word held no locator.
            plan.heardLocator = locator;
            plan.appendHeardLocator = asksSquare;
        }
    } else {
        painter.paint(cells[Call], ColorKey::ECoulB4, ColorKey::ECoulB4Text);
        cells[Call].meaning = QStringLiteral("TileCallB4");
    }
    // Tested after the other states so that a call to the operator wins over "worked before".
    if (first == context.stationCall) {
        painter.paint(cells[Call], ColorKey::ECoulConnect, ColorKey::ECoulConnectText);
        cells[Call].meaning = QStringLiteral("TileCallMe");
        plan.answerToMe = true;
    }

    // Region: the station's state or department for the US, Hawaii and France.
    painter.paint(cells[Region], ColorKey::ECoulDecode, ColorKey::ECoulDecodeText);
    // For these entities the caption comes from the callsign row, even where the region question
    // uses the record's own code.
    cells[Region].caption = (isUsa(dxcc) || dxcc == QLatin1String("227")) ? row.state : regionCode;

    painter.setBackground(cells[Qsl], ColorKey::ECoulDecode);
    // An unknown count leaves the caption dim, just as 0 does.
    const int callConfirmed = m_counts.CountCallConfirmed(call, mode, band, QStringLiteral("Y"));
    painter.setText(cells[Qsl], known(callConfirmed) && callConfirmed >= 1
                                    ? ColorKey::ECoulDecodeText
                                    : ColorKey::ECoulOffText);

    // Without an entity record the value 1 stands in for the count: nothing is asked, the cell
    // stays dim and logUnknown is not set.
    if (const int confirmed = entityKnown ? m_counts.CountConfirmed(QStringLiteral("DXCC"), dxcc, mode, band) : 1;
        known(confirmed) && confirmed < 1)
    {
        painter.paint(cells[Dxcc], ColorKey::ECoulDxcc, ColorKey::ECoulDxccText);
        cells[Dxcc].meaning = QStringLiteral("TileDxcc");
    } else
        painter.paint(cells[Dxcc], ColorKey::ECoulDecode, ColorKey::ECoulOffText);

    // The look of a tile without a region question; the block below repaints the cell when there
    // is one.
    painter.paint(cells[Reg], ColorKey::ECoulDecode, ColorKey::ECoulOffText);
    cells[Reg].caption = regionCaption;
    if (regional) {
        if (const int worked = m_counts.CountWorked(QStringLiteral("STATE"), code, mode, band, dxcc);
            known(worked) && worked < 1)
        {
            painter.paint(cells[Reg], ColorKey::ECoulState, ColorKey::ECoulStateText);
            cells[Reg].meaning = QStringLiteral("TileReg");
        } else
            painter.paint(cells[Reg], ColorKey::ECoulDecode, ColorKey::ECoulOffText);
    }

    cells[Loc].caption = QStringLiteral("LOC");
    painter.setBackground(cells[Loc], ColorKey::ECoulDecode);
    if (!signOff) {
        // With no locator in the third word, 1 means "nothing new", so the cell is dimmed without
        // a question.
        const int worked = asksSquare ? m_counts.CountWorkedSquare(QStringLiteral("GRIDSQUARE"), square, mode, band)
                                      : 1;
        if (known(worked) && worked < 1)
        {
            painter.paint(cells[Loc], ColorKey::ECoulLocator, ColorKey::ECoulLocatorText);
            cells[Loc].meaning = QStringLiteral("TileLoc");
        } else
            painter.paint(cells[Loc], ColorKey::ECoulDecode, ColorKey::ECoulOffText);
    }

    // Written as the services write their names.
    cells[Lotw].caption = QStringLiteral("LoTW");
    cells[Eqsl].caption = QStringLiteral("eQSL");
    painter.setBackground(cells[Lotw], ColorKey::ECoulDecode);
    painter.setText(cells[Lotw], row.lotw == QLatin1String("Y") ? ColorKey::ECoulDecodeText : ColorKey::ECoulOffText);
    painter.setBackground(cells[Eqsl], ColorKey::ECoulDecode);
    painter.setText(cells[Eqsl], row.eqsl == QLatin1String("Y") ? ColorKey::ECoulDecodeText : ColorKey::ECoulOffText);

    cells[Mode].caption = mode;
    painter.setBackground(cells[Mode], ColorKey::ECoulDecode);
    // A fixed yellow, not one of the operator's colours. This overload takes a colour text and
    // leaves the off flag alone.
    Painter::setText(cells[Mode], ColorToText(QColor(255, 255, 0)));

    cells[Country].caption = country;
    painter.paint(cells[Country], ColorKey::ECoulDecode, ColorKey::ECoulDecodeText);

    // Same question as for the call cell, once per shown band. Here a lit cell means worked, and
    // an unknown count looks like not worked.
    for (int i = 0; i < m_bandRow.size(); ++i) {
        TileCell &cell = cells[size_t(FirstBand + i)];
        if (const int worked = m_counts.CountWorked(QStringLiteral("CALL"), call, mode, m_bandRow[i], dxcc);
            !known(worked) || worked < 1)
            painter.paint(cell, ColorKey::ECoulDecode, ColorKey::ECoulOffText);
        else
        {
            painter.paint(cell, ColorKey::ECoulBande, ColorKey::ECoulBandeText);
            cell.meaning = QStringLiteral("TileBand");
        }
    }
    // Runs last because it reads the off flags set above: only a lit cell gets a meaning.
    for (auto [index, key] : {std::pair{Qsl, "TileQsl"}, {Lotw, "TileLotw"}, {Eqsl, "TileEqsl"}})
        if (!cells[index].off)
            cells[index].meaning = QLatin1String(key);
    return plan;
}
