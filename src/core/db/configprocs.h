#pragma once

#include <QString>

namespace Zv {

class CSql;

// The procedures of the configuration database, run on the calling thread's connection to
// ZelvorantaConfig. Database failures throw DbError.
namespace ConfigProcs {

// The value of @DataMov and @Hora when the caller leaves them out: today's date and the current
// time are stored then. An empty text is stored as it is.
inline const QString kNotGiven = QStringLiteral("'");

// Writes one event-log row in LogGeral; DescEmpresa is the company's name at the time (null when
// the company is unknown), Data today's server date. Returns 0.
int InsertLog(CSql &sql, const QString &codEmpresa, const QString &modulo, const QString &accao,
              const QString &registo, const QString &formCaption, const QString &uid,
              const QString &dataMov = kNotGiven, const QString &hora = kNotGiven);

// Code of the principal company (empty when its code is null); `empresa` when no company is
// principal.
QString GetAcessoPrincipal(CSql &sql, const QString &empresa = {});

// AcessoIndependente of the company; 0 when it is missing or null.
int GetAcessoIndependente(CSql &sql, const QString &empresa);

// Looks up the Acessos row of (chave, utilizador, empresa); when found, chave and form take its
// values and true is returned; otherwise both keep the values passed in.
bool VerSeExisteCopiaAcessosBase(CSql &sql, QString &chave, const QString &utilizador,
                                 const QString &empresa, QString &form);

} // namespace ConfigProcs
} // namespace Zv
