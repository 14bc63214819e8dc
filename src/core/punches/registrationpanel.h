#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// What the registration panels show: the day's punches as they arrive from the terminals and the
// notice of the latest one. Database failures throw DbError.
namespace Zv::Clock {

inline const QString kInvalidoPrefixo = QStringLiteral("(Inválido) ");
inline const QString kRegistoInvalido = QStringLiteral("Registo Invalido");
inline const QString kPainelGeralAberto =
    QStringLiteral("Não pode abrir porque tem o Painel de Registos Geral aberto !");
inline const QString kPainelNacAberto = QStringLiteral("Não pode abrir porque tem o Painel de Registos NAC aberto !");
inline const QString kMensagensOpcoes = QStringLiteral("1:Sim;0:Não;");

// One punch of the panel's day list.
struct PanelRow
{
    qint64 numRegisto = 0;
    QString entraSai, data, hora; // "E"/"S", "yyyy-mm-dd", "hh:mm"
    QString codigo, nome;
    int proveniencia = 0, nacId = 0, tqNodeAppId = 0;
    QString nacName, nacEventTime; // event time "yyyy-mm-dd hh:mm:ss"
    bool invalido = false;
    int mensagens = 0; // messages that apply to the employee at the punch, not suppressed by him

    // The name as listed: an invalid punch carries "(Inválido) " before it.
    QString nomeListado() const { return invalido ? kInvalidoPrefixo + nome : nome; }
};

// The company's punch counter (Configura.LoginCount): it moves with every punch stored, so a
// panel reloads its day only when it changed.
qint64 panelChangeCounter(const QSqlDatabase &db);

// The day's punches in event-time order. Left out: punches deleted for good (EliminadoEliminado)
// and employees kept off the panel (NaoSaiPainel). An invalid punch is kept, marked invalid.
QList<PanelRow> panelDay(const QSqlDatabase &db, const QDate &day);

// The notice of one stored punch: who, which movement, when, how and where, and the photo.
struct PanelNotice
{
    QString codigo, nome, entraSai, data, hora, nacName;
    int proveniencia = 0;
    bool invalido = false;
    QByteArray foto; // empty: none (or photos not asked for)

    // "Entrada" / "Saída", "dd-mm-yyyy  em  hh:mm", the origin's label.
    QString movimento() const;
    QString quando() const;
    QString origem() const;
};
// The punch of the number, nothing when it is gone. withPhoto: read the employee's photo too.
std::optional<PanelNotice> panelNotice(const QSqlDatabase &db, qint64 numRegisto, bool withPhoto);

} // namespace Zv::Clock
