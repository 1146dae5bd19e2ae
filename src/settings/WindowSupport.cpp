/*
 * Gives windows their shared behaviour: remembered placement, error boxes, translated captions and
 * hints, shortened labels, menu letters and upper-case input. Stored geometry is applied at once,
 * while a first placement waits in an event filter for the window's first show. What a helper must
 * remember is kept on the widget itself, as a property or a child object, and goes away with it.
 * Menu letters are worked out from the texts the actions have at the time of the call, so those
 * texts must be set first.
 */
#include "settings/WindowSupport.h"

#include "settings/Captions.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/Settings.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace {
// Places a window never placed before when it is first shown: its layout and captions are
// complete then, and the main window is where the operator put it.
class FirstPlacement : public QObject {
public:
    // The window owns this object, so a window destroyed without being shown takes it along.
    FirstPlacement(QWidget *window, const SizeLimits &limits, QSize design)
        : QObject(window), m_window(window), m_limits(limits), m_design(design)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter is removed first so that placing happens once. Deletion is deferred because
        // this object's own handler is still running, and returning false lets the window handle
        // its show event as usual.
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            place();
            deleteLater();
        }
        return false;
    }

private:
    void place()
    {
        // The larger of the content's wish and the caller's design, side by side: a hint of 400 ×
        // 300 with 0 × 250 scrolled away and a design of 500 × 400 gives 500 × 550. A size set
        // explicitly before showing can only enlarge it.
        QSize design = (m_window->sizeHint() + scrolledAway()).expandedTo(m_design);
        if (m_window->testAttribute(Qt::WA_Resized))
            design = design.expandedTo(m_window->size());
        QWidget *main = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != m_window && top->isVisible() && top->objectName() == QLatin1String("FKelvoran"))
                main = top;
        // The window manager's border is known once a window is on screen: the main window's.
        QMargins frame(4, 24, 4, 4);
        // Equal rectangles mean that no border is known yet, and the assumed one above stays in
        // use.
        if (main && main->frameGeometry() != main->geometry()) {
            const QRect outer = main->frameGeometry(), inner = main->geometry();
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        }
        const QScreen *screen = main ? main->screen() : m_window->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect g = firstWindowPlacement(design, m_limits, main ? main->frameGeometry() : QRect(),
                                             screen->availableGeometry(), frame);
        // The window's own rectangle: before a window is first shown some window systems take a
        // position for its frame, others for its inside; this one means the same everywhere.
        m_window->setGeometry(QRect(g.topLeft() + QPoint(frame.left(), frame.top()), g.size()));
    }

    // What the window's scroll areas would need to show their content whole: a scroll area asks
    // for at most a few hundred pixels, whatever its content.
    QSize scrolledAway() const
    {
        // Keeps the largest shortfall on each axis, not the sum over the areas. Starting at 0
        // means that an area with room to spare never shrinks the window.
        QSize extra(0, 0);
        for (const QScrollArea *area : m_window->findChildren<QScrollArea *>()) {
            if (!area->widget() || !area->widgetResizable())
                continue;
            // The hint includes the area's own frame on both sides, which the content cannot use:
            // a hint of 300 with a frame of 1 offers 298, so content 500 wide adds 202.
            const QSize offered = area->sizeHint() - QSize(2 * area->frameWidth(), 2 * area->frameWidth());
            const QSize need = area->widget()->sizeHint();
            // An axis whose scroll bar is switched off is left out, since content there is not
            // meant to scroll.
            if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                extra.setWidth(std::max(extra.width(), need.width() - offered.width()));
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                extra.setHeight(std::max(extra.height(), need.height() - offered.height()));
        }
        return extra;
    }

    QWidget *m_window;
    SizeLimits m_limits;
    QSize m_design;
};
} // namespace

// Call this before the window is first shown: without a stored size, the placement waits for the
// show event. Limits of 0 must be skipped, as a maximum width of 0 would collapse the window
// instead of leaving it free.
void RestoreWindowGeometry(QWidget *window, const QString &section, const QString &prefix,
                           const SizeLimits &limits, QSize design)
{
    if (limits.minimum.width() > 0) window->setMinimumWidth(limits.minimum.width());
    if (limits.minimum.height() > 0) window->setMinimumHeight(limits.minimum.height());
    if (limits.maximum.width() > 0) window->setMaximumWidth(limits.maximum.width());
    if (limits.maximum.height() > 0) window->setMaximumHeight(limits.maximum.height());
    const IniFile config = openConfig();
    if (!hasStoredGeometry(config, section, prefix)) {
        new FirstPlacement(window, limits, design);
        return;
    }
    const QRect g = readWindowGeometry(config, section, prefix, limits);
    window->move(g.topLeft());
    window->resize(g.size());
}

void SaveWindowGeometry(QWidget *window, const QString &section, const QString &prefix)
{
    IniFile config = openConfig();
    // pos() includes the window's frame and size() does not, just as move() and resize() take them
    // on restoring. With geometry().topLeft() instead, the window would creep by its border at
    // each save and restore.
    writeWindowGeometry(config, section, prefix, QRect(window->pos(), window->size()));
}

void showError(QWidget *parent, const QString &message)
{
    // Modal to the user, but no nested event loop: the handler that failed returns at once.
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Kelvoran"), message, QMessageBox::Ok, parent);
    // show() returns at once and no pointer is kept, so the box has to delete itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->show();
}

// Returns true only when the action ran to its end. On false the error box may still be open,
// because showError() does not wait for it. The program's own error type is caught first so that
// its message() is shown rather than what(); exceptions of types outside these two pass through.
bool runGuarded(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const KelvoranError &e) {
        showError(parent, e.message());
    } catch (const std::exception &e) {
        showError(parent, QString::fromUtf8(e.what()));
    }
    return false;
}

void setHint(QWidget *widget, const QString &hint)
{
    widget->setStatusTip(hint);
    widget->setAccessibleDescription(hint);
}

namespace {
constexpr char kKeepToolTips[] = "kelvoranKeepsToolTips";
}

void keepToolTips(QWidget *widget) { widget->setProperty(kKeepToolTips, true); }

// A property that was never set reads as false, and so does a null object.
bool keepsToolTips(const QObject *object) { return object && object->property(kKeepToolTips).toBool(); }

namespace {
void setCaption(QWidget *window, QWidget *w, const QString &text)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page's grandparent is the tab
    // widget. This is tested before the widget's own type: a group box used as a page gets its
    // text on the tab, not as its title.
    if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget())) {
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            tabs->setTabText(tabs->indexOf(w), text);
            return;
        }
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(w))
        group->setTitle(text);
    else if (w == window)
        w->setWindowTitle(text);
    // Also reached by widgets with no caption of their own, such as line edits, for which this
    // name is the only effect.
    w->setAccessibleName(text);
}
} // namespace

// A widget bearing the exact key wins over the hint rule, so one whose name really ends in H still
// gets a caption. Otherwise "SearchH" sets the hint of the widget "Search". Keys that match
// nothing are ignored.
void applyCaptions(QWidget *window, const Captions &captions, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString text = captions.text(key);
        if (key == QLatin1String("FenCap")) {
            window->setWindowTitle(text);
        } else if (auto *w = window->findChild<QWidget *>(key)) {
            setCaption(window, w, text);
        } else if (key.endsWith(QLatin1Char('H'))) {
            if (auto *target = window->findChild<QWidget *>(key.chopped(1)))
                setHint(target, text);
        }
    }
}

QLabel *makeValuePanel(QWidget *parent, const char *name)
{
    auto *panel = named(new QLabel(parent), QLatin1String(name));
    panel->setAlignment(Qt::AlignCenter);
    // A label does not fill its background by default, so a palette colour set on the panel would
    // not show.
    panel->setAutoFillBackground(true);
    return panel;
}

QLabel *makeCaptionLabel(QWidget *parent, const char *name, const char *text)
{
    auto *label = named(new QLabel(QString::fromUtf8(text), parent), QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The area takes ownership of the row. Its height is fixed from the row's size hint at this
// moment, so fill the row before calling.
QWidget *scrollsSideways(QWidget *row, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidget(row);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Room for the row and, when it is needed, the scroll bar under it.
    area->setFixedHeight(row->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
    return area;
}

namespace {
constexpr char kFullText[] = "kelvoranFullText";

// Shortens the label's text again whenever its width changes.
class ElideOnResize : public QObject {
public:
    using QObject::QObject;
    // Starts from the stored full text, not from the label's, which may already be shortened and
    // could not grow back. Without any room yet, the whole text is set.
    static void elide(QLabel *label)
    {
        const QString full = label->property(kFullText).toString();
        const int room = label->contentsRect().width();
        label->setText(room > 0 ? label->fontMetrics().elidedText(full, Qt::ElideMiddle, room) : full);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            if (auto *label = qobject_cast<QLabel *>(watched))
                elide(label);
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void setElidedText(QLabel *label, const QString &text)
{
    // The filter child marks a label already prepared, so repeated calls do not stack filters. The
    // Ignored policy lets a layout squeeze the label below its text's width, and plain text keeps
    // a "<" from being taken for markup.
    if (!label->findChild<ElideOnResize *>(QString(), Qt::FindDirectChildrenOnly)) {
        label->installEventFilter(new ElideOnResize(label));
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        label->setMinimumWidth(0);
        label->setTextFormat(Qt::PlainText);
        keepToolTips(label);
    }
    label->setProperty(kFullText, text);
    label->setToolTip(text);
    // Never wider than the whole text: the rest of the row keeps its space.
    label->setText(text);
    // The hint must be taken while the label holds the full text; after eliding, it would lock the
    // label at the shortened width.
    label->setMaximumWidth(label->sizeHint().width());
    ElideOnResize::elide(label);
}

namespace {
// The letter after a single "&" of a caption, or a null character.
QChar mnemonicOf(const QString &text)
{
    // Stops one short of the end, so a trailing "&" counts for nothing. "Save && &Quit" skips the
    // pair and gives "q".
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i; // "&&" is a plain "&"
    }
    return QChar();
}

// Gives every entry of a menu (or of the menu bar) an Alt+letter of its own: the caption's own
// "&" when the language file sets one, otherwise the first free letter starting a word, then
// any free letter.
void assignMnemonicsTo(const QList<QAction *> &actions)
{
    QSet<QChar> used;
    // Letters set by the captions are all reserved before any is handed out, so an earlier entry
    // cannot take a later one's. With "Open" and "&Options", "o" is taken and the first becomes
    // "O&pen".
    for (QAction *a : actions)
        if (const QChar m = mnemonicOf(a->text()); !m.isNull())
            used.insert(m);
    for (QAction *a : actions) {
        const QString text = a->text();
        if (a->isSeparator() || text.isEmpty() || !mnemonicOf(text).isNull())
            continue;
        qsizetype at = -1;
        // The first pass accepts only word starts, the second any letter or digit.
        for (int pass = 0; pass < 2 && at < 0; ++pass) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
                if (text[i].isLetterOrNumber() && (pass == 1 || wordStart) && !used.contains(text[i].toLower())) {
                    at = i;
                    break;
                }
            }
        }
        // Every letter is taken: the entry stays without one.
        if (at < 0)
            continue;
        used.insert(text[at].toLower());
        a->setText(QString(text).insert(at, QLatin1Char('&')));
    }
    // Each submenu starts with an empty set, so letters may repeat between levels but not be
    // handed out twice within one.
    for (QAction *a : actions)
        if (QMenu *sub = a->menu())
            assignMnemonicsTo(sub->actions());
}
} // namespace

void assignMnemonics(QMenuBar *bar) { assignMnemonicsTo(bar->actions()); }
void assignMnemonics(QMenu *menu) { assignMnemonicsTo(menu->actions()); }

void keepUpperCase(QLineEdit *edit)
{
    // textEdited fires for the user's edits and not for setText(), so the handler does not call
    // itself, and text set by the program keeps its case. setText() moves the cursor to the end;
    // without restoring it, typing in the middle would jump.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const int cursor = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
    });
}
