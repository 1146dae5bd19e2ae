#pragma once

#include "settings/WindowGeometry.h"

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// Applies the window's size limits, then its stored position and size (creation handlers). A
// window never closed before is placed when it is first shown (firstWindowPlacement): at the
// larger of its size hint, the size it was given and `design`, beside the main window.
void RestoreWindowGeometry(QWidget *window, const QString &section, const QString &prefix,
                           const SizeLimits &limits = SizeLimits::none(), QSize design = {});
// Stores the window's current position and size (close handlers).
void SaveWindowGeometry(QWidget *window, const QString &section, const QString &prefix);

// The program's error box for a failed user action.
void showError(QWidget *parent, const QString &message);

// Runs a user action; an exception it throws is shown in the error box instead of escaping
// into the event loop. Returns false when the action failed.
bool runGuarded(QWidget *parent, const std::function<void()> &action);

// Sets a widget's hint: shown in the main window's status bar, not as a pop-up.
void setHint(QWidget *widget, const QString &hint);
// Hints never pop up; a widget marked here shows its tooltips all the same (a tile's whole
// decode, a cut text's full wording).
void keepToolTips(QWidget *widget);
bool keepsToolTips(const QObject *object);

class Captions;

// Gives each control named by a key its caption, and each control named by a key less its
// final "H" its hint. Tabs get their tab text, group boxes their title, buttons, check boxes
// and labels their text; the key FenCap gives the window title.
void applyCaptions(QWidget *window, const Captions &captions, const QStringList &keys);

class QLabel;
class QLineEdit;

// A control with its design name as object name (tests and captions find it by that name).
template <typename T> T *named(T *object, const QString &name)
{
    object->setObjectName(name);
    return object;
}

// A centred value panel filled with its own background (the contact and QSO windows' fields).
QLabel *makeValuePanel(QWidget *parent, const char *name);
// A centred caption above or beside a value panel.
QLabel *makeCaptionLabel(QWidget *parent, const char *name, const char *text);
// A row of controls in a frameless area that scrolls sideways when the window is narrower
// than the row, so that the row does not set the window's minimum width.
QWidget *scrollsSideways(QWidget *row, QWidget *parent);
// Shows `text` in the label, shortened in its middle ("…") to the width the label is given, so
// that a long text never widens its window; the whole text is the label's tooltip. The label
// asks for no width of its own (give it a stretch in its layout); it is never wider than the text.
void setElidedText(QLabel *label, const QString &text);
class QMenu;
class QMenuBar;
// Gives every entry of a menu bar (and of its menus) or of a menu an Alt+letter of its own: the
// caption's own "&" when the language file sets one, otherwise the first free letter starting
// a word, then any free letter. Run after the captions are set.
void assignMnemonics(QMenuBar *bar);
void assignMnemonics(QMenu *menu);
// Callsigns and locators are typed in upper case; the cursor stays where it was.
void keepUpperCase(QLineEdit *edit);
