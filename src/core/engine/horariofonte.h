#pragma once

#include "base/decimal4.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <array>
#include <vector>

namespace Zv {

// What a load reads from the company database for one employee and one range. The
// per-employee load fills it with its own statements, the company-wide load with a few
// statements for everyone; the computation only ever sees this.
struct HorarioFonte
{
    struct Empregado
    {
        QString Codigo, Nome, TipoHorario, TipoHorarioDesc, AdmiEmpresa, SaidaEmpresa;
        QString Distrito, Concelho; // of the employee's establishment
        qint16 ControladoPresencas = 0, PermiteHorasEx = 0, HorasExSubTraNoc = 0,
               PerMinHorasEx = 1;
        Decimal4 NumHorasDia, NumHorasSemana;
    };
    // The schedule type's settings (from its first row) and its rows.
    struct TipoHorario
    {
        QString Codigo, Descricao;
        qint16 HorarioFlexivel = 0, CumpreHorasDia = 0, CumpreHorasSemana = 0, CumpreHorario = 0,
               CumpreHorasMes = 0, ToleranciaSaida = 0, JustificaAusenciasExtra = 0,
               DescontaIntervaloBalanco = 0, DescontaIntervaloEntrePeriodos = 0,
               BonusPrincipioMes = 0, Bonus = 0, BonusNaoPodeTerFaltas = 0, BonusAcumula = 0,
               IntervaloMinPeriodos = 0, UsaHorasEsperadas = 0, HorasExContaBalanco = 0;
        int BonusNumHorasMes = 0;
        // Monday … Sunday.
        std::array<Decimal4, 7> HorasEspera{};
        QString FaltaDia, FaltaPeriodo, FaltaAtraso, FaltaAusenciasExtra, FaltaDesgasteBonus;
        QString FaltaDiaDesc, FaltaPeriodoDesc, FaltaAtrasoDesc, FaltaAusenciasExtraDesc,
            FaltaDesgasteBonusDesc;

        struct Periodo
        {
            qint16 Excepcao = 0, DiaSemana = 0;
            QString HoraIni, HoraFim, DataIni, DataFim, DescPeriodo;
            qint16 AtrasoPermitido = 0, IntervaloPermitido = 0;
        };
        std::vector<Periodo> Periodos; // in row order
    };
    // A live punch row (MovHorario).
    struct Marcacao
    {
        qint64 NumRegisto = 0;
        QString Data, Hora, EntraSai, DescManual, TipoHorario, TipoHorarioDesc;
        QString HoraIniPeriodo, HoraFimPeriodo, DescPeriodo;
        QDateTime DateRegisto, DateIniPeriodo, DateFimPeriodo;
        qint16 AtrasoPermitido = 0, IntervaloPermitido = 0, Proveniencia = 0;
        bool Forcado = false;
    };
    // An absence record (MovIntegra, TipoRegisto 1) with its absence type.
    struct Falta
    {
        qint64 NumRegisto = 0;
        QString DataIni, DataFim, HoraIni, HoraFim, Falta_Codigo, Descricao;
        qint16 RPServicoEfectivo = 0, FaltaDesgasteBonus = 0;
        qint16 RPFerias = 0; // the absence type counts as vacation
    };
    // A bonus month (Bonus, TipoRegisto 1) and whether it was settled (MovIntegra, TipoRegisto 4).
    struct BonusMes
    {
        QString Ano;
        int Mes = 0;
        Decimal4 NumHoras;
        bool Liquidado = false;
    };

    Empregado empregado;
    TipoHorario tipo;
    std::vector<Marcacao> marcacoes; // Data from the range's first day to the day after its last
    std::vector<Falta> faltas;
    QSet<QDate> feriados;
    std::vector<BonusMes> bonus; // months up to the range's month, before this load writes
};

// The rows a load writes back, worked out by the computation.
struct HorarioEscrita
{
    // The month's two Bonus rows (losses in type 0, the month's bonus hours in type 1).
    bool escreveBonus = false;
    QString bonusAno;
    int bonusMes = 0;
    Decimal4 bonusPerdas;
    Decimal4 bonusHorasMes;

    // Absence records for the time away between an exit and the next entry.
    bool controladoPresencas = false;
    QString faltaCodigo;
    struct Ausencia
    {
        QString Ano;
        int Mes = 0;
        QString DataIni, DataFim, HoraIni, HoraFim;
    };
    std::vector<Ausencia> ausencias;
};

} // namespace Zv
