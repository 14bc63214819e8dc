/*
 * Drives the add, alter and delete punch corrections against a test database and checks that each
 * one either refuses with a fixed title and message, writing nothing, or writes and asks for the
 * day to be reloaded. The fixture seeds one schedule type, two employees, a Monday with two
 * entries in a row and a Wednesday that has already been processed. The cases run in order on that
 * one database, so each case sees what the earlier ones wrote. Counting live rows before and after
 * each action shows what that action alone changed.
 */
#include "enginedb.h"

#include "processing/corrections.h"
#include "processing/processingpunch.h"

using namespace Zv;
using namespace Zv::Processing;
using ZvTest::EngineDb;

class Correccoes : public EngineDb
{
protected:
    // T1: Monday to Friday 09:00-13:00. Monday 6 holds two entries in a row; Wednesday 8 was
    // processed as an absence; employee 00002 is blocked.
    void SetUp() override
    {
        EngineDb::SetUp();
        if (IsSkipped())
            return;
        // Weekdays 2 to 6 each get the same morning period, with FD as its whole-day absence code;
        // the Wednesday integration record below carries that same FD code.
        for (int d = 2; d <= 6; ++d)
            periodo("T1", d, "09:00", "13:00", QStringLiteral("Manhã"), {{"FaltaDia", "FD"}});
        empregado("00001", "T1");
        empregado("00002", "T1", {}, {{"Bloqueado", 1}});
        marca("00001", "2024-05-06", "09:00", "E", "09:00", "13:00", QStringLiteral("Manhã"));
        // Keeps the record number of the 09:05 duplicate entry, which the alter and delete cases
        // select.
        repetida = marca("00001", "2024-05-06", "09:05", "E", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", "2024-05-06", "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
        movIntegra("00001", 1, "2024-05-08", "2024-05-08", "", "", "FD");
    }
    int vivas(const QString &empregado, const QString &data) const
    {
        // COALESCE counts rows whose Eliminado is NULL as live, so only rows flagged as deleted
        // drop out of the count.
        return count("SELECT COUNT(*) FROM MovHorario WHERE Empregado = ? AND Data = ? "
                     "AND COALESCE(Eliminado, 0) = 0",
                     {empregado, data});
    }
    qint64 repetida = 0;
};

// Every action either refuses, leaving the day as it was, or writes and asks for the day again.
TEST_P(Correccoes, RefusalsWriteNothingAndWritesReloadTheDay)
{
    // The two selections share the duplicate's record number and differ only in type, E against
    // FE; the cases expect alteration and deletion to be refused for the FE one.
    CMovsPonto punch;
    punch.NumRegisto = repetida;
    punch.Tipo = "E";
    punch.Hora = "09:05";
    CMovsPonto falta;
    falta.NumRegisto = repetida;
    falta.Tipo = "FE";
    enum Sel { Nenhuma, Marcacao, Falta };
    const struct
    {
        Accao accao;
        const char *empregado, *data;
        Sel sel;
        const char *hora, *recusa;
        int mudanca; // live punches of the day after - before
    } casos[] = {
        {Accao::Adicionar, "00001", "2024-05-06", Nenhuma, ":", "Não Pode Gravar Sem Indicar a Hora!", 0},
        {Accao::Adicionar, "00001", "2024-05-06", Nenhuma, "25:10", "Hora inválida!", 0},
        {Accao::Adicionar, "00002", "2024-05-06", Nenhuma, "10:00", "Empregado Bloqueado!", 0},
        {Accao::Adicionar, "00001", "2024-05-08", Nenhuma, "10:00",
         "Não Pode Adicionar Marcações em Dias que já tenham sido alvo de processamento de "
         "Faltas / Horas Extra/ Integração de Presenças!", 0},
        {Accao::Alterar, "00001", "2024-05-06", Nenhuma, "10:00",
         "Para Alterar, Tem que Seleccionar uma Marcação!", 0},
        {Accao::Alterar, "00001", "2024-05-06", Falta, "10:00", "Não Pode Alterar Faltas!", 0},
        {Accao::Eliminar, "00001", "2024-05-06", Falta, "", "Não Pode Eliminar Faltas poor Esta Opção!", 0},
        {Accao::Alterar, "00001", "2024-05-06", Marcacao, "25:00", "Hora inválida!", 0},
        {Accao::Adicionar, "00001", "2024-05-06", Nenhuma, " 14:00", nullptr, 1},
        {Accao::Alterar, "00001", "2024-05-06", Marcacao, "10:30", nullptr, 0},
        {Accao::Eliminar, "00001", "2024-05-06", Marcacao, "", nullptr, -1},
    };
    // Order matters on the Monday: the 14:00 add comes first (+1), then the duplicate is altered
    // in place (net 0), then it is deleted (-1).
    for (const auto &c : casos) {
        // The fourth field carries the selection: the plain punch, the absence, or null for none.
        const DiaCorrigido dia{c.empregado, c.data, nullptr,
                               c.sel == Marcacao ? &punch : c.sel == Falta ? &falta : nullptr,
                               false, QStringLiteral("Propriedades do Dia")};
        const int antes = vivas(c.empregado, c.data);
        const QString hora = QString::fromUtf8(c.hora);
        // Add writes an exit described Manual, and alter turns the selection into an entry
        // described Corrigida; the checks after the loop look for exactly these descriptions.
        const ResultadoCorreccao r =
            c.accao == Accao::Adicionar ? adicionaMarcacaoDia(db(), dia, hora, "S", "Manual")
            : c.accao == Accao::Alterar ? alteraMarcacaoDia(db(), dia, hora, "E", "Corrigida")
                                        : eliminaMarcacaoDia(db(), dia);
        const std::optional<Refusal> esperada =
            c.recusa ? std::optional<Refusal>(Refusal{kTituloRecusa, QString::fromUtf8(c.recusa)})
                     : std::nullopt;
        EXPECT_EQ(r.recusa, esperada) << c.hora << ' ' << c.data;
        // A reload is requested exactly when no refusal came back.
        EXPECT_EQ(r.recarregar, !c.recusa) << c.hora << ' ' << c.data;
        EXPECT_EQ(vivas(c.empregado, c.data) - antes, c.mudanca) << c.hora << ' ' << c.data;
    }
    // What was written: the typed time cleaned, the altered punch moved with its description.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE Data = '2024-05-06' AND Hora = '14:00' "
                    "AND DescManual = 'Manual'"),
              1);
    // The duplicate's row still holds 10:30 and Corrigida but is flagged as deleted. The
    // alteration kept its record number, and the deletion flagged the row rather than removing it,
    // which is why vivas no longer counts it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE NumRegisto = ? AND Hora = '10:30' "
                    "AND DescManual = 'Corrigida' AND Eliminado = 1",
                    {repetida}),
              1);
}

ZV_DB_TEST_SUITE(Correccoes);
