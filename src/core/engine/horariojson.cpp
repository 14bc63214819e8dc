/*
 * Builds by hand the one-line JSON object for an employee's computed schedule. A small Writer
 * appends tokens to a byte buffer and places the commas itself. toJson writes the employee's
 * totals, then each day, each day's periods and their punches; punches() writes both a period's
 * Marcacoes and a day's MarcacoesExtra. Writer keeps no stack, only whether the next token is
 * first in its container or follows a key. So every begin needs its matching end in order, and
 * inside an object every value must come right after its key().
 */
#include "engine/horariojson.h"

#include "engine/chorarioempregado.h"
#include "base/enginetime.h"

namespace Zv::HorarioJson {

namespace {

// Comma placement rests on two flags: m_first is set by begin so the container's first element
// gets no comma, and m_afterKey stops a comma between a key and its value.
class Writer
{
public:
    // The separator runs before the bracket so a nested container placed after a key or after a
    // sibling gets the right comma.
    void begin(char c)
    {
        separator();
        m_out += c;
        m_first = true;
    }
    // No separator before the closing bracket; clearing m_first makes the next sibling after this
    // container get its comma.
    void end(char c)
    {
        m_out += c;
        m_first = false;
    }
    void key(const char *name)
    {
        separator();
        m_out += '"';
        m_out += name;
        m_out += "\":";
        m_afterKey = true;
    }
    void string(const QString &value)
    {
        separator();
        m_out += '"';
        for (const QChar c : value) {
            const ushort u = c.unicode();
            if (u == '"' || u == '\\') {
                m_out += '\\';
                m_out += char(u);
            } else if (u < 0x20) {
                m_out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')).toLatin1();
            } else {
                m_out += QString(c).toUtf8();
            }
        }
        m_out += '"';
    }
    void raw(const QByteArray &value)
    {
        separator();
        m_out += value;
    }
    // Decimal4 values are written unquoted, as the text its toString gives.
    void number(Decimal4 value) { raw(value.toString().toLatin1()); }
    void number(qint64 value) { raw(QByteArray::number(value)); }
    void boolean(bool value) { raw(value ? "true" : "false"); }

    QByteArray result() const { return m_out; }

private:
    void separator()
    {
        // The value after a key takes no comma; the flag lasts for exactly one token.
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        // The empty-buffer check keeps the very first token of the output from getting a comma.
        if (!m_first && !m_out.isEmpty())
            m_out += ',';
        m_first = false;
    }

    QByteArray m_out;
    bool m_first = true;
    bool m_afterKey = false;
};

// An empty collection is written as "[]".
void punches(Writer &w, const CMovsPontoCOL &marcacoes)
{
    w.begin('[');
    for (const CMovsPonto &m : marcacoes) {
        w.begin('{');
        w.key("Tipo");
        w.string(m.Tipo);
        w.key("Data");
        w.string(m.Data);
        w.key("Hora");
        w.string(m.Hora);
        w.key("NumRegisto");
        w.number(m.NumRegisto);
        w.key("Forcado");
        w.boolean(m.Forcado);
        w.end('}');
    }
    w.end(']');
}

} // namespace

QByteArray toJson(const CHorarioEmpregado &e)
{
    Writer w;
    w.begin('{');
    w.key("Empregado");
    w.string(e.Empregado);
    w.key("TipoHorario");
    w.string(e.TipoHorario);
    w.key("TotalHorasTrabalhaveis");
    w.number(e.TotalHorasTrabalhaveis);
    w.key("TotalHorasTrabalhadas");
    w.number(e.TotalHorasTrabalhadas);
    w.key("TotalHorasTrabalhadasEx");
    w.number(e.TotalHorasTrabalhadasEx);
    w.key("PercPontualidade");
    // The punctuality percentage is a double, turned into Decimal4 so it prints in the same form
    // as the hour figures.
    w.number(Decimal4::fromDouble(e.PercPontualidade()));
    w.key("TotalBonus");
    w.number(e.TotalBonus);
    w.key("BonusAcumulado");
    w.number(e.BonusAcumulado);
    w.key("Horario");
    w.begin('[');
    for (const CHorarioData &d : e.Horario) {
        w.begin('{');
        w.key("Data");
        w.string(d.Data);
        w.key("ResultadoPeriodos");
        // The period result is cast to qint64 so it is written as a plain integer.
        w.number(qint64(d.ResultadoPeriodos));
        w.key("TotalHorasDia");
        w.number(d.TotalHorasDia);
        w.key("HorasTrabDia");
        w.number(d.HorasTrabDia);
        w.key("HorasExDia");
        w.number(d.HorasExDia);
        w.key("Feriado");
        w.boolean(d.Feriado);
        w.key("DiaDescanso");
        w.boolean(d.DiaDescanso);
        w.key("Excepcao");
        w.boolean(d.Excepcao);
        w.key("TipoHorario");
        w.string(d.TipoHorario);
        w.key("Falta_Codigo");
        w.string(d.Falta_Codigo);
        w.key("Periodos");
        w.begin('[');
        for (const CHorarioPeriodos &p : d.Periodos) {
            w.begin('{');
            w.key("HoraIni");
            w.string(p.HoraIni);
            w.key("HoraFim");
            w.string(p.HoraFim);
            w.key("DescPeriodo");
            w.string(p.DescPeriodo);
            w.key("DateIniPeriodo");
            // Period instants are written as minute text strings, not as numbers.
            w.string(EngineTime::minuteText(p.DateIniPeriodo));
            w.key("DateFimPeriodo");
            w.string(EngineTime::minuteText(p.DateFimPeriodo));
            w.key("AtrasoPermitido");
            w.number(p.AtrasoPermitido);
            w.key("IntervaloPermitido");
            w.number(p.IntervaloPermitido);
            w.key("Resultado");
            w.number(qint64(p.Resultado));
            w.key("TotalHorasPeriodo");
            w.number(p.TotalHorasPeriodo);
            w.key("HorasTrabPeriodo");
            w.number(p.HorasTrabPeriodo);
            w.key("Marcacoes");
            punches(w, p.Marcacoes);
            w.end('}');
        }
        w.end(']');
        w.key("MarcacoesExtra");
        punches(w, d.MarcacoesExtra);
        w.end('}');
    }
    w.end(']');
    w.end('}');
    return w.result();
}

} // namespace Zv::HorarioJson
