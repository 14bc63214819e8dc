#pragma once

#include "base/attendancecodes.h"
#include "base/keyedcollection.h"

#include <QDateTime>
#include <QString>

namespace Zv {

// One punch, or one boundary of an absence interval that stands in for punches.
class CMovsPonto
{
public:
    QString Hora;      // "hh:mm"
    QString Tipo;      // "E", "S"; "FE"/"FS" start and end of an absence interval
    QString Descricao; // the punch's manual description; "Falta" for absence boundaries
    QString Data;      // "yyyy-mm-dd"
    qint64 NumRegisto = 0; // MovHorario row, or MovIntegra row for absence boundaries
    QDateTime DateRegisto;
    QDateTime DateSort;
    QString SortString;
    bool Forcado = false;
    qint16 Proveniencia = 0;
    bool Processado = false;
    bool Delete = false;
    QString Falta_Codigo;
    QString Falta_Descricao;
    QString Falta_ContaServicoEfectivo; // the absence type's RPServicoEfectivo, as text
    qint16 Falta_DesgasteBonus = 0;

    bool is(PunchKind kind) const { return Tipo == punchKindText(kind); }
    bool isPunch() const { return is(PunchKind::Entry) || is(PunchKind::Exit); }
    bool isAbsenceBoundary() const;
    bool contaServicoEfectivo() const { return Falta_ContaServicoEfectivo.trimmed().toInt() == 1; }
};

class CMovsPontoCOL : public KeyedCollection<CMovsPonto>
{
public:
    CMovsPonto &add(const QDateTime &DateRegisto, const QString &Hora, const QString &Tipo,
                    const QString &Descricao, qint64 NumRegisto, const QString &Data,
                    bool Forcado = false, qint16 Proveniencia = 0,
                    const QString &Falta_Codigo = {}, const QString &Falta_Descricao = {},
                    int Falta_ContaServicoEfectivo = 0, qint16 Falta_DesgasteBonus = 0,
                    const QString &Key = {});
    CMovsPonto &add(const CMovsPonto &punch, const QString &Key = {});

    // Punches whose Tipo is exactly "E" or "S" (absence boundaries are not counted).
    qint16 ContaEntradasSaidas() const;
    // Orders by date, time and row number; absence boundaries that share a minute with a punch
    // beside them go to its outside. HaForcados tells whether any boundary was present.
    void Sort(bool &HaForcados);
    void Sort()
    {
        bool haForcados = false;
        Sort(haForcados);
    }
};

} // namespace Zv
