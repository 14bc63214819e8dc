#pragma once

#include "base/decimal4.h"
#include "base/periodomes.h"
#include "base/refusal.h"
#include "print/cprinter.h"
#include "reports/listinghelpers.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace Zv {
class CSql;
class CHorarioEmpregado;
} // namespace Zv

namespace Zv::Reports {

inline const QString kMapaTitulo = QStringLiteral("Mapa de Presenças");
inline const QString kMapaLegalTitulo =
    QStringLiteral("Mapa de Presenças (Artº. 162 do Código do Trabalho)");

// What the two map screens select and the options they print with.
struct MapaSelecao
{
    EmployeeFilter filtro; // the bond and the situation: compact map only
    int ano = 0, mes = 0;
    bool horasDecimais = true;    // decimal hours, else hours and minutes
    bool quebraEmpregado = false; // each employee on a new page (compact map)
    bool codigoExport = false;    // the employee shown by export code
    bool legal = false;           // the legal map, else the compact one
};

struct MapaEmpregado
{
    QString codigo, nome, codigoExport;
};

// The month of the map under the company's closing rule; the refusal when the company has no
// general configuration yet. Throws DbError.
std::optional<Refusal> periodoMapa(const QSqlDatabase &db, int ano, int mes, DateRange &periodo);

// The employees the selection prints, by code. The legal map takes only those with punches or
// movements in the period. Throws DbError.
std::vector<MapaEmpregado> empregadosMapa(const QSqlDatabase &db, const MapaSelecao &selecao,
                                          const DateRange &periodo);

// One employee's map, worked out from the month loaded with its map model.
struct MapaCelula
{
    QString entrada, saida; // the texts under "E:" and "S:"
    bool marca = false;     // entrada holds a marker ("Falta", "FE", "D.F.") for the whole cell
};
struct MapaLinha
{
    bool semana = false; // a "Totais / Semana" line, else a day
    QDate data;          // the day
    std::vector<MapaCelula> celulas; // one per column (days only)
    Decimal4 trabalhadas, extra;
};
struct MapaAusencia
{
    QString codigo, descricao;
    int quantidade = 0; // days of the month with an absence of the code
};
struct MapaFolha
{
    MapaEmpregado empregado;
    QStringList colunas; // titles of the map columns
    std::vector<MapaLinha> linhas;
    Decimal4 trabalhaveis, trabalhadas, extra;
    std::vector<MapaAusencia> ausencias; // legal map
};

// The texts of one employee's grid. Days after `hoje` are not marked as absent.
MapaFolha folhaMapa(const CHorarioEmpregado &horario, const MapaEmpregado &empregado, bool legal,
                    const QDate &hoje, const QHash<QString, QString> &descricoesFaltas = {});

// Everything a map prints: the selection, its month, the header's descriptions and the sheets.
struct MapaListagem
{
    MapaSelecao selecao;
    DateRange periodo;
    QString estabelecimento, departamento, seccao, empregado; // "code - description" or "Todos"
    std::vector<MapaFolha> folhas;
};

// The map's use case up to the layout: month, employees, one company-wide load with the map model
// (as LoadHorario loads it), the sheets. `progresso` and `cancelar` follow the load; a cancelled
// load gives no sheet and `cancelado`. A refusal ("Não Existem Registos a Imprimir!", the missing
// configuration) gives no sheet. Throws DbError.
struct MapaCarregado
{
    std::optional<Refusal> recusa;
    bool cancelado = false;
    MapaListagem listagem;
};
MapaCarregado carregaMapa(CSql &sql, const QString &database, const MapaSelecao &selecao,
                          const QDate &hoje,
                          const std::function<void(int feitos, int total)> &progresso = {},
                          const std::atomic<bool> *cancelar = nullptr);

inline const QString kSemRegistos = QStringLiteral("Não Existem Registos a Imprimir!");

// Lays the map out (Init to Show) and hands it to the output; what Show returns.
bool printMapa(cPrinter &printer, const MapaListagem &listagem, cPrinter::Output output);

} // namespace Zv::Reports
