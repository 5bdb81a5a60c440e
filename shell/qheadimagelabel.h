#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

// A label that shows a picture file, optionally cut to the ellipse of the
// label (round avatars).
class QHeadImageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QHeadImageLabel(QWidget *parent = nullptr);

    // Mode 1 shows the picture round, scaled to the label; any other mode shows
    // it as loaded. A file that cannot be loaded shows no picture.
    void setImage(const QString &path, const int &mode);
    // The picture scaled to the label's current size and cut to its ellipse on
    // a transparent ground; a null pixmap when the file cannot be loaded. The
    // label needs its final size first: it is not redrawn on a later resize.
    QPixmap makeRound(const QString &path);
    // The default avatar, round.
    void setDefault();

    static const QString defaultImagePath;
};
