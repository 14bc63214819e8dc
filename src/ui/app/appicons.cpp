/*
 * Draws the program's pictures with QPainter at run time instead of loading image files.
 * programIcon renders a filled disc at six pixel sizes and calls paintClockFace for the dial on
 * each, so every size is drawn from the same geometry rather than scaled. companyIcon builds one
 * 32-pixel drum picture whose body colour and overlays follow its two flags. paintClockFace saves
 * and restores the painter's state, so callers can pass a painter they have already set up.
 */
#include "ui/app/appicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace Zv::Ui {

void paintBackdrop(QPainter &painter, const QRect &rect)
{
    // The gradient runs diagonally from the top-left to the bottom-right corner, so its slope
    // follows the rectangle's shape.
    QLinearGradient sky(rect.topLeft(), rect.bottomRight());
    sky.setColorAt(0, QColor(0x16, 0x3c, 0x52));
    sky.setColorAt(1, QColor(0x3f, 0x86, 0x9e));
    painter.fillRect(rect, sky);
}

void paintClockFace(QPainter &painter, const QRectF &rect, const QColor &ink)
{
    // Every dial measure is a fraction of the shorter side, and the square face is centred in
    // rect, so the dial stays round in a non-square rectangle; e.g. a 100x60 rect at the origin
    // gives a 60x60 face from x=20 to x=80.
    const qreal side = qMin(rect.width(), rect.height());
    const QRectF face(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QPointF centre = face.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, side * 0.06));
    painter.setBrush(Qt::NoBrush);
    // The ring is inset by 4% of side on every edge so the 6% pen, which is centred on the
    // outline, stays inside the face.
    painter.drawEllipse(face.adjusted(side * 0.04, side * 0.04, -side * 0.04, -side * 0.04));
    // Angles run clockwise from 12 o'clock. x uses sin and y uses minus cos because the painter's
    // y axis points down. Hours 0, 3, 6 and 9 get longer, thicker ticks, from 30% to 40% of side
    // instead of from 35%.
    for (int hour = 0; hour < 12; ++hour) {
        const qreal angle = qDegreesToRadians(hour * 30.0);
        const qreal outer = side * 0.40, inner = hour % 3 == 0 ? side * 0.30 : side * 0.35;
        painter.setPen(QPen(ink, hour % 3 == 0 ? side * 0.05 : side * 0.025, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + QPointF(qSin(angle) * inner, -qCos(angle) * inner),
                         centre + QPointF(qSin(angle) * outer, -qCos(angle) * outer));
    }
    painter.setPen(QPen(ink, side * 0.06, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(0, -side * 0.26));             // minutes at 12
    painter.drawLine(centre, centre + QPointF(side * 0.17, side * 0.10));     // hours near 4
    painter.setBrush(ink);
    painter.drawEllipse(centre, side * 0.04, side * 0.04);
    // Puts back the caller's pen, brush and render hints changed above.
    painter.restore();
}

QIcon programIcon()
{
    QIcon icon;
    // One pixmap per size goes into the same QIcon, which then picks the closest size wherever it
    // is shown.
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A transparent fill keeps the corners outside the disc see-through.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1f, 0x5f, 0x7a));
        // The half-pixel offset and one-pixel shrink keep the antialiased edge inside the pixmap.
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        // The dial is inset by 8% on each side, so on a 32-pixel icon it fills the square from
        // about 2.56 to 29.44.
        paintClockFace(painter, QRectF(size * 0.08, size * 0.08, size * 0.84, size * 0.84), Qt::white);
        // Painting is ended before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon companyIcon(bool readOnly, bool principal)
{
    const int size = 32;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor body = readOnly ? QColor(0x9a, 0x9a, 0x9a) : QColor(0x2e, 0x8b, 0x57);
    const QColor top = body.lighter(135);
    // The straight sides run from 3 pixels below the top to 3 above the bottom, matching the
    // 6-pixel-high ellipses used for the lid and the curved base.
    const QRectF drum(4, 6, 20, 22);
    painter.setPen(QPen(body.darker(140), 1));
    painter.setBrush(body);
    QPainterPath side;
    side.moveTo(drum.left(), drum.top() + 3);
    side.lineTo(drum.left(), drum.bottom() - 3);
    // Starting at 180 degrees and sweeping 180 traces the lower half of the base ellipse from left
    // to right, joining the two straight sides.
    side.arcTo(QRectF(drum.left(), drum.bottom() - 6, drum.width(), 6), 180, 180);
    side.lineTo(drum.right(), drum.top() + 3);
    side.closeSubpath();
    painter.drawPath(side);
    painter.setBrush(top);
    // The lid is drawn after the body so it covers the body path's flat top edge.
    painter.drawEllipse(QRectF(drum.left(), drum.top(), drum.width(), 6));
    if (readOnly) {
        // Padlock.
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        painter.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so this is the upper half of the ellipse:
        // the shackle. The lock body drawn next covers its lower ends.
        painter.drawArc(QRectF(19, 13, 8, 9), 0, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd4, 0xa0, 0x17));
        painter.drawRoundedRect(QRectF(17, 18, 12, 10), 2, 2);
    }
    if (principal) {
        QPolygonF star;
        const QPointF centre(24, 8);
        // Ten points alternate between radius 7.5 and 3.2, 36 degrees apart. They start at -90 so
        // the first tip points straight up from (24, 8), giving a five-pointed star drawn over
        // everything else.
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 == 0 ? 7.5 : 3.2;
            const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
            star << centre + QPointF(qCos(angle) * radius, qSin(angle) * radius);
        }
        painter.setPen(QPen(QColor(0x9a, 0x6b, 0x00), 1));
        painter.setBrush(QColor(0xff, 0xc8, 0x1e));
        painter.drawPolygon(star);
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace Zv::Ui
