/*
 * Keeps per-login rights as Acessos rows in the configuration database: one row per key
 * (application name, form and control joined), login and company, where Value 0 denies. Checks
 * that read rights resolve the company through rightsCompany, so a company that is not independent
 * reads the principal company's rows; an unrestricted subject skips every query. Forms register
 * their controls through AccGetBotoes, which inserts new keys as allowed. AccCopiaAcessosBase
 * seeds a login from the base login's rows, and enterCompany combines that copy with the
 * application-level check. Writers of many rows run inside a TransactionGuard, so a batch commits
 * or is dropped as a whole.
 */
#include "users/accessrights.h"

#include "db/databasenames.h"
#include "users/identity.h"
#include "db/configprocs.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace Zv {

namespace {

// Every query in this file goes to the kConfigDatabase connection of the given CSql, not to a
// company database.
QSqlDatabase config(CSql &sql)
{
    return sql.database(kConfigDatabase);
}

// Logins are compared without case, as the server compares them.
const QString kLoginIs = QStringLiteral("lower(Utilizador) = lower(?)");

} // namespace

namespace Access {

// loginName is preferred when set, otherwise login is used; the sysAdmin flag becomes the
// subject's unrestricted flag.
Subject sessionSubject()
{
    const Identity &me = identity();
    return {me.loginName.isEmpty() ? me.login : me.loginName, me.sysAdmin};
}

// The login is matched case-insensitively against the server's login catalog. An unlisted login is
// restricted, and the name returned is the one passed in, not the catalog's spelling.
Subject subjectFor(CSql &sql, const QString &login)
{
    for (const ServerLogin &entry : sql.engine().loginCatalog(sql.credentials()))
        if (entry.name.compare(login, Qt::CaseInsensitive) == 0)
            return {login, entry.sysAdmin};
    return {login, false};
}

// Keys are plain concatenations with no separator, the same shape AccGetBotoes builds from
// formKeyText plus a control name.
QString formKey(const QString &form)
{
    return kAppName + form;
}

QString controlKey(const QString &form, const QString &control)
{
    return kAppName + form + control;
}

// When GetAcessoIndependente returns 0, the company shares the principal company's rights; an
// empty principal falls back to the company itself.
QString rightsCompany(CSql &sql, const QString &company)
{
    if (ConfigProcs::GetAcessoIndependente(sql, company) == 0) {
        const QString principal = ConfigProcs::GetAcessoPrincipal(sql, QString());
        if (!principal.isEmpty())
            return principal;
    }
    return company;
}

// Only rows with Value 0 are collected, so a key with no row counts as allowed, as in
// AccCheckAcesso.
QSet<QString> deniedKeys(CSql &sql, const Subject &subject, const QString &company)
{
    QSet<QString> keys;
    if (subject.unrestricted)
        return keys;
    QSqlQuery query = Sql::exec(config(sql),
                                QStringLiteral("SELECT Chave FROM Acessos WHERE %1 AND Empresa = ? AND Value = 0").arg(kLoginIs),
                                {subject.login, rightsCompany(sql, company)});
    while (query.next())
        keys.insert(query.value(0).toString());
    return keys;
}

// Ampersands are removed and the text is upper-cased before the prefixes are compared, so
// "&Fechar" becomes "FECHAR" and matches "FECHA".
bool isClosingCaption(const QString &caption)
{
    const QString text = stripAmpersands(caption).trimmed().toUpper();
    for (const char *prefix : {"FECHA", "CANCEL", "VOLTA", "SAI"})
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

QString stripAmpersands(const QString &caption)
{
    QString text = caption;
    return text.remove(QLatin1Char('&'));
}

// The rows of the given company are read directly, without rightsCompany. An item is allowed only
// when Value is exactly 1, so NULL or any other number reads as denied.
QList<Item> load(CSql &sql, const QString &login, const QString &company)
{
    QList<Item> items;
    QSqlQuery query = Sql::exec(config(sql),
                                QStringLiteral("SELECT Chave, Form, Ctrl, Caption, CtrlCap, Value FROM Acessos "
                                               "WHERE %1 AND Empresa = ? ORDER BY Form, Chave")
                                    .arg(kLoginIs),
                                {login, company});
    const Sql::Columns c(query);
    const int chave = c("Chave"), form = c("Form"), ctrl = c("Ctrl"), caption = c("Caption"),
              ctrlCap = c("CtrlCap"), value = c("Value");
    while (query.next()) {
        Item item{query.value(chave).toString(), query.value(form).toString(),
                  stripAmpersands(query.value(caption).toString()),
                  stripAmpersands(query.value(ctrlCap).toString()), query.value(value).toInt() == 1};
        // Rows with an empty Ctrl are form rows and are judged by the form caption; control rows
        // are judged by their own caption, and closing buttons are left out.
        const bool control = !query.value(ctrl).toString().isEmpty();
        if (isClosingCaption(control ? item.ctrlCaption : item.caption))
            continue;
        items << item;
    }
    return items;
}

// Only existing rows are updated, so an item whose key has no row changes nothing; all updates
// commit together.
void save(CSql &sql, const QString &login, const QString &company, const QList<Item> &items)
{
    const QSqlDatabase db = config(sql);
    TransactionGuard guard(db);
    for (const Item &item : items)
        Sql::exec(db, QStringLiteral("UPDATE Acessos SET Value = ? WHERE Chave = ? AND %1 AND Empresa = ?").arg(kLoginIs),
                  {item.allowed ? 1 : 0, item.key, login, company});
    guard.commit();
}

QStringList loginsWithRights(CSql &sql, const QString &company)
{
    QStringList logins;
    QSqlQuery query = Sql::exec(config(sql), QStringLiteral("SELECT DISTINCT Utilizador FROM Acessos "
                                                            "WHERE Empresa = ? AND Utilizador <> ? "
                                                            "ORDER BY Utilizador"),
                                {company, kBaseLogin});
    while (query.next())
        logins << query.value(0).toString();
    return logins;
}

int countRows(CSql &sql, const QString &login, const QString &company)
{
    return Sql::scalar(config(sql), QStringLiteral("SELECT count(*) FROM Acessos WHERE %1 AND Empresa = ?").arg(kLoginIs),
                       {login, company})
        .toInt();
}

// Rows are inserted in the source's NumRegisto order, so the target's rows keep the source's
// order.
void copyRights(CSql &sql, const QString &company, const QString &fromLogin, const QString &toLogin)
{
    const QSqlDatabase db = config(sql);
    TransactionGuard guard(db);
    // The target's own rows go first: the copy replaces them rather than doubling every key.
    Sql::exec(db, QStringLiteral("DELETE FROM Acessos WHERE %1 AND Empresa = ?").arg(kLoginIs), {toLogin, company});
    Sql::exec(db,
              QStringLiteral("INSERT INTO Acessos (Utilizador, Chave, Chave1, Form, Ctrl, CtrlCap, Value, Empresa, Caption) "
                             "SELECT ?, Chave, Chave1, Form, Ctrl, CtrlCap, Value, Empresa, Caption FROM Acessos "
                             "WHERE %1 AND Empresa = ? ORDER BY NumRegisto").arg(kLoginIs),
              {toLogin, fromLogin, company});
    guard.commit();
}

// An unrestricted subject gets the Entry as default-constructed, with no queries made.
Entry enterCompany(CSql &sql, const Subject &subject, const QString &company)
{
    Entry entry;
    if (subject.unrestricted)
        return entry;
    const QString rights = rightsCompany(sql, company);
    // The base set is copied only when rights come from another company; notices from the copy,
    // such as a missing base set, are returned to the caller.
    if (rights != company)
        entry.notices = EDiv::AccCopiaAcessosBase(sql, subject.login, rights);
    // AccCheckUtilizApp resolves the rights company again, so this tests the application key of
    // the company whose rights apply.
    if (!EDiv::AccCheckUtilizApp(sql, subject, company)) {
        entry.allowed = false;
        entry.notices << kMsgCompanyDenied;
    }
    return entry;
}

} // namespace Access

namespace EDiv {

using namespace Access;

// The key is part1+part2+part3. When several rows share the key, the first by NumRegisto decides;
// NULL or any nonzero Value allows.
bool AccCheckAcesso(CSql &sql, const Subject &subject, const QString &company, const QString &part1,
                    const QString &part2, const QString &part3)
{
    if (subject.unrestricted)
        return true;
    QSqlQuery query = Sql::exec(config(sql),
                                QStringLiteral("SELECT Value FROM Acessos WHERE %1 AND Chave = ? AND Empresa = ? "
                                               "ORDER BY NumRegisto").arg(kLoginIs),
                                {subject.login, part1 + part2 + part3, rightsCompany(sql, company)});
    if (!query.next())
        return true; // items added to the program later are usable until denied
    return query.value(0).isNull() || query.value(0).toInt() != 0;
}

// A missing row denies here, unlike AccCheckAcesso. AccCreateAPP inserts this row with Value 0, so
// a login stays denied until that value is changed.
bool AccCheckUtilizApp(CSql &sql, const Subject &subject, const QString &company)
{
    if (subject.unrestricted)
        return true;
    QSqlQuery query = Sql::exec(config(sql),
                                QStringLiteral("SELECT Chave, Value FROM Acessos WHERE Chave = ? AND %1 "
                                               "AND Empresa = ? ORDER BY NumRegisto").arg(kLoginIs),
                                {kAppName, subject.login, rightsCompany(sql, company)});
    if (!query.next())
        return false; // never given the base set for this company
    const QVariant value = query.value(Sql::Columns(query)("Value"));
    return value.isNull() || value.toInt() != 0;
}

// Names must start with "cmd" or "fra" in any case. For buttons, the part before ':' is compared,
// so "cmdSim:2" is excluded like "cmdSim", and closing buttons never get a key.
bool isProtectable(const AccControl &control)
{
    const QString lower = control.name.toLower();
    if (!lower.startsWith(QLatin1String("cmd")) && !lower.startsWith(QLatin1String("fra")))
        return false;
    if (control.button) {
        const QString base = lower.section(QLatin1Char(':'), 0, 0);
        if (base == QLatin1String("cmdsim") || base == QLatin1String("cmdnao") || isClosingCaption(control.caption))
            return false;
    }
    return true;
}

// The login's keys are loaded once and kept in `known`, which decides between update and insert.
// New rows start with Value 1, and existing Values are never changed here.
void AccGetBotoes(CSql &sql, const QString &login, const QString &company, const QString &form,
                  const QString &formKeyText, const QString &caption, const QList<AccControl> &controls)
{
    const QSqlDatabase db = config(sql);
    TransactionGuard guard(db);
    QSet<QString> known;
    {
        QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT Chave FROM Acessos WHERE %1 AND Empresa = ?").arg(kLoginIs),
                                    {login, company});
        while (query.next())
            known.insert(query.value(0).toString());
    }
    // Keys are cut to 100 characters and captions to 100 or 50, so two controls whose keys share
    // the first 100 characters map to the same row.
    const QString formCaption = caption.left(100);
    if (!formKeyText.isEmpty()) {
        if (known.contains(formKeyText))
            Sql::exec(db, QStringLiteral("UPDATE Acessos SET Caption = ? WHERE Chave = ? AND %1 AND Empresa = ?").arg(kLoginIs),
                      {formCaption, formKeyText, login, company});
        else
            Sql::exec(db, QStringLiteral("INSERT INTO Acessos (Utilizador, Chave, Value, Chave1, Form, Ctrl, Caption, "
                                         "CtrlCap, Empresa) VALUES (?, ?, 1, ?, ?, '', ?, '', ?)"),
                      {login, formKeyText, formKeyText, form.left(50), formCaption, company});
        known.insert(formKeyText);
    }
    for (const AccControl &control : controls) {
        if (!isProtectable(control))
            continue;
        const QString key = (formKeyText + control.name).left(100);
        const QString ctrlCaption = stripAmpersands(control.caption).left(50);
        if (known.contains(key)) {
            Sql::exec(db, QStringLiteral("UPDATE Acessos SET Caption = ?, CtrlCap = ? WHERE Chave = ? AND %1 "
                                         "AND Empresa = ?").arg(kLoginIs),
                      {formCaption, ctrlCaption, key, login, company});
        } else {
            Sql::exec(db, QStringLiteral("INSERT INTO Acessos (Utilizador, Chave, Value, Chave1, Form, Ctrl, Caption, "
                                         "CtrlCap, Empresa) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?)"),
                      {login, key, formKeyText, form.left(50), control.name.left(50), formCaption, ctrlCaption, company});
            // Marking the key as known stops a second insert when another control yields the same
            // truncated key.
            known.insert(key);
        }
    }
    guard.commit();
}

void AccCreateAPP(CSql &sql, const QString &login, const QString &company)
{
    const QSqlDatabase db = config(sql);
    // The application row is created only once; Sql::scalar gives an invalid value when no row
    // matches.
    if (Sql::scalar(db, QStringLiteral("SELECT 1 FROM Acessos WHERE Chave = ? AND %1 AND Empresa = ?").arg(kLoginIs),
                    {kAppName, login, company})
            .isValid())
        return;
    Sql::exec(db, QStringLiteral("INSERT INTO Acessos (Utilizador, Chave, Value, Chave1, Form, Ctrl, Caption, "
                                 "CtrlCap, Empresa) VALUES (?, ?, 0, ?, '', '', '', '', ?)"),
              {login, kAppName, kAppName, company});
}

QStringList AccCopiaAcessosBase(CSql &sql, const QString &login, const QString &company)
{
    const QSqlDatabase db = config(sql);
    struct Row
    {
        QString key, key1, form, ctrl, caption, ctrlCaption;
    };
    QList<Row> base;
    {
        // The base rows are matched with an exact Utilizador comparison, unlike the case-free
        // kLoginIs used for the target login.
        QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT Chave, Chave1, Form, Ctrl, Caption, CtrlCap FROM Acessos "
                                                       "WHERE Empresa = ? AND Utilizador = ? ORDER BY NumRegisto"),
                                    {kBaseCompany, kBaseLogin});
        const Sql::Columns c(query);
        const int chave = c("Chave"), chave1 = c("Chave1"), form = c("Form"), ctrl = c("Ctrl"),
                  caption = c("Caption"), ctrlCap = c("CtrlCap");
        while (query.next())
            base << Row{query.value(chave).toString(),   query.value(chave1).toString(),
                        query.value(form).toString(),    query.value(ctrl).toString(),
                        query.value(caption).toString(), query.value(ctrlCap).toString()};
    }
    // With no base rows, nothing is written and no transaction is opened; the two messages are
    // returned as notices.
    if (base.isEmpty())
        return {kMsgNoBase, kMsgNoBaseHint};
    TransactionGuard guard(db);
    // What the login has already: its Values stay, only captions follow the base set.
    QHash<QString, QPair<QString, QString>> existing;
    {
        QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT Chave, Caption, CtrlCap FROM Acessos WHERE %1 "
                                                       "AND Empresa = ?").arg(kLoginIs),
                                    {login, company});
        const Sql::Columns c(query);
        const int chave = c("Chave"), caption = c("Caption"), ctrlCap = c("CtrlCap");
        while (query.next())
            existing.insert(query.value(chave).toString(),
                            {query.value(caption).toString(), query.value(ctrlCap).toString()});
    }
    // Keys the login lacks are inserted as allowed, since the base's Value is not read. Keys it
    // has keep their Value, and only captions that differ are rewritten. Rows the base lacks are
    // kept.
    for (const Row &row : std::as_const(base)) {
        const auto it = existing.constFind(row.key);
        if (it == existing.constEnd()) {
            Sql::exec(db, QStringLiteral("INSERT INTO Acessos (Utilizador, Chave, Value, Chave1, Form, Ctrl, Caption, "
                                         "CtrlCap, Empresa) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?)"),
                      {login, row.key, row.key1, row.form, row.ctrl, row.caption, row.ctrlCaption, company});
            // Adding the new key stops a second insert when the base set lists the same key twice.
            existing.insert(row.key, {row.caption, row.ctrlCaption});
        } else if (it->first != row.caption || it->second != row.ctrlCaption) {
            Sql::exec(db, QStringLiteral("UPDATE Acessos SET Caption = ?, CtrlCap = ? WHERE Chave = ? AND %1 "
                                         "AND Empresa = ?").arg(kLoginIs),
                      {row.caption, row.ctrlCaption, row.key, login, company});
        }
    }
    guard.commit();
    return {};
}

void AccApagaTodososAcessos(CSql &sql, const QString &login, const QString &company)
{
    const QSqlDatabase db = config(sql);
    // kAll on either side widens the delete: a login with kAll companies clears that login
    // everywhere, kAll logins with one company clears that company, and kAll for both empties the
    // table.
    if (login != kAll && company == kAll)
        Sql::exec(db, QStringLiteral("DELETE FROM Acessos WHERE %1").arg(kLoginIs), {login});
    else if (login != kAll)
        Sql::exec(db, QStringLiteral("DELETE FROM Acessos WHERE %1 AND Empresa = ?").arg(kLoginIs), {login, company});
    else if (company != kAll)
        Sql::exec(db, QStringLiteral("DELETE FROM Acessos WHERE Empresa = ?"), {company});
    else
        Sql::exec(db, QStringLiteral("DELETE FROM Acessos"));
}

// Returns the Ctrl names of frame controls denied (Value 0) on the form whose Chave1 is
// formKeyText; an unrestricted subject gets none.
QStringList AccLoadFrameAcesso(CSql &sql, const Subject &subject, const QString &company, const QString &formKeyText)
{
    if (subject.unrestricted)
        return {};
    QStringList frames;
    QSqlQuery query = Sql::exec(config(sql),
                                QStringLiteral("SELECT Ctrl FROM Acessos WHERE %1 AND Empresa = ? AND Chave1 = ? "
                                               "AND lower(substr(Ctrl, 1, 3)) = 'fra' AND Value = 0 "
                                               "ORDER BY NumRegisto").arg(kLoginIs),
                                {subject.login, rightsCompany(sql, company), formKeyText});
    while (query.next())
        frames << query.value(0).toString();
    return frames;
}

} // namespace EDiv
} // namespace Zv
