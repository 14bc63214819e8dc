/*
 * Drives the month-closing screen for one month through close, repeated close, reopen and repeated
 * reopen, answering the confirmations from a script. responde arms the login's password prompt
 * only when the admin account is not integrated, and each test step calls it right before encerrar
 * or reabrir. Reopening is also checked against a denying row in Acessos with system
 * administration turned off.
 */
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/monthlock.h"
#include "db/sql.h"
#include "processing/monthclose.h"
#include "session/mainmod.h"
#include "ui/engine/frmencerrames.h"
#include "users/accessrights.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

using namespace Zv;

class EncerraMesScreen : public ZvTest::ScreenTest
{
protected:
    // The password the login's own confirmation is answered with (none is asked of an
    // operating-system account).
    void responde(const QString &password)
    {
        if (admin().integrated)
            return;
        // Answers the frmRequestPassword dialog when it opens: the password is typed and accept is
        // invoked through the meta-object system.
        onModal("frmRequestPassword", [password](QWidget *dialog) {
            type(child(dialog, "txtPassword"), password);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
};

TEST_P(EncerraMesScreen, ClosesAndReopensUnderRightsAndTheLoginsPassword)
{
    FrmEncerraMes screen;
    screen.setMes(2024, 5);
    EXPECT_EQ(child<QLabel>(&screen, "lblPeriodo")->text(), "01-05-2024 a 31-05-2024");

    // Only where a password is asked: a wrong one, after confirming, refuses the close and leaves
    // no closed month.
    if (!admin().integrated) {
        answers = {1};
        responde("not-the-password");
        EXPECT_EQ(screen.encerrar(), "Password inválida!");
        EXPECT_TRUE(MonthLock::closedMonths(db()).empty());
    }
    answers = {2}; // "Não": nothing happens
    EXPECT_EQ(screen.encerrar(), "");
    EXPECT_EQ(questions.last(), "Encerramento de Meses|Confirma o Encerramento do Mês de Maio de 2024?");

    answers = {1};
    responde(admin().password);
    // Confirmation plus the right password close the month; the list gains one row and the period
    // label gains the Encerrado suffix.
    EXPECT_EQ(screen.encerrar(), "Mês Encerrado!");
    auto *lista = child<QTreeWidget>(&screen, "lvwMeses");
    EXPECT_EQ(cells(lista, 1), QStringList{"Maio"});
    EXPECT_EQ(cells(lista, 2), QStringList{"01-05-2024"});
    EXPECT_EQ(child<QLabel>(&screen, "lblPeriodo")->text(), "01-05-2024 a 31-05-2024 (Encerrado)");
    answers = {1};
    responde(admin().password);
    EXPECT_EQ(screen.encerrar(), "O Mês de Maio de 2024 já está Encerrado!");
    ZvTest::saveScreenshot(&screen, "frmEncerraMes");

    // Reopening is a right of its own.
    const bool admin = mainMod().sysAdmin;
    mainMod().sysAdmin = false;
    Sql::exec(configDb(), Sql::insertSql("Acessos", {"Utilizador", "Chave", "Empresa", "Value"},
                                         {Access::sessionSubject().login,
                                          Access::kAppName + "frmEncerraMescmdReabrir", "1", 0}));
    EXPECT_EQ(screen.reabrir(), "Acesso Negado!");
    EXPECT_EQ(MonthLock::closedMonths(db()).size(), 1u);
    mainMod().sysAdmin = admin;
    Sql::exec(configDb(), "DELETE FROM Acessos");

    answers = {1};
    // this-> is needed because the local bool named admin hides the fixture's method.
    responde(this->admin().password);
    EXPECT_EQ(screen.reabrir(), "Mês Reaberto!");
    // After reopening, the list of closed months is empty.
    EXPECT_TRUE(cells(lista, 0).isEmpty());
    answers = {1};
    responde(this->admin().password);
    EXPECT_EQ(screen.reabrir(), "O Mês de Maio de 2024 não está Encerrado!");
}

ZV_DB_TEST_SUITE(EncerraMesScreen);
