/*
 * Fills the application state's fixed option lists. Each list is a string of "key:label;" entries
 * in display order. Only the years list depends on the argument; the others are constant text.
 */
#include "session/optionlists.h"

#include "base/optionlists.h"
#include "session/mainmod.h"

namespace Zv {

void initOptionLists(MainMod &state, int currentYear)
{
    // Keys are the month numbers 1 to 12, each followed by its Portuguese name.
    state.optMonths = QStringLiteral(
        "1:Janeiro;2:Fevereiro;3:Março;4:Abril;5:Maio;6:Junho;7:Julho;8:Agosto;9:Setembro;"
        "10:Outubro;11:Novembro;12:Dezembro;");
    // Built from currentYear by OptionLists::years, so the years offered follow the year the
    // caller passes.
    state.optYears = OptionLists::years(currentYear);
    // The keys are table names and the labels are what the user sees.
    state.optTables = QStringLiteral(
        "Calendario:Calendário;Concelhos:Concelhos;Configura:Configurações;"
        "ConfiguraTaloes:Configuração de Talões;Departamentos:Departamentos;Distritos:Distritos;"
        "Empregados:Empregados;Estabelecimentos:Estabelecimentos;Faltas:Faltas;"
        "Freguesias:Freguesias;Justifica:Justificações;Seccoes:Secções;"
        "TemplatesTurnos:Regras de Turnos;TiposHorarios:Tipos de Horarário;"
        "Excepcoes:Excepções ao Horário;");
    // The keys before each colon are what gets stored; the text after the colon is only the label.
    state.optLineTerminators =
        QStringLiteral("13:CR(Enter);10:LF(Quebra Linha);10+13:CR/LF;O:Outro;");
    state.optFieldSeparators = QStringLiteral("tab:TAB;O:Outro;");
    state.optExportTypes = QStringLiteral("T:Texto (.txt);E:Excel (.xls);");
    state.optPaperSizes = QStringLiteral("9:A4 210x297mm;40:Letter 8.5x12;1:Letter "
                                         "8.5x11;3:Tabloid 11x17;11:A5 148x210;256:Definido;");
}

} // namespace Zv
