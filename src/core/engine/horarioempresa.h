#pragma once

#include "engine/chorarioempregado.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace Zv {

class CSql;

// The company-wide load: one range for many employees, read with a few statements for
// everyone and computed on all cores. Each employee ends exactly as a LoadHorario of its own
// would leave it, and the same rows are written back.
struct HorarioEmpresaOpcoes
{
    QStringList empregados;   // empty: every employee with a schedule type
    bool carregaMapa = false;
    int opcoesMapa = OpcoesMapa::Normal;
    int threads = 0;          // computing threads; 0: one per core
    // Readers of the punches side by side, each scanning its slice of the rows. One pass is
    // the better choice unless cores are idle: a second scan competes with the computation.
    int leitores = 1;
    // False: a look at the days that leaves the month's rows (bonus, automatic absences) as
    // they are.
    bool actualizaRegistos = true;
    // A long load on a worker thread: progresso is called from the computing threads with the
    // employees computed so far and their total; once *cancelar turns true the load stops
    // before it writes anything and returns no employee.
    std::function<void(int feitos, int total)> progresso;
    const std::atomic<bool> *cancelar = nullptr;
};

// Loads the range for the company database `database` of the server object (each worker
// thread uses a connection of its own). Employees whose schedule type has no rows are left
// out. Throws DbError.
CHorarioEmpregadoCOL LoadHorarioEmpresa(CSql &sql, const QString &database, const QString &DataIni,
                                        const QString &DataFim,
                                        const HorarioEmpresaOpcoes &opcoes = {});

} // namespace Zv
