#pragma once

#include "engine/chorariodata.h"
#include "engine/chorariomapa.h"
#include "engine/chorarioperiodos.h"
#include "engine/cmovsponto.h"
#include "base/decimal4.h"
#include "engine/horariofonte.h"
#include "base/keyedcollection.h"

#include <QSqlDatabase>
#include <QString>
#include <array>

namespace Zv {

// Options of the attendance map handed to the map builder.
namespace OpcoesMapa {
inline constexpr int Normal = 0;
inline constexpr int SemMarcacoesExtra = 1; // no columns for punches outside the periods
} // namespace OpcoesMapa

// One employee over one date range: schedule, punches, day results and the range's figures.
class CHorarioEmpregado
{
public:
    QString Empregado, Nome;
    QString TipoHorario, TipoHorarioDesc;
    QString DataIni, DataFim;
    QString DataAdmissao, DataDemissao;
    CHorarioDataCOL Horario;
    CHorarioPeriodosCOL PeriodosExistentes;
    CMovsPontoCOL MarcacoesExtra;
    CHorarioPerMapaCOL PeriodosMapa;
    bool CarregouHorario = false;
    qint16 ControladoPresencas = 0;
    qint16 PermiteHorasEx = 0, HorasExSubTraNoc = 0, PerMinHorasEx = 1;
    qint16 HorarioFlexivel = 0, CumpreHorasDia = 0, CumpreHorasSemana = 0, CumpreHorario = 0,
           CumpreHorasMes = 0, ToleranciaSaida = 0, JustificaAusenciasExtra = 0,
           DescontaIntervaloBalanco = 0, DescontaIntervaloEntrePeriodos = 0,
           BonusPrincipioMes = 0;
    qint16 Bonus = 0, BonusNaoPodeTerFaltas = 0, BonusAcumula = 0;
    int BonusNumHorasMes = 0;
    QString FaltaDia, FaltaPeriodo, FaltaAtraso, FaltaAusenciasExtra, FaltaDesgasteBonus;
    QString FaltaDiaDesc, FaltaPeriodoDesc, FaltaAtrasoDesc, FaltaAusenciasExtraDesc,
        FaltaDesgasteBonusDesc;
    qint16 ProcSubsRefDiasNaoUteis = 0;
    Decimal4 TotalHorasTrabalhaveis, TotalHorasTrabalhadas, TotalHorasTrabalhadasEx;
    Decimal4 BonusAcumulado, TotalBonus;

    double PercPontualidade() const { return m_percPontualidade; }

    // Loads the employee's range from the company database, computes it and refreshes the
    // rows the load keeps up to date (the month's Bonus rows, automatic absence records) unless
    // ActualizaRegistos is false (a look at a day that must not rewrite the month's rows).
    // False when the employee or the schedule type is missing. A failing statement throws
    // DbError; the object then holds what was built so far.
    bool LoadHorario(const QSqlDatabase &db, const QString &Empregado, const QString &DataIni,
                     const QString &DataFim, bool CarregaMapa = false, bool SoHorarioActual = false,
                     int OpcoesMapa = OpcoesMapa::Normal, bool ActualizaRegistos = true);
    // Computes one day (nothing when the date is not loaded); the running totals grow.
    void SetResultadosData(const QString &Data);
    Decimal4 HorasEsperadas(const QString &Data) const;
    // Worked minus due hours over the loaded days before Data (empty: every loaded day).
    Decimal4 CalculaBalancoAteData(const QString &Data = {}) const;

    // The load without the database: builds and computes the range from what was read, and
    // tells which rows are to be written. BonusAcumulado is left to acumulaBonus().
    HorarioEscrita carrega(const HorarioFonte &fonte, const QString &DataIni,
                           const QString &DataFim, bool CarregaMapa = false,
                           bool SoHorarioActual = false, int OpcoesMapa = OpcoesMapa::Normal);
    // BonusAcumulado from the bonus months up to the range's month, in date order.
    void acumulaBonus(const std::vector<HorarioFonte::BonusMes> &meses);
    // The Empregados/TiposHorarios settings of a source, as LoadHorario step 1 sets them.
    void aplicaEmpregado(const HorarioFonte &fonte);

    // The settings held without a property.
    Decimal4 numHorasDia() const { return m_numHorasDia; }
    qint16 intervaloMinPeriodos() const { return m_intervaloMinPeriodos; }

private:
    void criaDias(const HorarioFonte &fonte);
    void historicoHorario(const HorarioFonte &fonte,
                          const std::vector<const HorarioFonte::Marcacao *> &marcacoes);
    void ligaMarcacoes(const HorarioFonte &fonte,
                       const std::vector<const HorarioFonte::Marcacao *> &marcacoes);
    void marcaFeriados(const HorarioFonte &fonte);
    HorarioEscrita bonusDoMes();
    void verificaHorasFlexiveis();
    void calculaPontualidade();
    std::vector<HorarioEscrita::Ausencia> ausenciasEntreMarcacoes() const;
    void constroiMapa(int opcoes);

    void avaliaPeriodo(CHorarioPeriodos &periodo) const;
    ResultCode codigoFlexivel(qint64 minutos) const;

    Decimal4 m_numHorasDia, m_numHorasSemana;
    qint16 m_intervaloMinPeriodos = 0, m_usaHorasEsperadas = 0, m_horasExContaBalanco = 0;
    std::array<Decimal4, 7> m_horasEspera{}; // Monday … Sunday
    double m_percPontualidade = 0;
};

class CHorarioEmpregadoCOL : public KeyedCollection<CHorarioEmpregado>
{
public:
    CHorarioEmpregado &add(std::unique_ptr<CHorarioEmpregado> item, const QString &Key = {})
    {
        return append(std::move(item), Key);
    }
};

} // namespace Zv
