/*
 * Supplies the icon for each day status. carrega reads up to ten company images from the Configura
 * row, and icone uses such an image when one exists. Otherwise icone falls back to predefinido,
 * which paints a coloured disc with a glyph. Until carrega has loaded images, every name gets the
 * drawn default.
 */
#include "ui/engine/iconesdia.h"

#include "db/sql.h"
#include "processing/processingday.h"

#include <QPainter>
#include <QPixmap>
#include <QSqlQuery>

namespace Zv {

QIcon IconesDia::predefinido(const QString &nome)
{
    // Colour and glyph per image: green for fulfilled, red for missed, amber to check.
    struct Estilo
    {
        QColor cor;
        QString sinal;
    };
    static const QHash<QString, Estilo> estilos{
        {"Ok", {QColor(46, 139, 87), QStringLiteral("✓")}},
        {"Stop", {QColor(200, 40, 40), QStringLiteral("✕")}},
        {"Check", {QColor(230, 160, 0), QStringLiteral("!")}},
        {"Invalido", {QColor(140, 40, 160), QStringLiteral("?")}},
        {"Feriado", {QColor(30, 100, 200), QStringLiteral("F")}},
        {"Descanso", {QColor(150, 150, 150), QStringLiteral("D")}},
        {"Ferias", {QColor(0, 150, 170), QStringLiteral("V")}},
        {"Faltas", {QColor(160, 60, 40), QStringLiteral("A")}},
        {"Regularizado", {QColor(90, 120, 200), QStringLiteral("R")}},
        {"Ok_Extra", {QColor(20, 110, 60), QStringLiteral("+")}},
    };
    // A name missing from the table gets a gray disc with a middle dot, never a null icon.
    const Estilo e = estilos.value(nome, {Qt::gray, QStringLiteral("·")});
    QPixmap pm(32, 32);
    // The transparent fill keeps the corners outside the disc clear.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(e.cor);
    p.setPen(e.cor.darker(130));
    // The 28-pixel disc is inset 2 pixels inside the 32-pixel square, which leaves room for the
    // darker outline pen.
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, e.sinal);
    return QIcon(pm);
}

void IconesDia::carrega(const QSqlDatabase &db)
{
    // Cleared first, so a reload drops earlier images even when the query returns no row.
    m_empresa.clear();
    QStringList colunas;
    for (int i = 1; i <= 10; ++i)
        colunas << QStringLiteral("ImgStyleSet%1").arg(i);
    // Columns ImgStyleSet1 to ImgStyleSet10 are selected in that order, so result index i pairs
    // with Processing::nomesIcones().at(i). Only the first row is read.
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", "))
                                    + QStringLiteral(" FROM Configura"));
    if (!q.next())
        return;
    for (int i = 0; i < 10; ++i) {
        QPixmap pm;
        const QByteArray bytes = q.value(i).toByteArray();
        // An empty or undecodable column leaves its name out of m_empresa, so icone draws the
        // default for it.
        if (!bytes.isEmpty() && pm.loadFromData(bytes))
            m_empresa.insert(Processing::nomesIcones().at(i), QIcon(pm));
    }
}

QIcon IconesDia::icone(const QString &nome) const
{
    // The contains check is needed because value() on a missing key would return a null QIcon
    // instead of the drawn default.
    return m_empresa.contains(nome) ? m_empresa.value(nome) : predefinido(nome);
}

} // namespace Zv
