#pragma once

#include <QHash>
#include <QIcon>
#include <QSqlDatabase>
#include <QString>

namespace Zv {

// The day icons: the company's images (Configura.ImgStyleSet1…10, in the order of
// Processing::nomesIcones()) where set, drawn defaults otherwise.
class IconesDia
{
public:
    void carrega(const QSqlDatabase &db);
    QIcon icone(const QString &nome) const;
    static QIcon predefinido(const QString &nome);

private:
    QHash<QString, QIcon> m_empresa;
};

} // namespace Zv
