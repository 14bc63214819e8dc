#pragma once

#include <QIcon>

class QPainter;
class QRect;
class QRectF;

namespace Zv::Ui {

// The program's pictures, drawn rather than shipped so they stay sharp at any size.
QIcon programIcon();
// A company of the list: a database drum, grey with a padlock when it only takes queries, with a
// star when its access rights are the base set.
QIcon companyIcon(bool readOnly, bool principal);
// The program's blue backdrop (the main window's picture, the login banner).
void paintBackdrop(QPainter &painter, const QRect &rect);
// The clock face of the program's picture, drawn into a rectangle.
void paintClockFace(QPainter &painter, const QRectF &rect, const QColor &ink);

} // namespace Zv::Ui
