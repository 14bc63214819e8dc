/*
 * Closes and reopens the company's processing months. The year and month pickers drive the period
 * label, which shows the stored dates of a closed month or the dates GetPeriodoMes gives an open
 * one, and picking a row of the closed-month list sets the pickers. Each command checks its
 * button's right, asks for confirmation and, for non-integrated logins, the login's password. It
 * then calls Processing::FechoMes and reloads the list.
 */
#include "ui/engine/frmencerrames.h"

#include "base/ediv.h"
#include "base/enginetime.h"
#include "base/periodomes.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "tables/tablestore.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/users/frmrequestpassword.h"
#include "ui/widgets/optionlistbox.h"

#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

namespace {

// Turns an ISO text into dd-MM-yyyy and keeps the six characters after the date, so "yyyy-MM-dd
// hh:mm:ss" becomes "dd-MM-yyyy hh:mm" without the seconds, and a plain date gets nothing
// appended. Text whose first ten characters are not a date comes back unchanged.
QString ecra(const QString &iso)
{
    const QDate d = EngineTime::parseDate(iso.left(10));
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) + iso.mid(10, 6) : iso;
}

} // namespace

FrmEncerraMes::FrmEncerraMes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEncerraMes"));
    setWindowTitle(Processing::FechoMes::kTituloEcra);
    auto *raiz = new QVBoxLayout(this);

    auto *fraMes = new QGroupBox(QStringLiteral("Mês de Processamento"), this);
    fraMes->setObjectName(QStringLiteral("fraMes"));
    auto *form = new QFormLayout(fraMes);
    m_ano = new OptionListBox(fraMes);
    m_ano->setObjectName(QStringLiteral("eselAno"));
    // The year and month choices come from the session's option lists; their keys are the numbers
    // setMes writes and executa reads.
    m_ano->setOptionList(mainMod().optYears);
    m_mes = new OptionListBox(fraMes);
    m_mes->setObjectName(QStringLiteral("eselMes"));
    m_mes->setOptionList(mainMod().optMonths);
    m_periodo = new QLabel(fraMes);
    m_periodo->setObjectName(QStringLiteral("lblPeriodo"));
    form->addRow(QStringLiteral("Ano:"), m_ano);
    form->addRow(QStringLiteral("Mês:"), m_mes);
    form->addRow(QStringLiteral("Período:"), m_periodo);
    raiz->addWidget(fraMes);

    m_meses = new QTreeWidget(this);
    m_meses->setObjectName(QStringLiteral("lvwMeses"));
    m_meses->setRootIsDecorated(false);
    m_meses->setHeaderLabels({QStringLiteral("Ano"), QStringLiteral("Mês"),
                              QStringLiteral("Data Inicial"), QStringLiteral("Data Final"),
                              QStringLiteral("Encerrado em"), QStringLiteral("Utilizador")});
    m_meses->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    raiz->addWidget(new QLabel(QStringLiteral("Meses Encerrados:"), this));
    raiz->addWidget(m_meses, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    const auto botao = [&](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        botoes->addWidget(b);
        return b;
    };
    QPushButton *cmdEncerrar = botao("cmdEncerrar", QStringLiteral("Encerrar"));
    QPushButton *cmdReabrir = botao("cmdReabrir", QStringLiteral("Reabrir"));
    QPushButton *cmdFechar = botao("cmdFechar", QStringLiteral("Fechar"));
    raiz->addLayout(botoes);
    connect(cmdEncerrar, &QPushButton::clicked, this, [this] { encerrar(); });
    connect(cmdReabrir, &QPushButton::clicked, this, [this] { reabrir(); });
    connect(cmdFechar, &QPushButton::clicked, this, [this] {
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
    connect(m_ano, &OptionListBox::currentKeyChanged, this, [this] { mostraPeriodo(); });
    connect(m_mes, &OptionListBox::currentKeyChanged, this, [this] { mostraPeriodo(); });
    // Column 1 shows the month's name, so the month's number is read from the item's user data.
    connect(m_meses, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            setMes(item->text(0).toInt(), item->data(1, Qt::UserRole).toInt());
    });

    // The month before the current one: the one usually closed next.
    const QDate anterior = QDate::currentDate().addMonths(-1);
    // carrega fills the list and calls mostraPeriodo again, so a month that is already closed
    // shows as closed once the list exists.
    setMes(anterior.year(), anterior.month());
    carrega();
}

void FrmEncerraMes::setMes(int ano, int mes)
{
    m_ano->setCurrentKey(QString::number(ano));
    m_mes->setCurrentKey(QString::number(mes));
    mostraPeriodo();
}

void FrmEncerraMes::mostraPeriodo()
{
    const int mes = m_mes->currentKey().toInt();
    // With no month or no year chosen, the label is blanked instead of computing a period.
    if (mes < 1 || m_ano->currentKey().isEmpty()) {
        m_periodo->clear();
        return;
    }
    // A closed month shows the dates it was closed with; an open one those it would take now.
    for (int i = 0; i < m_meses->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_meses->topLevelItem(i);
        // The year matches on the text of column 0, and the month on the number in column 1's user
        // data.
        if (item->text(0) == m_ano->currentKey() && item->data(1, Qt::UserRole).toInt() == mes) {
            m_periodo->setText(item->text(2) + QStringLiteral(" a ") + item->text(3)
                               + QStringLiteral(" (Encerrado)"));
            return;
        }
    }
    const DateRange r = GetPeriodoMes(m_ano->currentKey(), mes);
    m_periodo->setText(ecra(r.firstText()) + QStringLiteral(" a ") + ecra(r.lastText()));
}

void FrmEncerraMes::carrega()
{
    // The list is cleared before reading, so a failed read inside runAction leaves it empty rather
    // than stale.
    m_meses->clear();
    Ui::runAction(this, [&] {
        MainMod &state = mainMod();
        for (const MonthLock::MesEncerrado &m :
             Processing::FechoMes::lista(state.sql->database(state.companyDbName))) {
            auto *item = new QTreeWidgetItem(
                m_meses, {m.Ano, EDiv::Meses(m.Mes), ecra(m.DataIni), ecra(m.DataFim),
                          ecra(QString(m.DataSys).replace(QLatin1Char('T'), QLatin1Char(' '))), m.Utilizador});
            item->setData(1, Qt::UserRole, m.Mes);
        }
    });
    mostraPeriodo();
}

QString FrmEncerraMes::encerrar()
{
    return executa(true);
}

QString FrmEncerraMes::reabrir()
{
    return executa(false);
}

// Returns empty when the user declines the question or cancels the password prompt, the refusal
// text when the password check or the close/reopen is refused, and otherwise the success message.
// Once runAction has run, the list is reloaded whatever the outcome.
QString FrmEncerraMes::executa(bool fechar)
{
    if (!Ui::Rights::check(this, fechar ? QStringLiteral("cmdEncerrar") : QStringLiteral("cmdReabrir")))
        return Tables::kAccessDenied;
    MainMod &state = mainMod();
    const QString ano = m_ano->currentKey();
    const int mes = m_mes->currentKey().toInt();
    const QString nome = EDiv::Meses(mes) + QStringLiteral(" de ") + ano;
    if (!Ui::askYesNo(this, windowTitle(),
                      (fechar ? QStringLiteral("Confirma o Encerramento do Mês de ")
                              : QStringLiteral("Confirma a Reabertura do Mês de "))
                          + nome + QStringLiteral("?")))
        return {};
    QString resultado;
    Ui::runAction(this, [&] {
        // The login confirms with its own password; an operating-system account has none here.
        const Credentials login{state.sql->credentials().login, {}, state.sql->credentials().integrated};
        if (!login.integrated) {
            const std::optional<Credentials> typed =
                Ui::FrmRequestPassword::ask(this, true, login.login);
            // A cancelled password prompt ends the action with an empty result.
            if (!typed)
                return;
            if (const auto recusa =
                    Processing::FechoMes::confirmaPassword(*state.sql, login, typed->password)) {
                Ui::tell(this, *recusa);
                resultado = recusa->text;
                return;
            }
        }
        const QSqlDatabase db = state.sql->database(state.companyDbName);
        // Only closing records who acted; reopening passes the year and month alone.
        const Processing::FechoMes::Resultado r =
            fechar ? Processing::FechoMes::encerra(db, ano, mes, state.actingLogin())
                   : Processing::FechoMes::reabre(db, ano, mes);
        if (r.recusa) {
            Ui::tell(this, *r.recusa);
            resultado = r.recusa->text;
            return;
        }
        resultado = (fechar ? QStringLiteral("Mês Encerrado!") : QStringLiteral("Mês Reaberto!"));
        Ui::tell(this, MessageKind::Information, windowTitle(), resultado);
    });
    carrega();
    return resultado;
}

namespace {
// The mnuEncerraMes menu entry builds a new screen each time it is used.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuEncerraMes"), [] { return new FrmEncerraMes; });
} // namespace

} // namespace Zv
