/*
 * Reads and stores four things: the company's Configura row, the panel options kept in application
 * settings, the workstations in RP_PCs of the configuration database, and each employee's
 * ListaPCs, a ";"-separated list of workstation names. The validating writers return a Refusal
 * with a message and write nothing when they refuse. The Configura write and the employee writes
 * each run in one transaction and are logged to EventLog after commit. garanteLinha runs before
 * Configura is read or updated so that a row exists, and nomes parses the ";" lists wherever they
 * are read, checked or rewritten.
 */
#include "tables/companysettings.h"

#include "db/settings.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"
#include "tables/tablestore.h"
#include "users/eventlog.h"
#include "users/passwordcipher.h"

#include <QBuffer>
#include <QImageReader>
#include <QSqlQuery>

namespace Zv::CompanySettings {

namespace {

const QString kSeccao = QStringLiteral("frmConfigura");

// i counts from 0, so 0 gives ImgStyleSet1 and 9 gives ImgStyleSet10.
QString imagemColuna(int i)
{
    return QStringLiteral("ImgStyleSet%1").arg(i + 1);
}

// Without a row, the UPDATE in grava would change nothing. The new row starts with closing type 0,
// day 0 and LoginCount 0.
void garanteLinha(const QSqlDatabase &db)
{
    if (Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Configura")).toInt() == 0)
        Sql::exec(db, QStringLiteral("INSERT INTO Configura (TipoEncerramentoMes, DiaEncerraMes, "
                                     "LoginCount) VALUES (0, 0, 0)"));
}

// Splits on ";", trims each name and drops empty entries, so "A; ;B;" gives A and B.
QStringList nomes(const QString &lista)
{
    QStringList r;
    for (const QString &n : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            r << n.trimmed();
    return r;
}

} // namespace

Paineis paineis()
{
    Paineis p;
    p.NACS = AppSettings::value(kSeccao, QStringLiteral("NACS"));
    p.NACS1 = AppSettings::value(kSeccao, QStringLiteral("NACS1"));
    // A stored value that is not a number reads as 0 through toInt.
    p.eintSecs = AppSettings::value(kSeccao, QStringLiteral("eintSecs"), QStringLiteral("3")).toInt();
    // Shown unless the stored text is exactly "0", so a missing key means shown.
    p.MostraFoto = AppSettings::value(kSeccao, QStringLiteral("MostraFoto"), QStringLiteral("1")) != QLatin1String("0");
    return p;
}

void gravaPaineis(const Paineis &p)
{
    AppSettings::setValue(kSeccao, QStringLiteral("NACS"), p.NACS);
    AppSettings::setValue(kSeccao, QStringLiteral("NACS1"), p.NACS1);
    AppSettings::setValue(kSeccao, QStringLiteral("eintSecs"), QString::number(p.eintSecs));
    AppSettings::setValue(kSeccao, QStringLiteral("MostraFoto"), p.MostraFoto ? QStringLiteral("1") : QStringLiteral("0"));
}

Configuracao le(const QSqlDatabase &db)
{
    garanteLinha(db);
    QStringList colunas{"TipoEncerramentoMes", "DiaEncerraMes", "TipoHorario", "TipoIntegracao",
                        "TipoInput", "MostraNomeNac", "PassEncerra"};
    for (int i = 0; i < 10; ++i)
        colunas << imagemColuna(i);
    // Only the first row by NumRegisto is read. Column positions come from Sql::Columns by name,
    // not from the order of the list.
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT %1 FROM Configura ORDER BY NumRegisto LIMIT 1")
                                    .arg(colunas.join(QStringLiteral(", "))));
    Configuracao c;
    if (!q.next())
        return c;
    const Sql::Columns col(q);
    c.TipoEncerramentoMes = q.value(col("TipoEncerramentoMes")).toInt();
    c.DiaEncerraMes = q.value(col("DiaEncerraMes")).toInt();
    c.TipoHorario = q.value(col("TipoHorario")).toString().trimmed();
    c.TipoIntegracao = q.value(col("TipoIntegracao")).toInt();
    c.TipoInput = q.value(col("TipoInput")).toInt();
    c.MostraNomeNac = q.value(col("MostraNomeNac")).toInt();
    // Only whether a closing password is stored is read; its text is not returned.
    c.temPassEncerra = !q.value(col("PassEncerra")).toString().trimmed().isEmpty();
    for (int i = 0; i < 10; ++i)
        c.imagens[std::size_t(i)] = q.value(col(imagemColuna(i).toLatin1().constData())).toByteArray();
    return c;
}

QString recusaImagem(const QByteArray &bytes)
{
    // An empty image is accepted: it means none, and grava stores it as NULL.
    if (bytes.isEmpty())
        return {};
    // The size limit is checked before decoding, so an oversized file is refused without being
    // read. read() decodes the whole image, so broken data behind a valid-looking header is
    // refused as well.
    if (bytes.size() > kImagemMaxima)
        return kImagemGrande;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (!reader.canRead() || reader.read().isNull())
        return kNaoImagem;
    return {};
}

std::optional<Refusal> grava(const QSqlDatabase &db, const Configuracao &c,
                             const std::optional<NovaPassword> &password, const QString &ecra)
{
    const auto recusa = [](const QString &t) { return Refusal{QString(), t}; };
    // The checks run before the transaction, in this order, and only the first failure is
    // reported: passwords, closing day, each image in turn, then whether the schedule type exists
    // in TiposHorarios.
    if (password && password->password != password->confirmacao)
        return recusa(kPasswordsDiferentes);
    // The day is checked only when a closing-day rule is chosen. With type 0, the day is stored as
    // 0 whatever was given.
    if (c.TipoEncerramentoMes != 0 && (c.DiaEncerraMes < 1 || c.DiaEncerraMes > 31))
        return recusa(kDiaInvalido);
    for (const QByteArray &imagem : c.imagens)
        if (const QString r = recusaImagem(imagem); !r.isEmpty())
            return recusa(r);
    // An empty schedule type skips the lookup and is stored empty.
    if (!c.TipoHorario.isEmpty()
        && Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM TiposHorarios WHERE Codigo = ?"),
                       {c.TipoHorario})
                   .toInt()
               == 0)
        return recusa(kTipoHorarioInexistente);

    TransactionGuard tx(db);
    garanteLinha(db);
    QStringList colunas{"TipoEncerramentoMes", "DiaEncerraMes", "TipoHorario", "TipoIntegracao",
                        "TipoInput", "MostraNomeNac"};
    QVariantList valores{c.TipoEncerramentoMes, c.TipoEncerramentoMes != 0 ? c.DiaEncerraMes : 0,
                         c.TipoHorario, c.TipoIntegracao, c.TipoInput, c.MostraNomeNac};
    for (int i = 0; i < 10; ++i) {
        colunas << imagemColuna(i);
        const QByteArray &imagem = c.imagens[std::size_t(i)];
        // An empty image is bound as a typed null, so the column becomes NULL rather than an empty
        // blob.
        valores << (imagem.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(imagem));
    }
    // Without a new password, PassEncerra is left out of the UPDATE, so the stored password is
    // kept.
    if (password) {
        colunas << QStringLiteral("PassEncerra");
        valores << encipher(password->password);
    }
    Sql::exec(db, Sql::updateSql(QStringLiteral("Configura"), colunas, valores));
    tx.commit();
    // The log entry is written only after commit, so a write that throws is not logged.
    EventLog::write(EventLog::ModTabelas, EventLog::AccAlterar,
                    QStringLiteral("Configurações da Empresa"), ecra);
    return std::nullopt;
}

std::vector<Posto> postos(const QSqlDatabase &configDb)
{
    QSqlQuery q = Sql::exec(configDb, QStringLiteral("SELECT * FROM RP_PCs ORDER BY MachineName"));
    const Sql::Columns col(q);
    std::vector<Posto> r;
    while (q.next()) {
        Posto p;
        p.NumRegisto = q.value(col("NumRegisto")).toLongLong();
        p.MachineName = q.value(col("MachineName")).toString();
        p.LastLogin = q.value(col("LastLogin")).toDateTime();
        p.ActivaSensorAuto = q.value(col("ActivaSensorAuto")).toInt();
        p.IntervaloActiva = q.value(col("IntervaloActiva")).toInt();
        p.ListaHorarios = nomes(q.value(col("ListaHorarios")).toString());
        const QVariant offline = q.value(col("RegistoOffline"));
        // A NULL RegistoOffline reads as 1, the same value adicionaPosto stores for a new
        // workstation.
        p.RegistoOffline = offline.isNull() ? 1 : offline.toInt();
        r.push_back(p);
    }
    return r;
}

std::optional<Refusal> adicionaPosto(const QSqlDatabase &configDb, const QString &nome)
{
    // Names are stored in upper case and the duplicate check uses the upper-cased name, so "pc1"
    // and "PC1" count as one workstation.
    const QString n = nome.trimmed().toUpper();
    if (n.isEmpty())
        return Refusal{QString(), QStringLiteral("Tem que Indicar o Nome do Posto!")};
    if (Sql::scalar(configDb, QStringLiteral("SELECT COUNT(*) FROM RP_PCs WHERE MachineName = ?"), {n}).toInt() > 0)
        return Tables::kDuplicate;
    Sql::exec(configDb, QStringLiteral("INSERT INTO RP_PCs (MachineName, ActivaSensorAuto, "
                                       "IntervaloActiva, ListaHorarios, RegistoOffline) "
                                       "VALUES (?, 0, 0, '', 1)"),
              {n});
    return std::nullopt;
}

void gravaPosto(const QSqlDatabase &configDb, const Posto &p)
{
    const QStringList colunas{"ActivaSensorAuto", "IntervaloActiva", "ListaHorarios", "RegistoOffline"};
    // An empty list is stored empty, not NULL.
    const QString horarios = p.ListaHorarios.isEmpty() ? QStringLiteral(" ").trimmed()
                                                       : p.ListaHorarios.join(QLatin1Char(';'));
    const QVariantList valores{p.ActivaSensorAuto, p.IntervaloActiva, horarios, p.RegistoOffline};
    // The row is found by MachineName, not by NumRegisto.
    Sql::exec(configDb, Sql::updateSql(QStringLiteral("RP_PCs"), colunas, valores,
                                       QStringLiteral("MachineName = ?"), {p.MachineName}));
}

std::optional<Refusal> eliminaPosto(const QSqlDatabase &configDb, const QList<QSqlDatabase> &companyDbs,
                                    const QString &nome)
{
    // ListaPCs is a ";" list: the name is looked for among its entries.
    for (const QSqlDatabase &companyDb : companyDbs) {
        // LIKE only narrows the rows: "PC1" also matches "PC10", so whole entries from nomes,
        // compared ignoring case, decide. Every company is checked before anything is deleted.
        QSqlQuery q = Sql::exec(companyDb, QStringLiteral("SELECT ListaPCs FROM Empregados WHERE ListaPCs LIKE ?"),
                                {QStringLiteral("%") + nome + QStringLiteral("%")});
        while (q.next())
            if (nomes(q.value(0).toString()).contains(nome, Qt::CaseInsensitive))
                return Refusal{QString(), nome + QStringLiteral(" é Utilizado nos Empregados!")};
    }
    // The delete uses the name as given, without upper-casing it.
    Sql::exec(configDb, QStringLiteral("DELETE FROM RP_PCs WHERE MachineName = ?"), {nome});
    return std::nullopt;
}

std::vector<EmpregadoPosto> empregadosPosto(const QSqlDatabase &db, const QString &posto,
                                            const QString &estab, const QString &dep,
                                            const QString &seccao)
{
    // "WHERE 1 = 1" lets each filter append " AND ..." with no special case for the first one.
    // Column names come only from the fixed array below, and the values are bound.
    QString sql = QStringLiteral("SELECT Codigo, Nome, ListaPCs, ControlaPcs FROM Empregados WHERE 1 = 1");
    QVariantList valores;
    const std::pair<const char *, QString> filtros[] = {
        {"Estabelecimento", estab}, {"Departamento", dep}, {"Seccao", seccao}};
    for (const auto &[coluna, valor] : filtros)
        if (!valor.isEmpty()) {
            sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(coluna));
            valores << valor;
        }
    QSqlQuery q = Sql::exec(db, sql + QStringLiteral(" ORDER BY Codigo"), valores);
    std::vector<EmpregadoPosto> r;
    while (q.next())
        r.push_back({q.value(0).toString(), q.value(1).toString(),
                     nomes(q.value(2).toString()).contains(posto, Qt::CaseInsensitive),
                     q.value(3).toInt() == 1});
    return r;
}

int gravaEmpregadosPosto(const QSqlDatabase &db, const QString &posto,
                         const std::vector<EmpregadoPosto> &linhas, const QString &ecra)
{
    int alterados = 0;
    TransactionGuard tx(db);
    for (const EmpregadoPosto &l : linhas) {
        // Each employee's list is read again inside the transaction instead of being taken from
        // the screen's rows. Only this workstation's entry changes, and the other names stay as
        // stored.
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT ListaPCs, ControlaPcs FROM Empregados WHERE Codigo = ?"),
                                {l.Codigo});
        // A code no longer in Empregados is skipped and not counted.
        if (!q.next())
            continue;
        QStringList lista = nomes(q.value(0).toString());
        const int controlaAntes = q.value(1).toInt();
        const bool estava = lista.contains(posto, Qt::CaseInsensitive);
        // Removal drops every entry equal to the name ignoring case, and adding appends the name
        // as given. For example, "A;B" with posto "b" unticked becomes "A".
        if (estava && !l.pode)
            lista.removeIf([&](const QString &n) { return n.compare(posto, Qt::CaseInsensitive) == 0; });
        else if (!estava && l.pode)
            lista << posto;
        // Unchanged employees are not written, so the returned count includes only those whose
        // list or ControlaPcs actually changed.
        if (estava == l.pode && controlaAntes == (l.controla ? 1 : 0))
            continue;
        Sql::exec(db, QStringLiteral("UPDATE Empregados SET ListaPCs = COALESCE(?, ''), ControlaPcs = ? "
                                     "WHERE Codigo = ?"),
                  {lista.join(QLatin1Char(';')), l.controla ? 1 : 0, l.Codigo});
        ++alterados;
    }
    tx.commit();
    EventLog::write(EventLog::ModTabelas, EventLog::AccAlterar,
                    QStringLiteral("Postos de Registo: %1 (%2 empregados)").arg(posto).arg(alterados),
                    ecra);
    return alterados;
}

} // namespace Zv::CompanySettings
