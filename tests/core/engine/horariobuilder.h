#pragma once

#include "engine/chorarioempregado.h"
#include "base/enginetime.h"
#include "engine/horarioleitura.h"

#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ZvTest {

// Builds in-memory sources for the engine: a schedule type, punches, absence records, holidays.
class HorarioBuilder
{
public:
    HorarioBuilder()
    {
        f.empregado.Codigo = QStringLiteral("00001");
        f.empregado.Nome = QStringLiteral("Ana");
        f.empregado.TipoHorario = QStringLiteral("T1");
        f.empregado.NumHorasDia = Zv::Decimal4::fromInt(8);
        f.tipo.Codigo = QStringLiteral("T1");
        f.tipo.Descricao = QStringLiteral("Normal");
    }

    // A weekly period on a weekday (1 = Sunday … 7 = Saturday).
    HorarioBuilder &periodo(int diaSemana, const QString &ini, const QString &fim, int atraso = 0,
                            int intervalo = 0, const QString &desc = QStringLiteral("P"))
    {
        Zv::HorarioFonte::TipoHorario::Periodo p;
        p.DiaSemana = qint16(diaSemana);
        p.HoraIni = ini;
        p.HoraFim = fim;
        p.DescPeriodo = desc;
        p.AtrasoPermitido = qint16(atraso);
        p.IntervaloPermitido = qint16(intervalo);
        f.tipo.Periodos.push_back(p);
        return *this;
    }
    // The same period Monday to Friday.
    HorarioBuilder &uteis(const QString &ini, const QString &fim, int atraso = 0, int intervalo = 0,
                          const QString &desc = QStringLiteral("P"))
    {
        for (int d = 2; d <= 6; ++d)
            periodo(d, ini, fim, atraso, intervalo, desc);
        return *this;
    }
    HorarioBuilder &excepcao(const QString &de, const QString &ate, int diaSemana,
                             const QString &ini, const QString &fim,
                             const QString &desc = QStringLiteral("X"))
    {
        Zv::HorarioFonte::TipoHorario::Periodo p;
        p.Excepcao = 1;
        p.DataIni = de;
        p.DataFim = ate;
        p.DiaSemana = qint16(diaSemana);
        p.HoraIni = ini;
        p.HoraFim = fim;
        p.DescPeriodo = desc;
        f.tipo.Periodos.push_back(p);
        return *this;
    }
    // A punch; with a period it records the period's window the way registration does
    // (periodDay: the date the period begins, default the punch's date).
    HorarioBuilder &marca(const QString &data, const QString &hora, const QString &es,
                          const QString &perIni = {}, const QString &perFim = {},
                          const QString &periodDay = {}, const QString &tipo = {})
    {
        Zv::HorarioFonte::Marcacao m;
        m.NumRegisto = ++numero;
        m.Data = data;
        m.Hora = hora;
        m.EntraSai = es;
        m.DateRegisto = Zv::EngineTime::at(data, hora);
        m.TipoHorario = tipo;
        if (!perIni.isEmpty()) {
            const QString day = periodDay.isEmpty() ? data : periodDay;
            m.HoraIniPeriodo = perIni;
            m.HoraFimPeriodo = perFim;
            m.DateIniPeriodo = Zv::EngineTime::at(day, perIni);
            m.DateFimPeriodo = Zv::EngineTime::at(day, perFim);
            if (perFim < perIni)
                m.DateFimPeriodo = m.DateFimPeriodo.addDays(1);
            for (const auto &p : f.tipo.Periodos)
                if (p.HoraIni == perIni && p.HoraFim == perFim) {
                    m.DescPeriodo = p.DescPeriodo;
                    m.AtrasoPermitido = p.AtrasoPermitido;
                    m.IntervaloPermitido = p.IntervaloPermitido;
                }
        } else {
            m.DateIniPeriodo = Zv::EngineTime::at(data, QStringLiteral("00:00"));
            m.DateFimPeriodo = Zv::EngineTime::at(data, QStringLiteral("23:59"));
        }
        f.marcacoes.push_back(m);
        return *this;
    }
    // Entry and exit on one day.
    HorarioBuilder &par(const QString &data, const QString &entrada, const QString &saida)
    {
        return marca(data, entrada, QStringLiteral("E")).marca(data, saida, QStringLiteral("S"));
    }
    // Entry and exit registered for a period (as the clock does for punches near it).
    HorarioBuilder &parNo(const QString &data, const QString &entrada, const QString &saida,
                          const QString &perIni, const QString &perFim)
    {
        return marca(data, entrada, QStringLiteral("E"), perIni, perFim)
            .marca(data, saida, QStringLiteral("S"), perIni, perFim);
    }
    HorarioBuilder &falta(const QString &de, const QString &ate, const QString &horaIni = {},
                          const QString &horaFim = {}, int servicoEfectivo = 0,
                          const QString &codigo = QStringLiteral("F1"), int desgaste = 0)
    {
        Zv::HorarioFonte::Falta a;
        a.NumRegisto = ++numero;
        a.DataIni = de;
        a.DataFim = ate;
        a.HoraIni = horaIni;
        a.HoraFim = horaFim;
        a.Falta_Codigo = codigo;
        a.Descricao = QStringLiteral("Falta ") + codigo;
        a.RPServicoEfectivo = qint16(servicoEfectivo);
        a.FaltaDesgasteBonus = qint16(desgaste);
        f.faltas.push_back(a);
        return *this;
    }
    HorarioBuilder &feriado(const QString &data)
    {
        f.feriados.insert(Zv::EngineTime::parseDate(data));
        return *this;
    }

    // Loads the range into a fresh object.
    std::unique_ptr<Zv::CHorarioEmpregado> carrega(const QString &de, const QString &ate,
                                                   Zv::HorarioEscrita *escrita = nullptr,
                                                   bool mapa = false, bool soHorarioActual = false)
    {
        auto e = std::make_unique<Zv::CHorarioEmpregado>();
        Zv::HorarioLeitura::ordenaMarcacoes(f.marcacoes);
        const Zv::HorarioEscrita w = e->carrega(f, de, ate, mapa, soHorarioActual);
        if (escrita)
            *escrita = w;
        return e;
    }

    Zv::HorarioFonte f;
    qint64 numero = 0;
};

inline double horas(Zv::Decimal4 value)
{
    return value.toDouble();
}

} // namespace ZvTest
