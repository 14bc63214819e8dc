/*
 * Paints the main window's backdrop as a child of the workspace it is given. It takes the
 * workspace's size, lets mouse events pass through, and watches the workspace for resizes so that
 * it keeps covering it and stays below its siblings. Each paint draws the backdrop, then a faint
 * clock in the lower right, then a title and subtitle whose font sizes follow the height.
 */
#include "ui/app/frmimagem.h"

#include "ui/app/appicons.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

namespace Zv::Ui {

FrmImagem::FrmImagem(QWidget *workspace) : QWidget(workspace)
{
    setObjectName(QStringLiteral("frmImagem"));
    // Clicks pass through to whatever lies underneath, so the picture never takes input meant for
    // the workspace.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(workspace->rect());
    // The workspace does not lay this child out, so the filter copies each of its resizes here.
    workspace->installEventFilter(this);
    lower();
}

bool FrmImagem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Lowered again so that screens opened since then stay above the picture.
        lower();
    }
    return QWidget::eventFilter(watched, event);
}

void FrmImagem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackdrop(painter, rect());

    // A large faint clock in the lower right corner, drawn opaque first so that its strokes
    // do not show where they cross.
    const int side = int(qMin(width(), height()) * 0.75);
    // Example: an 800x600 workspace gives side 450 at x 440, y 240, so a fifth of the clock is
    // clipped at each edge.
    if (side > 0) {
        QImage clock(side, side, QImage::Format_ARGB32_Premultiplied);
        clock.fill(Qt::transparent);
        QPainter clockPainter(&clock);
        paintClockFace(clockPainter, QRectF(0, 0, side, side), Qt::white);
        clockPainter.end();
        painter.setOpacity(0.11);
        painter.drawImage(QPointF(width() - side * 0.80, height() - side * 0.80), clock);
        painter.setOpacity(1.0);
    }

    QFont title = font();
    // Example: a 480-pixel height gives 30 points; heights below 288 pixels keep the 18-point
    // floor.
    title.setPointSizeF(qMax(18.0, height() / 16.0));
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(255, 255, 255, 215));
    const QRect upper(0, 0, width(), int(height() * 0.45));
    painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Zelvoranta"));
    QFont subtitle = font();
    subtitle.setPointSizeF(qMax(10.0, height() / 40.0));
    painter.setFont(subtitle);
    painter.setPen(QColor(255, 255, 255, 170));
    painter.drawText(QRect(0, upper.bottom() + 8, width(), height() / 10), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Gestão de Assiduidade e Controlo de Ponto"));
}

} // namespace Zv::Ui
