/*
 * Loads a picture file into the label, either as it stands or, in mode 1, stretched to the label's
 * size and painted inside its ellipse on a transparent pixmap; setDefault shows the resource
 * avatar that way.
 */
#include "qheadimagelabel.h"

#include <QPainter>
#include <QPainterPath>

const QString QHeadImageLabel::defaultImagePath
        = QStringLiteral(":/bkg/Resources/bkg/head_bkg.png");

QHeadImageLabel::QHeadImageLabel(QWidget *parent) : QLabel(parent) { }

void QHeadImageLabel::setImage(const QString &path, const int &mode)
{
    QPixmap picture;
    if (mode == 1)
        picture = makeRound(path);
    else
        picture.load(path);
    setPixmap(picture);
}

QPixmap QHeadImageLabel::makeRound(const QString &path)
{
    QPixmap source;
    // Both an unloadable file and a label without area give a null pixmap, which leaves the label
    // with no picture.
    if (!source.load(path) || width() <= 0 || height() <= 0)
        return QPixmap();

    QPixmap round(width(), height());
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect whole(0, 0, width(), height());
    // Filling the ellipse with the scaled picture gives a smooth edge, which a
    // clip path on a raster device does not.
    const QPixmap scaled
            = source.scaled(whole.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(whole));
    painter.fillPath(ellipse, QBrush(scaled));
    return round;
}

void QHeadImageLabel::setDefault()
{
    setImage(defaultImagePath, 1);
}
