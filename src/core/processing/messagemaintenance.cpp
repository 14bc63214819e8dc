/*
 * Upkeep of the Mensagens table and of each message's counters in LogsDiversos (Tipo 0).
 * listaMensagens builds a parameterised search from the filter. verificaMensagem checks the
 * required fields, the date range and the codes, and rewrites the codes into their stored form.
 * gravaMensagem runs those checks, then writes the row and clears its counters in one transaction,
 * and logs after the commit. NumeroMov links a message to its counters, so saving, resetting and
 * deleting all clear the counters by that number. Deletion is refused while the company's database
 * is read-only.
 */
#include "processing/messagemaintenance.h"

#include "base/ediv.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/sqldialect.h"
#include "db/transaction.h"
#include "tables/lookups.h"
#include "tables/tablestore.h"
#include "users/eventlog.h"
#include "users/identity.h"

#include <QSqlQuery>

namespace Zv::Processing {

namespace {

const QString kAtencao = QStringLiteral("Atenção:");

// The text columns a record writes, then its numbers.
const QStringList kTextos{QStringLiteral("De"),
                          QStringLiteral("ParaEmpregado"),
                          QStringLiteral("ParaEstabelecimento"),
                          QStringLiteral("ParaDepartamento"),
                          QStringLiteral("ParaSeccao"),
                          QStringLiteral("DataIni"),
                          QStringLiteral("HoraIni"),
                          QStringLiteral("DataFim"),
                          QStringLiteral("HoraFim"),
                          QStringLiteral("Mensagem")};
const QStringList kNumeros{QStringLiteral("Vezes"), QStringLiteral("PodeInibir"),
                           QStringLiteral("Activa")};

// A missing column reads as an empty string, and a value of only spaces also counts as empty.
QString texto(const QVariantMap &valores, const QString &coluna)
{
    return valores.value(coluna).toString().trimmed();
}

// The code columns and what they name, checked in this order.
struct CodigoMensagem
{
    const char *coluna;
    const char *tabela;
    const char *nome;
};
const CodigoMensagem kCodigos[] = {
    {"De", "Empregados", "Empregado"},
    {"ParaEmpregado", "Empregados", "Empregado"},
    {"ParaEstabelecimento", "Estabelecimentos", "Estabelecimento"},
    {"ParaDepartamento", "Departamentos", "Departamento"},
    {"ParaSeccao", "Seccoes", "Secção"},
};

// Deleting these rows is what makes every employee see the message again from scratch.
void apagaContadores(const QSqlDatabase &db, qint64 numeroMov)
{
    Sql::exec(db, QStringLiteral("DELETE FROM LogsDiversos WHERE Tipo = 0 AND MensagensNumeroMov = ?"),
              {numeroMov});
}

// A row without NumeroMov gives 0.
qint64 numeroMovDe(const QVariantMap &mensagem)
{
    return mensagem.value(QStringLiteral("NumeroMov")).toLongLong();
}

void regista(const QString &accao, const QString &conteudo, const QString &ecra)
{
    EventLog::write(EventLog::ModRelogio, accao, conteudo, ecra);
}

Refusal mensagemInexistente()
{
    return {kAtencao, QStringLiteral("Mensagem Inexistente!")};
}

} // namespace

QString tituloMensagem(Tables::Mode mode)
{
    // View, and any value the switch does not list, get the consultation title.
    switch (mode) {
    case Tables::Mode::New:
        return QStringLiteral("Mensagens - Introdução de Registos");
    case Tables::Mode::Change:
        return QStringLiteral("Mensagens - Alteração de Registo");
    case Tables::Mode::View:
        break;
    }
    return QStringLiteral("Mensagens - Consulta de Registo");
}

QVector<QVariantMap> listaMensagens(const QSqlDatabase &db, const FiltroMensagens &filtro)
{
    // The always-true condition lets each filter add its own " AND ...".
    QString sql = QStringLiteral("SELECT * FROM Mensagens WHERE NumRegisto > 0");
    QVariantList valores;
    const std::pair<const char *, QString> codigos[] = {
        {"De", filtro.de},
        {"ParaEmpregado", filtro.paraEmpregado},
        {"ParaEstabelecimento", filtro.paraEstabelecimento},
        {"ParaDepartamento", filtro.paraDepartamento},
        {"ParaSeccao", filtro.paraSeccao},
    };
    // Each code that is not blank adds an equality, compared after trimming. For example, a de of
    // " 12 " adds "Mensagens.De = ?" bound to "12".
    for (const auto &[coluna, valor] : codigos) {
        if (valor.trimmed().isEmpty())
            continue;
        sql += QStringLiteral(" AND Mensagens.%1 = ?").arg(QLatin1String(coluna));
        valores << valor.trimmed();
    }
    // The ESCAPE '!' clause matches the escaping done by likeLiteral, so '%' and '_' typed by the
    // user match themselves. The dialect's ilike makes the match ignore case. The text is not
    // trimmed, so a single space searches for a space.
    if (!filtro.texto.isEmpty()) {
        sql += QStringLiteral(" AND Mensagens.Mensagem %1 ? ESCAPE '!'")
                   .arg(SqlDialect::forConnection(db).ilike());
        valores << QStringLiteral("%") + Tables::likeLiteral(filtro.texto) + QStringLiteral("%");
    }
    // NumRegisto grows with each new row, so descending order lists the newest first.
    sql += QStringLiteral(" ORDER BY Mensagens.NumRegisto DESC");
    QSqlQuery query = Sql::exec(db, sql, valores);
    QVector<QVariantMap> linhas;
    while (query.next())
        linhas << Tables::rowOf(query, QStringLiteral("Mensagens"));
    return linhas;
}

std::optional<QVariantMap> leMensagem(const QSqlDatabase &db, qint64 numRegisto)
{
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT * FROM Mensagens WHERE NumRegisto = ?"),
                                {numRegisto});
    if (!query.next())
        return std::nullopt;
    return Tables::rowOf(query, QStringLiteral("Mensagens"));
}

std::optional<qint64> mensagemPorNumero(const QSqlDatabase &db, qint64 numeroMov)
{
    // Several rows can share a NumeroMov; the lowest row number is chosen. MIN over no rows still
    // returns one row holding NULL, which is why a null result means "none".
    const QVariant numero = Sql::scalar(
        db, QStringLiteral("SELECT MIN(NumRegisto) AS NumRegisto FROM Mensagens WHERE NumeroMov = ?"),
        {numeroMov});
    if (numero.isNull() || !numero.isValid())
        return std::nullopt;
    return numero.toLongLong();
}

QVariantMap novaMensagem()
{
    // The dates are left out for the screen to fill; the message shows all day, is active, and
    // cannot be dismissed (PodeInibir 0).
    return {{QStringLiteral("HoraIni"), QStringLiteral("00:00")},
            {QStringLiteral("HoraFim"), QStringLiteral("23:59")},
            {QStringLiteral("Activa"), 1},
            {QStringLiteral("PodeInibir"), 0}};
}

std::optional<Refusal> verificaMensagem(const QSqlDatabase &db, QVariantMap &valores)
{
    const std::pair<const char *, const char *> obrigatorios[] = {
        {"De", "Tem que introduzir quem envia a mensagem."},
        {"Mensagem", "Tem que introduzir uma mensagem."},
        {"DataIni", "Tem que introduzir a data inicial de apresentação."},
        {"HoraIni", "Tem que introduzir a hora inicial de apresentação."},
        {"HoraFim", "Tem que introduzir a hora final de apresentação."},
    };
    // The first empty required field refuses, in the listed order; DataFim is not required.
    for (const auto &[coluna, mensagem] : obrigatorios)
        if (texto(valores, QLatin1String(coluna)).isEmpty())
            return Refusal{kAtencao, QString::fromUtf8(mensagem)};
    // An end date before the start date is the reversed range every date selection refuses.
    EventLog::Filter periodo;
    periodo.dateFrom = QDate::fromString(texto(valores, QStringLiteral("DataIni")), Qt::ISODate);
    periodo.dateTo = QDate::fromString(texto(valores, QStringLiteral("DataFim")), Qt::ISODate);
    if (std::optional<Refusal> r = EventLog::checkFilter(periodo))
        return r;
    // Blank codes are skipped; each filled code must name an existing row of its table.
    for (const CodigoMensagem &c : kCodigos) {
        const QString coluna = QLatin1String(c.coluna);
        const QString codigo = texto(valores, coluna);
        if (codigo.isEmpty())
            continue;
        const Tables::LookupDef *def = Tables::lookupDef(QLatin1String(c.tabela));
        const std::optional<QVariantMap> linha = Tables::lookup(db, *def, codigo);
        if (!linha)
            return Refusal{kAtencao, QString::fromUtf8(c.nome) + QStringLiteral(" Inexistente: ") + codigo};
        // valores is taken by reference so the code comes back from the lookup's code column, and
        // that form is what gets stored.
        valores[coluna] = linha->value(def->codeColumn).toString();
    }
    return std::nullopt;
}

GravacaoMensagem gravaMensagem(const QSqlDatabase &db, Tables::Mode mode, qint64 numRegisto,
                               QVariantMap valores, const QString &ecra)
{
    // valores arrives by value, so the code rewriting by verificaMensagem stays inside this call.
    GravacaoMensagem r;
    if ((r.recusa = verificaMensagem(db, valores)))
        return r;
    QStringList colunas;
    QVariantList dados;
    // Texts left empty are stored as '', never NULL: an open end is an empty DataFim.
    for (const QString &c : kTextos) {
        colunas << c;
        dados << Tables::bindText(texto(valores, c));
    }
    // The message is kept as typed; only the codes, dates and times are trimmed.
    dados[kTextos.indexOf(QStringLiteral("Mensagem"))] =
        Tables::bindText(valores.value(QStringLiteral("Mensagem")).toString());
    // Null or empty values become 0; any other value goes through toInt, so "1" stores 1 and a
    // non-numeric text stores 0.
    for (const QString &c : kNumeros) {
        colunas << c;
        const QVariant v = valores.value(c);
        dados << (v.isNull() || v.toString().isEmpty() ? QVariant(0) : QVariant(v.toInt()));
    }
    colunas << QStringLiteral("DataSys") << QStringLiteral("Utilizador") << QStringLiteral("GUID");
    // Each save gets a fresh GUID, the database's current time and the acting login.
    dados << Tables::stampNow(db) << identity().actingLogin() << EDiv::GetGUID();

    TransactionGuard transaction(db);
    if (mode == Tables::Mode::New) {
        Sql::Statement insert = Sql::insertSql(QStringLiteral("Mensagens"), colunas, dados);
        // RETURNING hands back the new row number; if no row comes back, the number stays 0.
        insert.sql += QStringLiteral(" RETURNING NumRegisto");
        QSqlQuery query = Sql::exec(db, insert);
        r.numRegisto = query.next() ? query.value(0).toLongLong() : 0;
        // The message number is the row's own number, set before anyone can see the row.
        r.numeroMov = r.numRegisto;
        Sql::exec(db, QStringLiteral("UPDATE Mensagens SET NumeroMov = ? WHERE NumRegisto = ?"),
                  {r.numeroMov, r.numRegisto});
    } else {
        // The row is read again inside the transaction to get its NumeroMov, which the update
        // leaves unchanged because it is not among the columns. A row deleted since it was opened
        // refuses with kDeletedOnSave.
        const std::optional<QVariantMap> antes = leMensagem(db, numRegisto);
        if (!antes) {
            r.recusa = Tables::kDeletedOnSave;
            return r;
        }
        r.numRegisto = numRegisto;
        r.numeroMov = numeroMovDe(*antes);
        Sql::exec(db, Sql::updateSql(QStringLiteral("Mensagens"), colunas, dados,
                                     QStringLiteral("NumRegisto = ?"), {numRegisto}));
    }
    // A new or changed message starts with no counters, so it is shown afresh.
    apagaContadores(db, r.numeroMov);
    transaction.commit();
    // The log is written only after the commit, so a failed save leaves no log line.
    regista(mode == Tables::Mode::New ? EventLog::AccNovo : EventLog::AccAlterar,
            QStringLiteral("Mensagem - ") + QString::number(r.numeroMov), ecra);
    return r;
}

std::optional<Refusal> reiniciaMensagem(const QSqlDatabase &db, qint64 numRegisto,
                                        const QString &ecra)
{
    // No transaction is needed, since only the single counter deletion is written.
    const std::optional<QVariantMap> mensagem = leMensagem(db, numRegisto);
    if (!mensagem)
        return mensagemInexistente();
    apagaContadores(db, numeroMovDe(*mensagem));
    regista(EventLog::AccAlterar,
            QStringLiteral("Reiniciar Mensagem - ") + QString::number(numeroMovDe(*mensagem)), ecra);
    return std::nullopt;
}

std::optional<Refusal> recusaEmpresaBloqueada(CSql &sql, const QString &database)
{
    // Any database that is not read-only passes.
    if (!sql.isReadOnly(database))
        return std::nullopt;
    return Refusal{QStringLiteral("Não é Possível Continuar:"),
                   QStringLiteral("Não Pode Efectuar Mudanças à Empresa Devido ao Facto de a Mesma "
                                  "se Encontrar Bloqueada!")};
}

EliminacaoMensagens eliminaMensagens(CSql &sql, const QString &database,
                                     const QVector<qint64> &numRegistos, const QString &ecra)
{
    EliminacaoMensagens r;
    if ((r.recusa = recusaEmpresaBloqueada(sql, database)))
        return r;
    // The connection is picked by database name, after the read-only check.
    const QSqlDatabase db = sql.database(database);
    QVector<qint64> numeros;
    {
        TransactionGuard transaction(db);
        // Rows already gone are skipped without a refusal, so the rest are still deleted.
        for (qint64 numRegisto : numRegistos) {
            const std::optional<QVariantMap> mensagem = leMensagem(db, numRegisto);
            if (!mensagem)
                continue;
            Sql::exec(db, QStringLiteral("DELETE FROM Mensagens WHERE NumRegisto = ?"), {numRegisto});
            apagaContadores(db, numeroMovDe(*mensagem));
            numeros << numeroMovDe(*mensagem);
        }
        transaction.commit();
    }
    // The refusal is given only when rows were asked for and none of them existed. An empty list
    // returns no refusal and zero deletions.
    if (numeros.isEmpty() && !numRegistos.isEmpty()) {
        r.recusa = mensagemInexistente();
        return r;
    }
    // Each deletion is logged after the commit, one line per message number.
    for (qint64 numero : numeros)
        regista(EventLog::AccEliminar, QStringLiteral("Eliminação da Mensagem - ") + QString::number(numero),
                ecra);
    r.eliminadas = int(numeros.size());
    return r;
}

} // namespace Zv::Processing
