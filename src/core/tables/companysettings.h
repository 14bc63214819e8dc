#pragma once

#include "base/refusal.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The company's settings (its Configura row) and the workstations the clock runs on (RP_PCs),
// as the configuration screens edit them. Database failures throw DbError.
namespace Zv::CompanySettings {

inline const QString kTipoEncerramento = QStringLiteral("0:Mês Completo;1:Dia de Encerramento;");
inline const QString kTipoInput = QStringLiteral("0:Teclado;1:Teclado no Ecrã;");
inline constexpr int kImagemMaxima = 256 * 1024;
inline const QString kPasswordsDiferentes = QStringLiteral("As Passwords não condizem!");
inline const QString kDiaInvalido = QStringLiteral("O Dia de Encerramento tem que ser de 1 a 31!");
inline const QString kImagemGrande = QStringLiteral("A Imagem não pode ter mais de 256 KB!");
inline const QString kNaoImagem = QStringLiteral("O Ficheiro não é uma Imagem!");
inline const QString kTipoHorarioInexistente = QStringLiteral("Tipo de Horário Inexistente!");

// The panels' per-user settings kept in section "frmConfigura".
struct Paineis
{
    QString NACS, NACS1;
    int eintSecs = 3;
    bool MostraFoto = true;
};
Paineis paineis();
void gravaPaineis(const Paineis &p);

struct Configuracao
{
    int TipoEncerramentoMes = 0;
    int DiaEncerraMes = 0;
    QString TipoHorario;
    int TipoIntegracao = 0;
    int TipoInput = 0;
    int MostraNomeNac = 0;
    bool temPassEncerra = false;        // read: a closing password is stored
    std::array<QByteArray, 10> imagens; // ImgStyleSet1..10; empty: none (NULL)
};

// The Configura row (made when missing).
Configuracao le(const QSqlDatabase &db);

// A new closing password, typed twice; empty both times clears it. Not given: kept.
struct NovaPassword
{
    QString password, confirmacao;
};

// Checks and stores the settings in one transaction (the password enciphered) and logs it.
// Refused: the passwords differ, a closing day out of 1-31 with the day rule, an unknown schedule
// type, an image that is no image or is larger than 256 KB.
std::optional<Refusal> grava(const QSqlDatabase &db, const Configuracao &c,
                             const std::optional<NovaPassword> &password, const QString &ecra);

// Why these bytes cannot be an icon (empty when they can).
QString recusaImagem(const QByteArray &bytes);

// ---- Workstations ----

struct Posto
{
    qint64 NumRegisto = 0;
    QString MachineName;
    QDateTime LastLogin;
    int ActivaSensorAuto = 0;
    int IntervaloActiva = 0;
    QStringList ListaHorarios; // schedule types served
    int RegistoOffline = 1;
};
std::vector<Posto> postos(const QSqlDatabase &configDb);
// Adds a workstation by name (upper case); "Registo Já Existente!" when it is there.
std::optional<Refusal> adicionaPosto(const QSqlDatabase &configDb, const QString &nome);
// Stores a workstation's settings.
void gravaPosto(const QSqlDatabase &configDb, const Posto &p);
// Deletes a workstation unless an employee of one of the companies names it among the places he
// may punch: "<name> é Utilizado nos Empregados!". The workstations are the installation's, so
// every company's employees are looked at.
std::optional<Refusal> eliminaPosto(const QSqlDatabase &configDb, const QList<QSqlDatabase> &companyDbs,
                                    const QString &nome);

// ---- Who may punch at a workstation ----

struct EmpregadoPosto
{
    QString Codigo, Nome;
    bool pode = false;      // the workstation is in the employee's ListaPCs
    bool controla = false;  // ControlaPcs
};
// The employees of the filter (establishment, department, section; empty: all) for a workstation.
std::vector<EmpregadoPosto> empregadosPosto(const QSqlDatabase &db, const QString &posto,
                                            const QString &estab = {}, const QString &dep = {},
                                            const QString &seccao = {});
// Stores the ticks in one transaction: the workstation's name added to or removed from each
// list, the other names kept. Returns the employees changed.
int gravaEmpregadosPosto(const QSqlDatabase &db, const QString &posto,
                         const std::vector<EmpregadoPosto> &linhas, const QString &ecra);

} // namespace Zv::CompanySettings
