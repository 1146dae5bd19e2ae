#pragma once

#include "map/WorkedSquares.h"

#include <QImage>
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QScrollArea;
class QFrame;

namespace map_detail {
class MapImage;
class FieldRuler;
} // namespace map_detail

// The world map of worked squares: every four-character locator of the log, for all bands or
// one band and all modes or one mode, painted on the map; the number of squares of the
// selection and of the whole log; the square under the pointer. Each menu choice opens a new
// copy, released when it closes; the selection is shared by every copy for the run.
class TFLocatorMonde : public QWidget {
    Q_OBJECT
public:
    explicit TFLocatorMonde(QWidget *parent = nullptr);
    ~TFLocatorMonde() override;

    // The picture as drawn now (the map with the selection's squares).
    const QImage &picture() const { return m_picture; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void drawmap();
    void ButtonPanelClick(QPushButton *sender);
    void selectMode(const QString &mode);
    void BQuitterClick();
    void Image1MouseMove(int x, int y);
    void Image1MouseLeave();
    void loadCaptions();
    void placeTopBar();
    void showSkipped(int rows);
    void setButtonColor(QPushButton *button, const char *colorText);
    // The buttons of one mode each, their captions the modes' names.
    std::array<QPushButton *, 4> modeButtons() const { return {BJT65, BJT9, BFT8, BFT4}; }
    static QImage loadMap(QString *error);

    QWidget *TopBar;
    QPushButton *BAll;
    std::array<QPushButton *, 12> BandButtons; // B160m .. B70cm
    QPushButton *BJT65, *BJT9, *BFT8, *BFT4, *BAllMode;
    QLabel *PLocator, *PTotalLoc, *PNomberLoc;
    QPushButton *BQuitter;
    map_detail::FieldRuler *LonLetters, *LatLetters;
    QScrollArea *ScrollBox1;
    map_detail::MapImage *Image1;
    QLabel *LSkipped;

    WorkedSquaresQuery m_query;
    QImage m_blankMap; // BlankMap: every drawing starts from it
    QImage m_picture;
    QString m_skippedText;
    QString m_mapError;
};
