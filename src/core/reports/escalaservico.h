#pragma once

#include "base/keyedcollection.h"
#include "print/cprinter.h"

#include <QDate>
#include <QString>

namespace Zv {
class CSql;
}

namespace Zv::Reports {

// The service roster sheet: per group (the chosen break) and per week, the employees' periods
// on each day. What has been printed is flagged on each period, so a week that does not fit on
// a page continues on the next one where it stopped.

struct CES_Periodo
{
    QString HoraIni, HoraFim, PeriodoDesc;
    bool Imprimiu = false;
};
class CES_PeriodoCOL : public KeyedCollection<CES_Periodo>
{
public:
    CES_Periodo &add(const QString &HoraIni, const QString &HoraFim, const QString &PeriodoDesc);
    CES_Periodo *FindPeriodo(const QString &HoraIni, const QString &HoraFim, const QString &PeriodoDesc) const;
    int ContaPeriodosNaoImpressos() const;
};

struct CES_Empregado
{
    QString Empregado, Nome;
    CES_PeriodoCOL Periodos;
};
class CES_EmpregadoCOL : public KeyedCollection<CES_Empregado>
{
public:
    CES_Empregado &add(const QString &Empregado, const QString &Nome);
    CES_Empregado *FindEmpregado(const QString &Empregado) const;
};

struct CES_Data
{
    QString Data;        // "yyyy-mm-dd"
    int DiaSemana = 0;   // 1 Sunday … 7 Saturday
    int NumeroSemana = 0; // ISO week
    QString KeySemana;   // "yyyy-ww" of the ISO week
    CES_EmpregadoCOL Empregados;
};
class CES_DataCOL : public KeyedCollection<CES_Data>
{
public:
    CES_Data &add(const QDate &date);
    CES_Data *FindData(const QString &Data) const;
    // Whether every period of the week's dates (every date with an empty key) has been printed.
    bool ImprimiuTudo(const QString &KeySemana = {}) const;
};

struct CES_Quebras
{
    QString KeyQuebra, DescQuebra;
    CES_DataCOL Datas;
};
class CES_QuebrasCOL : public KeyedCollection<CES_Quebras>
{
public:
    CES_Quebras &add(const QString &KeyQuebra, const QString &DescQuebra);
};

enum class QuebraEscala { Nenhuma, Estabelecimento, Departamento, Seccao };

struct EscalaPedido
{
    QString dataIni, dataFim; // "yyyy-mm-dd"
    QuebraEscala quebra = QuebraEscala::Nenhuma;
    // Filters; empty takes every one.
    QString estabelecimento, departamento, seccao;
    bool cabecalhoPaginasSeg = true; // chkImpCabPaginasSeg: the page header on following pages too
};

inline const QString kEscalaTitle = QStringLiteral("Escala de Serviço");

// The employees not ignored, within the filters and with a schedule type, grouped by the break;
// their periods per date come from the engine's company-wide load (nothing is written back).
// Every date of the range is in each group. Throws DbError.
CES_QuebrasCOL carregaEscala(CSql &sql, const QString &database, const EscalaPedido &pedido);

struct EscalaListing
{
    QString login;
    QString companyCode, companyName;
};

// Lays the sheet out (landscape A4): a block per week with the days "Segunda" … "Domingo" as
// columns and a row per employee that works that week; a block that reaches the bottom of a
// page goes on with its header repeated. Returns what Show returns.
bool printEscala(cPrinter &printer, const EscalaListing &listing, const EscalaPedido &pedido,
                 CES_QuebrasCOL &quebras, cPrinter::Output output);

} // namespace Zv::Reports
