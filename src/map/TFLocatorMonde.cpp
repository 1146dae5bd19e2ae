/*
 * Shows the worked squares on a scrollable world map, with band and mode buttons and counters in a
 * bar above it. A click writes the band or mode into the shared selection and calls drawmap, which
 * copies the blank map, has m_query read the log, paints the squares on the copy and gives it to
 * the map widget. Pointer moves travel the other way, from the map widget through callbacks to the
 * locator panel. The constructor must make all widgets before it calls FormCreate, which loads
 * captions and the blank map and then draws for the first time.
 */
#include "map/TFLocatorMonde.h"

#include "map/LocatorGrid.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/ShownModes.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>

namespace {

// Section and prefix serve both the restoring and the saving of the window geometry, so they must
// stay the same on both sides. The captions are read from this section too.
const QString kSection = QStringLiteral("MapLoc");
const QString kGeometryPrefix = QStringLiteral("AFenLoc");
const char *const kMapPicture = "map/world.jpg";

const char *const kButtonStart = "$001483FA"; // orange, as designed
const char *const kButtonOff = "$00208BFF";   // orange, once a choice was made
const char *const kButtonOn = "$00008000";    // green: the current choice
const char *const kPanelBack = "$00373B3C";   // dark grey text panels

constexpr int TopBarHeight = 26;
constexpr int ButtonHeight = 24;
constexpr int LetterBarHeight = 20;
constexpr int LetterColumnWidth = 24;

// Each name is at once a caption, the tail of an object name and the band value the log is
// searched for, so it cannot be translated. The list must keep as many entries as BandButtons,
// which shares its index.
const std::array<const char *, 12> kBands = {"160m", "80m", "40m", "30m", "20m", "17m",
                                             "15m",  "12m", "10m", "6m",  "2m",  "70cm"};

// name() gives the "#rrggbb" form that style sheets accept.
QString colorName(const char *colorText) { return TextToColor(QLatin1String(colorText)).name(); }

} // namespace

namespace map_detail {

// Image1: the map at its natural size, one picture pixel to a screen pixel.
class MapImage : public QWidget {
public:
    // The fixed size makes widget coordinates equal to map pixels, so pointer positions need no
    // conversion, even when scrolled. Mouse tracking reports moves with no button held down.
    explicit MapImage(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Image1"));
        setFixedSize(LocatorGrid::MapWidth, LocatorGrid::MapHeight);
        setMouseTracking(true);
        // Qt no longer clears the background before painting, so paintEvent has to cover the whole
        // exposed area; a picture of the widget's size does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setPicture(const QImage &picture)
    {
        m_picture = picture;
        update();
    }
    // Plain callbacks, as the class has no Q_OBJECT and so no signals of its own. Either may be
    // left empty.
    std::function<void(int, int)> onMove;
    std::function<void()> onLeave;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        // Source and target are the same rectangle: only the exposed part is copied, without
        // scaling.
        painter.drawImage(event->rect(), m_picture, event->rect());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint p = event->position().toPoint();
        if (onMove)
            onMove(p.x(), p.y());
    }
    void leaveEvent(QEvent *) override
    {
        if (onLeave)
            onLeave();
    }

private:
    QImage m_picture;
};

// The field letters beside the map: "A" to "R" across, above their fields, and "R" (top) to "A"
// (bottom) down the left side. They follow the map when it is scrolled.
class FieldRuler : public QWidget {
public:
    FieldRuler(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), m_orientation(orientation)
    {
        if (orientation == Qt::Horizontal) {
            setObjectName(QStringLiteral("PLonLetters"));
            setFixedHeight(LetterBarHeight);
        } else {
            setObjectName(QStringLiteral("PLatLetters"));
            setFixedWidth(LetterColumnWidth);
        }
        QFont f = font();
        f.setBold(true);
        setFont(f);
    }
    // The offset is the scroll bar's value in pixels, subtracted from each letter's position at
    // the next paint.
    void setOffset(int offset)
    {
        m_offset = offset;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < LocatorGrid::FieldCount; ++i) {
            if (m_orientation == Qt::Horizontal) {
                // This bar also spans the letter column on the left, hence the added 24 pixels.
                // With the map scrolled by 100, "C" (i = 2) starts at 24 + 160 - 100 = 84.
                const QRect cell(LetterColumnWidth + LocatorGrid::FieldWidth * i - m_offset, 0,
                                 LocatorGrid::FieldWidth, height());
                painter.drawText(cell, Qt::AlignCenter, QString(QChar(u'A' + i)));
            } else {
                // This column starts level with the map, so no margin is added: scrolled by 100,
                // "O" (i = 3) starts at 120 - 100 = 20.
                const QRect cell(0, LocatorGrid::FieldHeight * i - m_offset, width(), LocatorGrid::FieldHeight);
                painter.drawText(cell, Qt::AlignCenter, QString(QChar(u'R' - i)));
            }
        }
    }

private:
    Qt::Orientation m_orientation;
    int m_offset = 0;
};

} // namespace map_detail

using map_detail::FieldRuler;
using map_detail::MapImage;

TFLocatorMonde::TFLocatorMonde(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FLocatorMonde"));
    // Closing deletes the window, so it must be created with new, and a plain pointer to it is
    // invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Carte des locators"));
    resize(1278, 770);

    TopBar = new QWidget(this);
    TopBar->setObjectName(QStringLiteral("PTop"));
    TopBar->setFixedHeight(TopBarHeight);
    // Every button must be a child of TopBar, because ButtonPanelClick finds the buttons to
    // recolour through that parent.
    auto button = [this](const QString &name, const QString &caption, int width) {
        auto *b = new QPushButton(caption, TopBar);
        b->setObjectName(name);
        b->setFixedSize(width, ButtonHeight);
        b->setFocusPolicy(Qt::NoFocus);
        setButtonColor(b, kButtonStart);
        return b;
    };
    auto panel = [this](const char *name) {
        auto *p = new QLabel(TopBar);
        p->setObjectName(QLatin1String(name));
        p->setFixedSize(80, TopBarHeight);
        p->setAlignment(Qt::AlignCenter);
        p->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; font-weight: bold; "
                                        "font-size: 17px; }")
                             .arg(colorName(kPanelBack)));
        return p;
    };
    // The object name matters: without its first letter it reads "All", the selection's value for
    // all bands.
    BAll = button(QStringLiteral("BAll"), QStringLiteral("Toutes bandes"), 95);
    for (size_t i = 0; i < kBands.size(); ++i)
        BandButtons[i] = button(QLatin1Char('B') + QLatin1String(kBands[i]), QLatin1String(kBands[i]), 50);
    BJT65 = button(QStringLiteral("BJT65"), QStringLiteral("JT65"), 50);
    BJT9 = button(QStringLiteral("BJT9"), QStringLiteral("JT9"), 50);
    BFT8 = button(QStringLiteral("BFT8"), QStringLiteral("FT8"), 50);
    BFT4 = button(QStringLiteral("BFT4"), QStringLiteral("FT4"), 50);
    // The buttons of the modes shown (ShownModes); the others stay hidden and take no room.
    const QStringList shownModes = ShownModes::modes();
    // The explicit show or hide made here is what placeTopBar reads later. The button texts are
    // compared with the mode names, so they must stay untranslated.
    for (QPushButton *b : modeButtons())
        b->setVisible(shownModes.contains(b->text()));
    BAllMode = button(QStringLiteral("BAllMode"), QStringLiteral("Tout modes"), 95);
    PLocator = panel("PLocator");
    BQuitter = button(QStringLiteral("BQuitter"), QStringLiteral("Fermer"), 75);
    PTotalLoc = panel("PTotalLoc");
    PNomberLoc = panel("PNomberLoc");

    LonLetters = new FieldRuler(Qt::Horizontal, this);
    LatLetters = new FieldRuler(Qt::Vertical, this);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // In a window larger than the map, the map stays in the top left corner, where the letters of
    // both rulers line up with its fields.
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area must not stretch the map, or its pixels would no longer match the squares'
    // coordinates.
    ScrollBox1->setWidgetResizable(false);
    Image1 = new MapImage(ScrollBox1);
    ScrollBox1->setWidget(Image1);
    LSkipped = new QLabel(this);
    LSkipped->setObjectName(QStringLiteral("LSkipped"));
    LSkipped->setContentsMargins(6, 2, 6, 2);
    LSkipped->hide();

    // The layout places the bar as a whole; the buttons and panels inside it have no layout and
    // are moved by placeTopBar.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(TopBar);
    column->addWidget(LonLetters);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(LatLetters);
    row->addWidget(ScrollBox1, 1);
    column->addLayout(row, 1);
    column->addWidget(LSkipped);

    connect(ScrollBox1->horizontalScrollBar(), &QScrollBar::valueChanged, LonLetters, &FieldRuler::setOffset);
    connect(ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, LatLetters, &FieldRuler::setOffset);
    connect(BAll, &QPushButton::clicked, this, [this] { ButtonPanelClick(BAll); });
    for (QPushButton *b : BandButtons)
        connect(b, &QPushButton::clicked, this, [this, b] { ButtonPanelClick(b); });
    // The text passed must equal the button's caption, since drawmap finds the green button by
    // comparing the two.
    connect(BJT65, &QPushButton::clicked, this, [this] { selectMode(QStringLiteral("JT65")); });
    connect(BJT9, &QPushButton::clicked, this, [this] { selectMode(QStringLiteral("JT9")); });
    connect(BFT8, &QPushButton::clicked, this, [this] { selectMode(QStringLiteral("FT8")); });
    connect(BFT4, &QPushButton::clicked, this, [this] { selectMode(QStringLiteral("FT4")); });
    // The empty text stands for all modes.
    connect(BAllMode, &QPushButton::clicked, this, [this] { selectMode(QString()); });
    connect(BQuitter, &QPushButton::clicked, this, [this] { BQuitterClick(); });
    Image1->onMove = [this](int x, int y) { Image1MouseMove(x, y); };
    Image1->onLeave = [this] { Image1MouseLeave(); };

    // Has to come last: it sets captions, positions and colours on the widgets made above.
    FormCreate();
}

TFLocatorMonde::~TFLocatorMonde() = default;

// Replaces the button's whole style sheet, so the text colour and border are given again with each
// change.
void TFLocatorMonde::setButtonColor(QPushButton *button, const char *colorText)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; border: 1px solid gray; }")
                              .arg(colorName(colorText)));
}

// Gives a picture of exactly the map's size in either case. The error text is written only for the
// plain map, so an empty text means that the file was used.
QImage TFLocatorMonde::loadMap(QString *error)
{
    const QString path = AppPaths::file(QLatin1String(kMapPicture));
    QImage picture(path);
    // A larger picture is cropped from its top left corner, not scaled. The conversion to RGB32
    // gives a format QPainter can draw on, which an indexed picture would not be.
    if (!picture.isNull() && picture.width() >= LocatorGrid::MapWidth && picture.height() >= LocatorGrid::MapHeight)
        return picture.convertToFormat(QImage::Format_RGB32)
            .copy(0, 0, LocatorGrid::MapWidth, LocatorGrid::MapHeight);
    // Without the picture the squares still go onto a plain map with its field grid.
    *error = QStringLiteral("%1: not a %2 × %3 picture").arg(path).arg(LocatorGrid::MapWidth).arg(LocatorGrid::MapHeight);
    QImage plain(LocatorGrid::MapWidth, LocatorGrid::MapHeight, QImage::Format_RGB32);
    plain.fill(QColor(0x1B, 0x2B, 0x5A));
    QPainter painter(&plain);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int x = 0; x < LocatorGrid::MapWidth; x += LocatorGrid::FieldWidth)
        painter.drawLine(x, 0, x, LocatorGrid::MapHeight - 1);
    for (int y = 0; y < LocatorGrid::MapHeight; y += LocatorGrid::FieldHeight)
        painter.drawLine(0, y, LocatorGrid::MapWidth - 1, y);
    return plain;
}

// The order matters: captions can widen buttons, so they come before placeTopBar, and drawmap
// needs both the blank map and the text for skipped rows. A map error is shown after the drawing,
// so the squares are already on the plain map.
void TFLocatorMonde::FormCreate()
{
    RestoreWindowGeometry(this, kSection, kGeometryPrefix);
    loadCaptions();
    m_blankMap = loadMap(&m_mapError);
    m_picture = m_blankMap;
    // A new window shows the selection the last one left; its band button is the green one.
    const QString band = sharedMapSelection().band;
    if (band == QLatin1String("All"))
        setButtonColor(BAll, kButtonOn);
    // The other band buttons keep their starting colour until a band is clicked. The mode buttons
    // are left to drawmap.
    for (size_t i = 0; i < kBands.size(); ++i)
        if (band == QLatin1String(kBands[i]))
            setButtonColor(BandButtons[i], kButtonOn);
    placeTopBar();
    drawmap();
    if (!m_mapError.isEmpty())
        showError(this, m_mapError);
}

// Band and mode buttons receive only hints here, because their texts are data. The three captioned
// buttons never become narrower than designed: a text 100 pixels wide makes BAll at least 112
// instead of 95.
void TFLocatorMonde::loadCaptions()
{
    const Captions captions(kSection);
    applyCaptions(this, captions,
                  {QStringLiteral("FenCap"), QStringLiteral("BAll"), QStringLiteral("BAllMode"), QStringLiteral("BAllH"),
                   QStringLiteral("BAllModeH")});
    // The band name takes the place of the "%1" in the translated hint.
    for (size_t i = 0; i < kBands.size(); ++i)
        setHint(BandButtons[i], captions.text(QStringLiteral("BBandeH")).arg(QLatin1String(kBands[i])));
    for (QPushButton *b : modeButtons())
        setHint(b, captions.text(QStringLiteral("BModeH")).arg(b->text()));
    BQuitter->setText(captions.shared(QStringLiteral("BQuitter")));
    setHint(BQuitter, captions.shared(QStringLiteral("BQuitterH")));
    // A caption longer than the design width widens its button rather than being cut.
    for (QPushButton *b : {BAll, BAllMode, BQuitter})
        b->setFixedWidth(std::max({b->width(), b->sizeHint().width(), b->fontMetrics().horizontalAdvance(b->text()) + 12}));
    // Kept as a member because showSkipped needs it at every drawing.
    m_skippedText = captions.text(QStringLiteral("LSkipped"));
}

// Buttons from the left edge; the three panels and the close button from the right edge,
// never over the buttons (a narrow window cuts them off instead).
void TFLocatorMonde::placeTopBar()
{
    int x = 0;
    // Centres the buttons in the bar: (26 - 24) / 2 leaves one pixel above and below.
    const int y = (TopBarHeight - ButtonHeight) / 2;
    auto placeLeft = [&](QWidget *w) {
        w->move(x, y);
        x += w->width();
    };
    placeLeft(BAll);
    for (QPushButton *b : BandButtons)
        placeLeft(b);
    // isHidden reflects the choice made in the constructor. isVisible would be false for every
    // button on the first call, when the window is not yet on screen.
    for (QPushButton *b : modeButtons())
        if (!b->isHidden())
            placeLeft(b);
    placeLeft(BAllMode);
    const int rightGroup = PLocator->width() + BQuitter->width() + PTotalLoc->width() + PNomberLoc->width();
    // With design widths and two modes shown, the buttons end at x = 890 and the right group takes
    // 315. A window 1278 wide puts the group at 963; one 1100 wide would give 785, so it stays at
    // 890.
    int r = std::max(x, width() - rightGroup);
    PLocator->move(r, 0);
    r += PLocator->width();
    BQuitter->move(r, y);
    r += BQuitter->width();
    PTotalLoc->move(r, 0);
    r += PTotalLoc->width();
    PNomberLoc->move(r, 0);
}

void TFLocatorMonde::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTopBar();
}

void TFLocatorMonde::drawmap()
{
    // Starting from the blank map removes the squares of the previous selection.
    m_picture = m_blankMap;
    const MapSelection selection = sharedMapSelection();
    for (QPushButton *b : modeButtons())
        setButtonColor(b, selection.mode == b->text() ? kButtonOn : kButtonOff);
    setButtonColor(BAllMode, selection.mode.isEmpty() ? kButtonOn : kButtonOff);
    // load can throw; the lines after it are then not reached, and both counters keep their old
    // texts.
    runGuarded(this, [&] {
        const WorkedSquares squares = m_query.load(selection);
        PTotalLoc->setText(QString::number(squares.total));
        // An empty log leaves the map clean and the selection's count as it was.
        if (squares.total > 0) {
            // The test is on the whole log, so a selection without squares in a filled log still
            // shows 0.
            LocatorGrid::drawSquares(m_picture, squares.squares);
            PNomberLoc->setText(QString::number(squares.squares.size()));
        }
        // Outside the condition, because a log holding nothing but unusable locators has a total
        // of 0 and yet skipped rows to report.
        showSkipped(squares.skippedRows);
    });
    // Also needed when nothing was painted: the clean map has to replace the one on screen.
    Image1->setPicture(m_picture);
}

// At zero the label is hidden and the layout gives its height back to the map.
void TFLocatorMonde::showSkipped(int rows)
{
    LSkipped->setText(rows > 0 ? m_skippedText + QLatin1Char(' ') + QString::number(rows) : QString());
    LSkipped->setVisible(rows > 0);
}

void TFLocatorMonde::ButtonPanelClick(QPushButton *sender)
{
    // This recolours the mode and close buttons too; drawmap then sets the mode buttons right
    // again, but does not touch the band buttons.
    for (QPushButton *b : TopBar->findChildren<QPushButton *>())
        setButtonColor(b, kButtonOff);
    setButtonColor(sender, kButtonOn);
    // The band is the object name without its "B": "B20m" gives "20m". It must be stored before
    // drawmap, which reads the shared selection.
    sharedMapSelection().band = sender->objectName().mid(1);
    drawmap();
}

// The band stays as it was, so the two choices combine. drawmap colours the mode buttons itself.
void TFLocatorMonde::selectMode(const QString &mode)
{
    sharedMapSelection().mode = mode;
    drawmap();
}

// close() runs closeEvent first, then the window is deleted.
void TFLocatorMonde::BQuitterClick() { close(); }

// Outside the picture locatorAt gives an empty text, which blanks the panel.
void TFLocatorMonde::Image1MouseMove(int x, int y) { PLocator->setText(LocatorGrid::locatorAt(x, y)); }

void TFLocatorMonde::Image1MouseLeave() { PLocator->clear(); }

void TFLocatorMonde::closeEvent(QCloseEvent *event)
{
    // Saved while the window still exists, under the names FormCreate restores from, so the next
    // window opens in the same place.
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, kGeometryPrefix); });
    event->accept();
}
