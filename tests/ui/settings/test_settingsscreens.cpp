/*
 * GUI tests for the company settings form, the workstation list, the assignment of employees to a
 * workstation, and the copying of tables from another company. The fixture holds a temporary
 * directory where test files are written, plus a helper that builds PNG bytes in memory. Most
 * screens are driven through their public methods (`gravar`, `adicionar`, `eliminar`, `copiar`),
 * which return an empty string on success and a message otherwise. Results are checked in the
 * company database, in `configDb()` for workstations, and in a second company's database that is
 * created on the spot.
 */
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/companies.h"
#include "db/databasenames.h"
#include "db/sql.h"
#include "session/mainmod.h"
#include "tables/companysettings.h"
#include "ui/settings/frmconfigura.h"
#include "ui/settings/frmconfiguraatribuiutilpcs.h"
#include "ui/settings/frmconfiguraposto.h"
#include "ui/settings/frmcopiatabelasempresas.h"
#include "ui/widgets/optionlistbox.h"
#include "users/passwordcipher.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Zv;

class SettingsScreens : public ZvTest::ScreenTest
{
protected:
    // Writes the bytes to a file in the fixture's temporary directory and returns its path. The
    // directory lives as long as the fixture.
    QString ficheiro(const QString &nome, const QByteArray &bytes)
    {
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Encodes a square, solid green image of side `lado` as PNG bytes, without touching the disk.
    static QByteArray png(int lado)
    {
        QImage img(lado, lado, QImage::Format_RGB32);
        img.fill(Qt::green);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return bytes;
    }
    QTemporaryDir dir;
};

TEST_P(SettingsScreens, CompanySettingsSaveAndRefuse)
{
    insert("TiposHorarios", {{"Codigo", "T1"}, {"Descricao", "Normal"}, {"Excepcao", 0}, {"DiaSemana", 2}});
    FrmConfigura screen;
    EXPECT_EQ(count("Configura"), 1); // made when missing
    child<OptionListBox>(&screen, "eselTipoEncerramentoMes")->setCurrentKey("1");
    child<QSpinBox>(&screen, "eintDiaEncerraMes")->setValue(20);
    child<OptionListBox>(&screen, "eselTipoHorario")->setCurrentKey("T1");
    type(child(&screen, "txtPassEncerra"), "fecho");
    type(child(&screen, "txtPassEncerraConfirma"), "outra");
    // A confirmation that differs from the password makes the save fail with
    // `kPasswordsDiferentes`.
    EXPECT_EQ(screen.gravar(), CompanySettings::kPasswordsDiferentes);
    type(child(&screen, "txtPassEncerraConfirma"), "fecho");

    // Icons: no image, too large, a good one.
    EXPECT_EQ(screen.carregaImagem(0, ficheiro("texto.png", "não sou uma imagem")), CompanySettings::kNaoImagem);
    // A valid 8×8 PNG padded with `kImagemMaxima` zero bytes must be larger than the maximum, so
    // it is refused as too large rather than as not an image.
    QByteArray grande = png(8);
    grande.append(QByteArray(CompanySettings::kImagemMaxima, '\0'));
    EXPECT_EQ(screen.carregaImagem(0, ficheiro("grande.png", grande)), CompanySettings::kImagemGrande);
    EXPECT_EQ(screen.carregaImagem(9, ficheiro("ok.png", png(16))), "");
    EXPECT_EQ(screen.gravar(), "");
    ZvTest::saveScreenshot(&screen, "frmConfigura");

    const CompanySettings::Configuracao c = CompanySettings::le(db());
    EXPECT_EQ(c.TipoEncerramentoMes, 1);
    EXPECT_EQ(c.DiaEncerraMes, 20);
    EXPECT_EQ(c.TipoHorario, "T1");
    EXPECT_FALSE(c.imagens[9].isEmpty());
    EXPECT_TRUE(c.imagens[0].isEmpty());
    // The password is stored ciphered, and deciphering it gives back the typed text.
    const QString guardada = Sql::scalar(db(), "SELECT PassEncerra FROM Configura").toString();
    EXPECT_NE(guardada, "fecho");
    EXPECT_EQ(decipher(guardada), "fecho");

    // Saved again untouched, the password stays; cleared, the icon goes back to NULL.
    FrmConfigura again;
    again.limpaImagem(9);
    EXPECT_EQ(again.gravar(), "");
    EXPECT_EQ(decipher(Sql::scalar(db(), "SELECT PassEncerra FROM Configura").toString()), "fecho");
    EXPECT_TRUE(Sql::scalar(db(), "SELECT ImgStyleSet10 FROM Configura").isNull());
    // Each of the two saves writes one log entry.
    EXPECT_EQ(logEntries().filter("Configurações da Empresa").size(), 2);
}

TEST_P(SettingsScreens, WorkstationsAndWhoMayPunchThere)
{
    insert("TiposHorarios", {{"Codigo", "T1"}, {"Descricao", "Normal"}, {"Excepcao", 0}, {"DiaSemana", 2}});
    insert("Empregados", {{"Codigo", "00001"}, {"Nome", "Ana"}, {"ListaPCs", "OUTRO"}, {"ControlaPcs", 1}});
    insert("Empregados", {{"Codigo", "00002"}, {"Nome", "Rui"}, {"ListaPCs", ""}, {"ControlaPcs", 0}});
    FrmConfiguraPosto postos;
    EXPECT_EQ(postos.adicionar("caixa1"), "");
    // "CAIXA1" clashes with "caixa1". The station is then found under the upper-case name, both
    // here and in `configDb()`.
    EXPECT_EQ(postos.adicionar("CAIXA1"), "Registo Já Existente!");
    postos.selecciona("CAIXA1");
    child<QCheckBox>(&postos, "chkActivaSensorAuto")->setChecked(true);
    child<QSpinBox>(&postos, "eintIntervaloActiva")->setValue(5);
    EXPECT_EQ(postos.gravar(), "");
    const auto caixa = [&]() -> std::optional<CompanySettings::Posto> {
        for (const CompanySettings::Posto &p : CompanySettings::postos(configDb()))
            if (p.MachineName == "CAIXA1")
                return p;
        return std::nullopt;
    };
    ASSERT_TRUE(caixa());
    EXPECT_EQ(caixa()->ActivaSensorAuto, 1);
    EXPECT_EQ(caixa()->IntervaloActiva, 5);
    // RegistoOffline is not set here, yet the test expects 1 on the new station.
    EXPECT_EQ(caixa()->RegistoOffline, 1);
    ZvTest::saveScreenshot(&postos, "frmConfiguraPosto");

    mainMod().sysAdmin = true;
    FrmConfiguraAtribuiUtilPcs atribui;
    atribui.setPosto("CAIXA1");
    auto *lista = child<QTreeWidget>(&atribui, "lvwEmpregados");
    ASSERT_EQ(lista->topLevelItemCount(), 2);
    // Ticking both employees and saving returns "2". The station is appended after ";" to a
    // non-empty list ("OUTRO;CAIXA1") and becomes the whole of an empty one.
    atribui.marcaTodos();
    EXPECT_EQ(atribui.gravar(), "2");
    EXPECT_EQ(column("SELECT ListaPCs FROM Empregados ORDER BY Codigo"),
              (QStringList{"OUTRO;CAIXA1", "CAIXA1"}));
    ZvTest::saveScreenshot(&atribui, "frmConfiguraAtribuiUtilPcs");

    // In use: not deleted.
    postos.carrega();
    postos.selecciona("CAIXA1");
    answers = {1};
    // The station cannot be deleted while any employee lists it.
    EXPECT_EQ(postos.eliminar(), "CAIXA1 é Utilizado nos Empregados!");
    // Inverting unticks both employees, and saving removes only CAIXA1, leaving "OUTRO" and an
    // empty list.
    atribui.inverte();
    EXPECT_EQ(atribui.gravar(), "2");
    EXPECT_EQ(column("SELECT ListaPCs FROM Empregados ORDER BY Codigo"), (QStringList{"OUTRO", ""}));
    // Nor while an employee of another company may punch there.
    ASSERT_EQ(Companies::create(sql(), {"2", "Outra", false, false}, "admin"), "");
    Sql::exec(sql().database(companyDatabaseName("2")),
              "INSERT INTO Empregados (Codigo, Nome, ListaPCs, ControlaPcs) VALUES ('00009', 'Eva', 'CAIXA1;', 1)");
    answers = {1};
    EXPECT_EQ(postos.eliminar(), "CAIXA1 é Utilizado nos Empregados!");
    Sql::exec(sql().database(companyDatabaseName("2")), "DELETE FROM Empregados");
    answers = {1};
    EXPECT_EQ(postos.eliminar(), "");
    EXPECT_FALSE(caixa());
}

TEST_P(SettingsScreens, TablesCopiedFromAnotherCompany)
{
    ASSERT_EQ(Companies::create(sql(), {"2", "Origem", false, false}, "admin"), "");
    const QSqlDatabase origem = sql().database(companyDatabaseName("2"));
    // Department 01 exists in both companies ("Deles" there, "Nosso" here), while 02 exists only
    // in the source. The settings hold 25 there and 20 here.
    Sql::exec(origem, "INSERT INTO Departamentos (Codigo, Descricao) VALUES ('01', 'Deles'), ('02', 'Novo')");
    Sql::exec(origem, "INSERT INTO Configura (DiaEncerraMes) VALUES (25)");
    insert("Departamentos", {{"Codigo", "01"}, {"Descricao", "Nosso"}});
    insert("Configura", {{"DiaEncerraMes", 20}});

    mainMod().admin = true;
    mainMod().sysAdmin = true; // enters every company
    FrmCopiaTabelasEmpresas copia;
    auto *empresa = child<OptionListBox>(&copia, "eselEmpresa");
    ASSERT_TRUE(empresa->setCurrentKey("2"));
    // `setCurrentKey` reports whether the key was offered. The company open here is not in the
    // list.
    EXPECT_FALSE(empresa->setCurrentKey("1")); // not the company open here
    empresa->setCurrentKey("2");
    auto *tabelas = child<QListWidget>(&copia, "lstTabelas");
    for (int i = 0; i < tabelas->count(); ++i) {
        // Each list item carries its table name in `Qt::UserRole`.
        const QString t = tabelas->item(i)->data(Qt::UserRole).toString();
        if (t == "Departamentos" || t == "Configura")
            tabelas->item(i)->setCheckState(Qt::Checked);
    }
    // Only new rows; the settings question answered no: ours stay.
    answers = {2};
    EXPECT_EQ(copia.copiar(), "");
    EXPECT_EQ(column("SELECT Descricao FROM Departamentos ORDER BY Codigo"), (QStringList{"Nosso", "Novo"}));
    EXPECT_EQ(column("SELECT DiaEncerraMes FROM Configura"), QStringList{"20"});
    auto *resultado = child<QTreeWidget>(&copia, "lvwResultado");
    EXPECT_EQ(cells(resultado, 2), (QStringList{"0", "1"}));

    // In replace mode department 01 becomes "Deles". Answer 1 copies the settings, so the day
    // becomes 25.
    child<QRadioButton>(&copia, "optSubstituir")->setChecked(true);
    answers = {1};
    EXPECT_EQ(copia.copiar(), "");
    EXPECT_EQ(column("SELECT Descricao FROM Departamentos ORDER BY Codigo"), (QStringList{"Deles", "Novo"}));
    EXPECT_EQ(column("SELECT DiaEncerraMes FROM Configura"), QStringList{"25"});
    ZvTest::saveScreenshot(&copia, "frmCopiaTabelasEmpresas");

    // With `admin` cleared, the copy is refused even though `sysAdmin` is still set.
    mainMod().admin = false;
    EXPECT_EQ(copia.copiar(), "Acesso Negado!");
}

ZV_DB_TEST_SUITE(SettingsScreens);
