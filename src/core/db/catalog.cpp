/*
 * Declares the schema of the four kinds of database the program uses: company, configuration,
 * access manager and terminal server. Each schema is a list of Table values built from small
 * column helpers. tables() builds all four lists into function-local statics on its first call and
 * returns them by reference. Pointers handed out by table() and Table::column() therefore stay
 * valid for the rest of the run. The company list gets a final pass that adds a GUID column, and
 * an index led by GUID, to every table not named in kWithoutGuid. Every lookup by table or column
 * name ignores case.
 */
#include "db/catalog.h"

#include <algorithm>

namespace Zv::Catalog {

namespace {

// A variable-length text column of the given width. Most code and description columns below are
// built this way.
Column vc(const char *name, int length)
{
    return {QString::fromLatin1(name), ColType::Varchar, length};
}
// Every employee-code column is built here: width 5, with the flag after the length set. This
// gives Empregados.Codigo and every column that refers to it, such as MovHorario.Empregado or
// Mensagens.De, the same definition.
Column emp(const char *name)
{
    return {QString::fromLatin1(name), ColType::Varchar, 5, true};
}
// No length is given, so the Column's default applies. The same holds for in, num, money, dt, txt
// and img below.
Column si(const char *name)
{
    return {QString::fromLatin1(name), ColType::SmallInt};
}
// tinyint: stored as smallint on our engines; kept apart to read like the design.
Column ti(const char *name)
{
    return si(name);
}
Column in(const char *name)
{
    return {QString::fromLatin1(name), ColType::Int};
}
Column num(const char *name)
{
    return {QString::fromLatin1(name), ColType::Numeric};
}
// Hour amounts such as Empregados.NumHorasTrabDia and Bonus.NumHoras use this type, not numeric.
Column money(const char *name)
{
    return {QString::fromLatin1(name), ColType::Money};
}
Column dt(const char *name)
{
    return {QString::fromLatin1(name), ColType::DateTime};
}
Column txt(const char *name)
{
    return {QString::fromLatin1(name), ColType::Text};
}
Column img(const char *name)
{
    return {QString::fromLatin1(name), ColType::Image};
}

// DataSys and Utilizador: time and login of the last write.
QList<Column> stamp(int loginLength = 128)
{
    // The login width defaults to 128. Only Mensagens and LogsDiversos pass 256. Tables that skip
    // stamp() have neither column, unless they list one themselves.
    return {dt("DataSys"), vc("Utilizador", loginLength)};
}

// Indexes default to none. Both lists are moved into the Table that is returned.
Table make(const char *name, QList<Column> columns, QList<Index> indexes = {})
{
    return {QString::fromLatin1(name), std::move(columns), std::move(indexes)};
}

// Company tables without a GUID column: settings, markers and work tables that site
// synchronisation never exchanges.
const QStringList kWithoutGuid = {
    QStringLiteral("Actualiza"),         QStringLiteral("Configura"),
    QStringLiteral("ConfiguraExportTXT"), QStringLiteral("ConfiguraTaloes"),
    QStringLiteral("ConfSigrhara"),      QStringLiteral("TQ_ServerConfig"),
    QStringLiteral("TQ_ServerConfigTerm"), QStringLiteral("NitTipoTerm"),
    QStringLiteral("naclogtemp"),        QStringLiteral("Sincroniza"),
    QStringLiteral("TemplatesImportacao"), QStringLiteral("ConfigSync"),
    QStringLiteral("NbioInteropOp"),     QStringLiteral("NBioInteropCheckDevice"),
    QStringLiteral("NBioInteropEnroll"), QStringLiteral("NBioInteropMatch"),
    QStringLiteral("NBioInteropEndVerify"), QStringLiteral("NBioInteropErrors"),
};

// Builds the company tables in a fixed order. Within each table the columns keep the order listed,
// then come the stamp columns, then GUID when the final pass appends it.
QList<Table> companyTables()
{
    QList<Table> t;
    // Reference tables.
    t << make("Distritos", QList<Column>{vc("Codigo", 2), vc("CodigoExport", 30), vc("Descricao", 50)} + stamp());
    t << make("Concelhos", QList<Column>{vc("Distrito", 2), vc("Codigo", 2), vc("CodigoExport", 30),
                                         vc("Descricao", 50)} + stamp());
    t << make("Freguesias", QList<Column>{vc("Distrito", 2), vc("Concelho", 2), vc("Codigo", 2),
                                          vc("CodigoExport", 30), vc("Descricao", 50)} + stamp());
    // Its Distrito, Concelho and Freguesia columns have the same two-character width as the codes
    // of those reference tables.
    t << make("Estabelecimentos",
              QList<Column>{vc("Codigo", 4), vc("CodigoExport", 30), vc("Descricao", 70),
                            vc("Morada", 70), vc("Localidade", 70), vc("Distrito", 2),
                            vc("Concelho", 2), vc("Freguesia", 2), vc("Telefone", 30),
                            vc("Fax", 30), txt("Observacoes")} + stamp());
    t << make("Departamentos", QList<Column>{vc("Codigo", 2), vc("CodigoExport", 30),
                                             vc("Descricao", 50), txt("Observacoes")} + stamp());
    t << make("Seccoes", QList<Column>{vc("Codigo", 4), vc("CodigoExport", 30), vc("Descricao", 50),
                                       txt("Observacoes")} + stamp());
    // Absence codes are two characters. The same width appears wherever an absence is named:
    // TiposHorarios.FaltaAtraso, FaltaPeriodo and FaltaDia, Excepcoes.FaltaUsar and
    // MovIntegra.Falta_Codigo.
    t << make("Faltas", QList<Column>{vc("Codigo", 2), vc("CodigoExport", 30), vc("Descricao", 50),
                                      vc("Unidade", 1), vc("Pago", 1), vc("Justificada", 1),
                                      si("TipoDias"), ti("RPServicoEfectivo"), ti("RPDescontaBonus"),
                                      ti("RPIgnorada"), ti("RPFerias")} + stamp());
    t << make("Justifica", QList<Column>{vc("Codigo", 3), vc("CodigoExport", 30), vc("Descricao", 80),
                                         txt("Observacoes")} + stamp());
    // Dates here are three smallint parts, not the ten-character text dates most other tables use.
    // Distrito and Concelho hold the region codes.
    t << make("Calendario", QList<Column>{si("Ano"), si("Mes"), si("Dia"), vc("Descricao", 50),
                                          vc("Distrito", 2), vc("Concelho", 2)} + stamp());
    // Exceptions can be narrowed to an establishment, department, section or employee, each column
    // as wide as that table's code. Documento stores a file as an image column, and DocName holds
    // its name.
    t << make("Excepcoes",
              QList<Column>{vc("Data", 10), vc("DataFim", 10), vc("HoraIni", 5), vc("HoraFim", 5),
                            vc("Descricao", 50), vc("Estabelecimento", 4), vc("Departamento", 2),
                            vc("Seccao", 4), emp("Empregado"), vc("FaltaUsar", 2),
                            txt("Observacoes"), txt("Observacoes2"), img("Documento"),
                            vc("DocName", 128), vc("Quadro", 50)} + stamp());

    // Schedules.
    t << make("TiposHorarios",
              QList<Column>{vc("Codigo", 4), vc("Descricao", 50), si("Excepcao"), si("DiaSemana"),
                            si("Ordem"), vc("HoraIni", 5), vc("HoraFim", 5), vc("DataIni", 10),
                            vc("DataFim", 10), vc("DescPeriodo", 50), si("AtrasoPermitido"),
                            si("IntervaloPermitido"), vc("FaltaAtraso", 2), vc("FaltaPeriodo", 2),
                            vc("FaltaDia", 2), si("TempoMinMarca"), si("AccaoInvalido"), ti("Bonus"),
                            in("BonusNumHorasMes"), ti("BonusNaoPodeTerFaltas"), ti("BonusAcumula"),
                            ti("BonusPrincipioMes"), vc("FaltaDesgasteBonus", 2),
                            ti("JustificaAusenciasExtra"), vc("FaltaAusenciasExtra", 2),
                            si("HorarioFlexivel"), si("CumpreHorario"), si("CumpreHorasDia"),
                            si("CumpreHorasSemana"), si("CumpreHorasMes"), si("DefSemana"),
                            si("IntervaloMinPeriodos"), ti("ToleranciaSaida"),
                            ti("DescontaIntervaloBalanco"), ti("DescontaIntervaloEntrePeriodos"),
                            ti("InvalidaMarcacoesFerias"), si("HorasExContaBalanco"),
                            ti("UsaHorasEsperadas"), money("HorasEsperaSegunda"),
                            money("HorasEsperaTerca"), money("HorasEsperaQuarta"),
                            money("HorasEsperaQuinta"), money("HorasEsperaSexta"),
                            money("HorasEsperaSabado"), money("HorasEsperaDomingo"), ti("X10"),
                            vc("X10_Home", 1), ti("X10_Device"), si("X10_Time")} + stamp(),
              {{QStringLiteral("IX_TiposHorarios_Codigo"), {QStringLiteral("Codigo")}}});
    // Codigo has the four-character width of TiposHorarios.Codigo. One smallint per weekday,
    // Monday to Sunday, sits beside the counts of working and rest days.
    t << make("TemplatesTurnos",
              QList<Column>{vc("Codigo", 4), vc("Descricao", 50), txt("ListaPeriodos"),
                            si("TipoDefinicao"), si("TrabSegunda"), si("TrabTerca"),
                            si("TrabQuarta"), si("TrabQuinta"), si("TrabSexta"), si("TrabSabado"),
                            si("TrabDomingo"), si("DiasTrabalho"), si("DiasDescanso")} + stamp());

    // Employees.
    t << make("Empregados",
              QList<Column>{
                  emp("Codigo"), vc("CodigoExport", 30), vc("Nome", 70), vc("DataNasce", 10),
                  vc("Sexo", 1), vc("NumBi", 10), vc("EmissaoBi", 10), vc("ValidadeBi", 10),
                  vc("ArquivoBi", 50), vc("Morada", 70), vc("Localidade", 70), vc("CodPostal", 50),
                  vc("Telefone", 20), vc("Telemovel", 20), vc("Email", 61), vc("Naturalidade", 50),
                  vc("Estabelecimento", 4), vc("Departamento", 2), vc("Seccao", 4), vc("NIF", 9),
                  vc("Categoria", 50), vc("Vinculo", 10), vc("SituaEmpresa", 10),
                  money("NumDiasTrabMes"), money("NumHorasTrabSemana"),
                  money("NumHorasTrabDia"), vc("AdmiEmpresa", 10), vc("SaidaEmpresa", 10),
                  txt("Observacoes"), vc("TipoHorario", 4), si("PermiteHorasEx"),
                  si("PerMinHorasEx"), si("HorasExSubTraNoc"), si("ControladoPresencas"),
                  si("Ignorado"), si("Bloqueado"), si("Automatico"), si("PodeForcar"),
                  ti("PodeAlterarEntraSai"), si("PedePin"), vc("Pin", 256), si("PodeAlterarPin"),
                  si("PedeBio"), si("FPObrig"), txt("Impressao1"), img("byteImpressao1"),
                  si("Impressao1TemplateCount"), si("RecebeMensagens"), si("NaoSaiPainel"),
                  ti("MostraTotaisHoras"), ti("MostraFoto"), ti("PodePedirRecibo"),
                  ti("PodeVerRelatorio"), ti("ControlaPcs"), txt("ListaPCs"), img("Foto"),
                  vc("NacTipoAut", 5), vc("NacRF1", 5), vc("NacRF2", 50), in("NacPrevilege"),
                  si("UsaFotoNac5000"), vc("ActiveRFID", 10), vc("MifareRFID", 10),
                  in("TQ_Codigo"), vc("TQ_UserID", 40), si("TQ_ModoAut"), vc("TQ_FIDModoAuth", 10),
                  in("TQ_SyrisSecsSend"), si("TQ_SyrisSoBotao"), si("TQ_SyrisTempoMinMarca"),
                  in("TQ_SyrisRSIMin"), in("TQ_SyrisLQIMin")} + stamp(),
              {{QStringLiteral("IX_Empregados_Codigo"), {QStringLiteral("Codigo")}}});
    // No stamp columns. The index runs employee, year, month in that order, so a search on the
    // employee alone, or on employee and year, can still use it.
    t << make("Bonus", {emp("Empregado"), vc("Ano", 4), si("Mes"), money("NumHoras"), si("TipoRegisto")},
              {{QStringLiteral("IX_Bonus_Empregado"),
                {QStringLiteral("Empregado"), QStringLiteral("Ano"), QStringLiteral("Mes")}}});

    // Punches and results.
    t << make("MovHorario",
              QList<Column>{emp("Empregado"), vc("Data", 10), vc("Hora", 5), dt("DateRegisto"),
                            vc("TipoHorario", 4), vc("TipoHorarioDesc", 50), vc("HoraIniPeriodo", 5),
                            vc("HoraFimPeriodo", 5), vc("DataIniPeriodo", 10), vc("DataFimPeriodo", 10),
                            dt("DateIniPeriodo"), dt("DateFimPeriodo"), vc("DescPeriodo", 50),
                            si("AtrasoPermitido"), si("IntervaloPermitido"), vc("EntraSai", 1),
                            si("TipoRegisto"), si("Eliminado"), si("EliminadoEliminado"),
                            si("Invalido"), si("Encerrado"), si("Forcado"), vc("DescManual", 50),
                            txt("Observacoes"), vc("NacEventTime", 25), si("Proveniencia"),
                            si("NACID"), vc("NACName", 20), in("TQ_NodeAppID"),
                            vc("SigrharaPK", 20)} + stamp(),
              {{QStringLiteral("EmpregadoEventTime"),
                {QStringLiteral("Empregado"), QStringLiteral("NacEventTime")},
                true},
               {QStringLiteral("MovHorario9"),
                {QStringLiteral("Empregado"), QStringLiteral("Eliminado"),
                 QStringLiteral("DateFimPeriodo DESC"), QStringLiteral("Data DESC"),
                 QStringLiteral("Hora DESC"), QStringLiteral("DataSys DESC"),
                 QStringLiteral("EntraSai"), QStringLiteral("DateIniPeriodo")}},
               {QStringLiteral("MovHorario11"), {QStringLiteral("EntraSai")}},
               // The punch path reads an employee's punches of one date (direction, minimum
               // time, open period, seconds of the minute): one index seek whatever the history.
               {QStringLiteral("MovHorario_EmpregadoData"),
                {QStringLiteral("Empregado"), QStringLiteral("Data"), QStringLiteral("Hora")}},
               // A punch kept by a clock without connection is recognised by its GUID on replay.
               {QStringLiteral("MovHorario_GUID"), {QStringLiteral("GUID")}}});
    // Indexed on employee and then start date. Because it has no GUID of its own, the final loop
    // appends the column and the MovIntegra_GUID index.
    t << make("MovIntegra",
              QList<Column>{emp("Empregado"), si("TipoRegisto"), vc("Ano", 4), si("Mes"),
                            vc("DataIni", 10), vc("DataFim", 10), vc("HoraIni", 5), vc("HoraFim", 5),
                            vc("Falta_Codigo", 2), txt("Observacoes"), txt("Observacoes2"),
                            num("NumeroMov_MovRec"), si("HorasEx_SubTraNoc"), si("NumDiasSubsRef"),
                            ti("FaltaDesgasteBonus")} + stamp(),
              {{QStringLiteral("IX_MovIntegra_Empregado"),
                {QStringLiteral("Empregado"), QStringLiteral("DataIni")}}});
    // Closed months: their dates fixed at closing; nothing dated inside them is written.
    t << make("MesesEncerrados",
              QList<Column>{vc("Ano", 4), si("Mes"), vc("DataIni", 10), vc("DataFim", 10)} + stamp(),
              {{QStringLiteral("IX_MesesEncerrados_Mes"), {QStringLiteral("Ano"), QStringLiteral("Mes")}, true},
               {QStringLiteral("IX_MesesEncerrados_DataFim"), {QStringLiteral("DataFim")}}});
    // HistInconsiste and PontoAcessos have no stamp and no indexes of their own. The final loop
    // still gives each a GUID column and an index on it.
    t << make("HistInconsiste", {emp("Empregado"), vc("Data", 10), vc("Hora", 5), si("Tipo")});
    t << make("PontoAcessos", {emp("Empregado"), vc("Data", 10), vc("Hora", 5), in("TerminalID"),
                               in("TerminalAppID"), vc("TerminalName", 50)});

    // Messages and logs.
    t << make("Mensagens",
              QList<Column>{num("NumeroMov"), si("Activa"), si("PodeInibir"), si("Vezes"), emp("De"),
                            vc("ParaEstabelecimento", 4), vc("ParaDepartamento", 2),
                            vc("ParaSeccao", 4), emp("ParaEmpregado"), vc("DataIni", 10),
                            vc("HoraIni", 5), vc("DataFim", 10), vc("HoraFim", 5), txt("Mensagem")}
                  + stamp(256));
    // Pin holds the enciphered PIN (32 hexadecimal digits), hence the width of Empregados.Pin.
    t << make("LogsDiversos",
              QList<Column>{si("Tipo"), num("MensagensNumeroMov"), emp("MensagensEmpregado"),
                            num("MensagensContagem"), si("MensagensInibida"), vc("PinData", 10),
                            vc("Pin", 256), emp("PinEmpregado"), si("EventoAuto"),
                            vc("EventoSQLTime", 20), vc("EventoNACTime", 20), si("EventoNACID")}
                  + stamp(256),
              // An employee's counter of a message: one seek when his messages are shown; a
              // message's counters: the day's panel reads those of the day's messages only.
              {{QStringLiteral("LogsDiversos_Mensagens"),
                {QStringLiteral("MensagensEmpregado"), QStringLiteral("MensagensNumeroMov")}},
               {QStringLiteral("LogsDiversos_MensagensNumeroMov"), {QStringLiteral("MensagensNumeroMov")}}});
    // The unique index on UserID and EventTime makes a second insert of the same user's event at
    // the same time fail.
    t << make("NACLog", {in("Ind"), vc("EventTime", 25), vc("UserID", 10), vc("UserName", 128),
                         in("NodeID"), vc("NodeName", 20), in("AuthType"), in("AuthResult"),
                         in("FunctionNo")},
              {{QStringLiteral("IX_NacLog"), {QStringLiteral("UserID"), QStringLiteral("EventTime")}, true}});
    // Declared with no columns. It is listed in kWithoutGuid and has no GUID, so the final loop
    // adds nothing and the table keeps no columns.
    t << make("naclogtemp", {});

    // Company settings.
    t << make("Configura",
              QList<Column>{si("TipoEncerramentoMes"), si("DiaEncerraMes"), si("TipoIntegracao"),
                            vc("TipoHorario", 4), img("ImgStyleSet1"), img("ImgStyleSet2"),
                            img("ImgStyleSet3"), img("ImgStyleSet4"), img("ImgStyleSet5"),
                            img("ImgStyleSet6"), img("ImgStyleSet7"), img("ImgStyleSet8"),
                            img("ImgStyleSet9"), img("ImgStyleSet10"), txt("PassEncerra"),
                            si("TipoInput"), vc("IPAddr", 20), si("port"), txt("NacAdminPwd"),
                            vc("NacAdminTipoAut", 5), txt("NacAdminFIR"), img("byteNacAdminFir"),
                            si("NacAdminTemplateCount"), vc("NacAdminRF1", 5), vc("NacAdminRF2", 10),
                            num("LoginCount"), vc("EventoSincTime", 5), vc("EventoSincDate", 10),
                            si("EventoSinc"), si("MostraNomeNac"), ti("IntervaloConsulta"),
                            si("ServerNew"), vc("NitSQL", 128), vc("NitSQLLogin", 128),
                            txt("NitSQLPassword"), in("SecurityLevel")} + stamp());
    // A single text column. loadReceiptLayout reads it from the first row, and parseReceiptLayout
    // splits it into fields.
    t << make("ConfiguraTaloes", QList<Column>{txt("Campos")} + stamp());
    // Built from a plain initializer list rather than with stamp(), so it has a Utilizador column
    // but no DataSys.
    t << make("ConfiguraExportTXT",
              {vc("Codigo", 2), vc("Descricao", 50), si("TipoExport"), si("MovIntegraFiltro"),
               si("HorarioRegAgrup"), si("TipoFicheiro"), vc("CharVazio", 1), si("RecSep"),
               vc("RecSepOutro", 5), si("FieldSep"), vc("FieldSepOutro", 5), vc("DataFormato", 10),
               vc("DataSeparador", 2), vc("HoraFormato", 5), vc("HoraSeparador", 2),
               vc("HoraSimAM", 2), vc("HoraSimPM", 2), vc("ValDecSep", 1), vc("ValMilSep", 1),
               si("ValNumDec"), si("ValNumMil"), txt("ListaCampos"), txt("Header"), txt("Trailer"),
               vc("Utilizador", 128)});
    // Its Codigo is two characters, like ConfiguraExportTXT.Codigo. Separators are stored both as
    // a chosen value and as an "Outro" free text of up to five characters.
    t << make("TemplatesImportacao",
              QList<Column>{vc("Codigo", 2), vc("Descricao", 50), txt("Definicao"),
                            vc("TipoFicheiro", 1), vc("SeparadorRegisto", 5),
                            vc("SeparadorRegistoOutro", 5), vc("SeparadorCampo", 5),
                            vc("SeparadorCampoOutro", 5), in("ComprimentoRegisto"),
                            vc("DelimitadorCampo", 5), in("LinhaInicial")} + stamp());
    // Terminais and Utilizadores are free text and Url is limited to 255 characters. The table is
    // in kWithoutGuid, so synchronisation adds nothing.
    t << make("ConfSigrhara", QList<Column>{si("TipoIntegra"), si("TipoEnvio"), si("HorasEnvio"),
                                            si("DiasAntesEnvio"), si("UtilizaCodigoExport"),
                                            txt("Terminais"), txt("Utilizadores"), vc("Url", 255),
                                            txt("Token")} + stamp());
    // Holds only the last export and import dates, as ten-character text. It is listed in
    // kWithoutGuid, so it gets no GUID.
    t << make("Sincroniza", {vc("LastExportDate", 10), vc("LastImportDate", 10)});
    // NIF has the nine-character width of Empregados.NIF. The table is listed in kWithoutGuid.
    t << make("ConfigSync", {si("Sede"), vc("NIF", 9)});
    // Every column is free text and there is no stamp. The table is not in kWithoutGuid, so the
    // final loop adds GUID and ConfProcessa_GUID.
    t << make("ConfProcessa",
              {txt("NomeEmpresa"), txt("Sede"), txt("Localidade"), txt("CodPostal"),
               txt("Contribuinte"), txt("RegConserva"), txt("Telefone"), txt("Fax"), txt("Email"),
               txt("Site"), txt("ftpserver"), txt("ftpuser"), txt("ftppwd"), txt("ftppath"),
               txt("SMTPFrom"), txt("SMTPLogin"), txt("SMTPPassword"), txt("smtpserver"),
               txt("Versao")});

    // Terminal servers.
    t << make("TQ_ServerConfig", {vc("SQLServer", 128), vc("SQLLogin", 128), txt("SQLPassword"),
                                  in("SQLTimeout"), in("TcpRetry"), in("SyrisRSIMin"),
                                  in("SyrisLQIMin"), vc("TQServer", 128)});
    // Pairs an AppID and NodeID with a terminal type. This is the same pair that the terminal
    // server's Terminais table declares unique.
    t << make("TQ_ServerConfigTerm", {in("AppID"), in("NodeID"), si("TipoTerm")});
    // Declares GUID itself along with the unique index TQ_Log_Key led by it. hasColumn finds the
    // column and none_of finds the index, so the loop adds neither. The second unique index
    // refuses two events with the same time and user ID.
    t << make("TQ_Log", {vc("GUID", 40), in("AppID"), in("NodeID"), dt("Data"), vc("UtilizadorID", 40),
                         in("Evento"), ti("Pin"), ti("RF"), ti("FP"), ti("Operador")},
              {{QStringLiteral("TQ_Log_Key"), {QStringLiteral("GUID")}, true},
               {QStringLiteral("TQ_Log_CL_Data_UID"),
                {QStringLiteral("Data"), QStringLiteral("UtilizadorID")},
                true},
               {QStringLiteral("TQ_Log_Data"), {QStringLiteral("Data")}}});
    // Maps a terminal ID to its type. It is listed in kWithoutGuid.
    t << make("NitTipoTerm", {in("TerminalID"), si("TipoTerm")});

    // Fingerprint agent work tables: requests and answers keyed by the run ID.
    t << make("NbioInteropOp", {vc("ID", 40), in("Funcao"), num("ParentWindowHwnd")});
    // All six fingerprint work tables are in kWithoutGuid, so the final loop leaves them as
    // listed.
    t << make("NBioInteropCheckDevice", {vc("ID", 40), si("CheckFlag"), in("DeviceStatus")});
    t << make("NBioInteropEnroll", {vc("ID", 40), txt("StoredTextFir"), txt("TextFir"),
                                    img("byteFir"), si("TemplateCount"), si("MatchResult")});
    t << make("NBioInteropMatch", {vc("ID", 40), emp("CodigoEmpregado"), txt("TextFIR"),
                                   si("MatchResult")});
    t << make("NBioInteropEndVerify", {vc("ID", 40), si("FinishVerify")});
    // Has a DataSys of its own but no Utilizador, since stamp() is not used here.
    t << make("NBioInteropErrors", {vc("ID", 40), in("ErrorCode"), txt("ErrorText"), dt("DataSys")});

    // Version of the program that last upgraded the database.
    t << make("Actualiza", {vc("Versao", 50)});

    // The test against kWithoutGuid ignores case. A table that already declares GUID keeps its own
    // column, so GUID is never added twice.
    for (Table &table : t) {
        // Example: Distritos is unlisted and has no GUID, so vc("GUID", 40) is appended after
        // Utilizador and then Distritos_GUID is added. MovHorario already has MovHorario_GUID led
        // by GUID, so only the column is added.
        if (!kWithoutGuid.contains(table.name, Qt::CaseInsensitive) && !table.hasColumn(QStringLiteral("GUID")))
            table.columns << vc("GUID", 40);
        // Site synchronisation finds every row it merges by its GUID.
        if (table.hasColumn(QStringLiteral("GUID"))
            && std::none_of(table.indexes.cbegin(), table.indexes.cend(),
                            [](const Index &i) { return i.columns.value(0) == QLatin1String("GUID"); }))
            table.indexes << Index{table.name + QStringLiteral("_GUID"), {QStringLiteral("GUID")}};
    }
    // Returned by value. tables() keeps the only copy in a static.
    return t;
}

// No GUID pass here, so configuration tables have exactly the columns listed.
QList<Table> configTables()
{
    QList<Table> t;
    // Codigo is the four-character company code. Acessos.Empresa and LogGeral.CodEmpresa use the
    // same width.
    t << make("Empresas", {vc("Codigo", 4), vc("Descricao", 50), vc("Utilizador", 128), dt("DataSys"),
                           si("AcessoPrincipal"), si("AcessoIndependente")});
    // One row per login, holding two smallint permissions. UserDatabases lists the database names
    // each login is tied to.
    t << make("UserManagement", {vc("LoginName", 128), si("AdminTasks"), si("AllDatabases")});
    t << make("UserDatabases", {vc("LoginName", 128), vc("Db_Name", 128)});
    // The index runs company, user, key in that order, so all of one company's rows, or one user's
    // rows within a company, come from one range.
    t << make("Acessos", {vc("Utilizador", 128), vc("Chave", 100), vc("Chave1", 100), vc("Form", 50),
                          vc("Ctrl", 50), vc("CtrlCap", 50), si("Value"), vc("Empresa", 4),
                          vc("Caption", 100)},
              {{QStringLiteral("IX_Acessos_Chave"),
                {QStringLiteral("Empresa"), QStringLiteral("Utilizador"), QStringLiteral("Chave")}}});
    // Same single column as the company database's Actualiza.
    t << make("Actualiza", {vc("Versao", 50)});
    // No indexes. Dates and time are text of widths 10 and 5, like the company tables' Data and
    // Hora.
    t << make("LogGeral", {vc("Utilizador", 128), vc("CodEmpresa", 4), vc("DescEmpresa", 50),
                           vc("Modulo", 2), vc("Accao", 1), vc("FormCaption", 100), vc("Data", 10),
                           vc("DataMov", 10), vc("Hora", 5), txt("Conteudo")});
    // A workstation: its last start, the time clock's fingerprint sensor (switched on at
    // start, its polling interval in seconds, the ";"-separated schedule types it serves) and
    // whether its clock keeps punches while the server cannot be reached (1, the default).
    t << make("RP_PCs", {vc("MachineName", 128), dt("LastLogin"), si("ActivaSensorAuto"),
                         in("IntervaloActiva"), vc("ListaHorarios", 255), si("RegistoOffline")},
              {{QStringLiteral("IX_MachineName"), {QStringLiteral("MachineName")}, true}});
    // Returned by value into the static in tables().
    return t;
}

// The access manager's own database: the server row, its administrators, terminals, users,
// the terminals' users, the full authentication log, the log the real-time path reads
// (Korvo_AuthLog) and the queue of commands for the terminals.
QList<Table> accessManagerTables()
{
    // The AM_ tables and Korvo_AuthLog get no GUID pass. The unique indexes below are the only
    // keys this schema declares.
    QList<Table> t;
    // Sessao changes each time the server restarts: a connection made before it is gone.
    t << make("AM_Servidor", {vc("IPAddr", 20), in("Port"), si("Online"), in("Ligacoes"),
                              in("Sessao"), si("ServerNew")});
    // UserID is unique, so each administrator appears once. Only a hash of the PIN is stored, in
    // up to 128 characters.
    t << make("AM_Administradores", {vc("UserID", 10), vc("Nome", 128), vc("PinHash", 128)},
              {{QStringLiteral("IX_AM_Administradores"), {QStringLiteral("UserID")}, true}});
    // TerminalID is unique. DesvioHora is an integer offset, and DataEvento a date-time.
    t << make("AM_Terminais", {in("TerminalID"), vc("Nome", 50), vc("Descricao", 128), in("Estado"),
                               vc("IPAddr", 20), vc("MacAddr", 20), vc("HardwareID", 40),
                               vc("FWVersion", 20), vc("FWMinorVersion", 20), in("Modelo"),
                               in("DesvioHora"), vc("Logo", 255), vc("Aviso", 255),
                               vc("Firmware", 255), dt("DataEvento")},
              {{QStringLiteral("IX_AM_Terminais"), {QStringLiteral("TerminalID")}, true}});
    // UserID is unique. ValidoDe and ValidoAte are ten-character text dates bounding the user's
    // validity.
    t << make("AM_Utilizadores", {vc("UserID", 10), vc("Nome", 128), in("TipoAut"), in("Privilegio"),
                                  vc("PinHash", 128), txt("FIR"), vc("RF1", 50), vc("RF2", 50),
                                  vc("ValidoDe", 10), vc("ValidoAte", 10), img("Foto")},
              {{QStringLiteral("IX_AM_Utilizadores"), {QStringLiteral("UserID")}, true}});
    // The unique pair makes each user linked to a given terminal at most once.
    t << make("AM_TerminalUtilizadores", {in("TerminalID"), vc("UserID", 10)},
              {{QStringLiteral("IX_AM_TerminalUtilizadores"),
                {QStringLiteral("TerminalID"), QStringLiteral("UserID")}, true}});
    // Indexed only by TransactionTime, so reads by time range use the index while reads by user or
    // terminal do not.
    t << make("AM_LoginLog", {in("IndexKey"), in("TerminalID"), in("EventType"), in("AuthType"),
                              in("SystemLogType"), in("FunctionKey"), vc("UserID", 20),
                              dt("TransactionTime")},
              {{QStringLiteral("IX_AM_LoginLog_Time"), {QStringLiteral("TransactionTime")}}});
    // A narrower copy of the log shape above, with the same time index.
    t << make("Korvo_AuthLog", {in("IndexKey"), in("TerminalID"), in("AuthType"), in("FunctionKey"),
                                vc("UserID", 20), dt("TransactionTime")},
              {{QStringLiteral("IX_Korvo_AuthLog_Time"), {QStringLiteral("TransactionTime")}}});
    // Estado: 0 queued, 1 running, 2 done, 3 failed; Progresso 0-100.
    t << make("AM_Comandos", {in("TerminalID"), vc("Comando", 20), txt("Parametro"), si("Estado"),
                              in("Progresso"), dt("DataPedido"), dt("DataFim")});
    // Returned by value into the static in tables().
    return t;
}

// The TQ terminal server's database: its terminals, the punch events they send, its users and
// the users of each terminal with their permissions and relays, and the texts it shows.
QList<Table> terminalServerTables()
{
    // Uses no stamp() and no GUID pass. Registos declares its own GUID, with no index on it.
    QList<Table> t;
    // A terminal is identified by the pair AppID and NodeID, which must be unique together.
    t << make("Terminais", {in("AppID"), in("NodeID"), vc("NodeDescription", 50), vc("MacAddr", 20),
                            vc("IpAddr", 20)},
              {{QStringLiteral("IX_Terminais"), {QStringLiteral("AppID"), QStringLiteral("NodeID")}, true}});
    // Indexed by Data only. The GUID column here is neither indexed nor unique.
    t << make("Registos", {vc("GUID", 40), in("AppID"), in("NodeID"), dt("Data"),
                           vc("UtilizadorID", 40), in("Evento"), ti("Pin"), ti("RF"), ti("FP")},
              {{QStringLiteral("IX_Registos_Data"), {QStringLiteral("Data")}}});
    // UtilizadorID is unique and 40 characters wide, matching the ID columns of Registos and
    // UtilizadoresTerm.
    t << make("Utilizadores", {vc("UtilizadorID", 40), vc("Nome", 128), vc("ModoAut", 3),
                               txt("Impressao"), vc("RF", 50), vc("ActiveRFID", 10),
                               vc("MifareRFID", 10), vc("PinHash", 128), vc("DataNasce", 10)},
              {{QStringLiteral("IX_Utilizadores"), {QStringLiteral("UtilizadorID")}, true}});
    // The eight fixed columns come first. The loop below appends the relay columns after them.
    QList<Column> perTerminal{in("TermAppID"), in("TermNodeID"), vc("UtilizadorID", 40), si("TermFP"),
                              si("TermRF"), si("TermPin"), si("TermOperador"), si("ModoValidacao")};
    // Weekday suffixes, Monday to Sunday. Their order fixes the order of the per-day columns.
    static const char *const days[] = {"Segunda", "Terca", "Quarta", "Quinta", "Sexta", "Sabado", "Domingo"};
    // Each of the four relays adds three columns and then two per weekday: 3 + 7 × 2 = 17. Four
    // relays give 68 columns, so the table has 76 in all.
    for (int relay = 1; relay <= 4; ++relay) {
        const QString r = QStringLiteral("Rele%1").arg(relay);
        // For relay 2 this appends Rele2, Rele2_Abre and TempoRele2. TempoRele has no underscore
        // before its number.
        perTerminal << Column{r, ColType::SmallInt} << Column{r + QStringLiteral("_Abre"), ColType::SmallInt}
                    << Column{QStringLiteral("TempoRele%1").arg(relay), ColType::Int};
        // For relay 2 on Tuesday this appends Rele2_Terca, a smallint, and Rele2_ListaHorasTerca,
        // a text. The ListaHoras name has no underscore before the day.
        for (const char *day : days)
            perTerminal << Column{r + QLatin1Char('_') + QLatin1String(day), ColType::SmallInt}
                        << Column{r + QStringLiteral("_ListaHoras") + QLatin1String(day), ColType::Text};
    }
    // The unique index makes each user appear once per terminal.
    t << make("UtilizadoresTerm", perTerminal,
              {{QStringLiteral("IX_UtilizadoresTerm"),
                {QStringLiteral("TermAppID"), QStringLiteral("TermNodeID"), QStringLiteral("UtilizadorID")},
                true}});
    // The texts of the terminals' function keys, and display texts waiting to be shown.
    t << make("TextosTeclas", {vc("Chave", 40), vc("Texto", 100)},
              {{QStringLiteral("IX_TextosTeclas"), {QStringLiteral("Chave")}, true}});
    // Enviado marks whether the text was sent. The table has no index, so reads scan it.
    t << make("MensagensDisplay", {in("AppID"), in("NodeID"), vc("Texto", 100), si("Enviado"), dt("DataSys")});
    // Returned by value into the static in tables().
    return t;
}

} // namespace

// A linear search ignoring case. It returns a pointer into columns that lives as long as the
// Table, which for catalog tables is the whole run, or nullptr when no column matches.
const Column *Table::column(const QString &wanted) const
{
    for (const Column &c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Names in declared order. For company tables GUID is last when the final pass added it.
QStringList Table::columnNames() const
{
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    return names;
}

// All four statics are declared before the switch, so the first call builds every list whatever
// kind it asks for. Initialisation of function-local statics runs once, even with concurrent
// callers.
const QList<Table> &tables(DbKind kind)
{
    static const QList<Table> company = companyTables();
    static const QList<Table> config = configTables();
    static const QList<Table> accessManager = accessManagerTables();
    static const QList<Table> terminalServer = terminalServerTables();
    // DbKind::Config, and any value outside the four cases, falls through to the configuration
    // list.
    switch (kind) {
    case DbKind::Company:
        return company;
    case DbKind::AccessManager:
        return accessManager;
    case DbKind::TerminalServer:
        return terminalServer;
    case DbKind::Config:
        break;
    }
    return config;
}

// A linear search of the kind's list, ignoring case. It returns a pointer into the static list, or
// nullptr when no table has that name.
const Table *table(DbKind kind, const QString &name)
{
    for (const Table &t : tables(kind))
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace Zv::Catalog
