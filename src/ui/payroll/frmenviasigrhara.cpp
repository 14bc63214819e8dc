/*
 * Screen that sends punches not yet sent, up to a chosen end date, to Sigrhara, showing how far
 * the run has got and what came of it. The constructor lays out the date field, a status label, a
 * progress bar and two buttons, then fills the default end date and the address line from the
 * stored link settings. The send button calls enviar, which checks the user's right, runs
 * HrLink::send inside Ui::runAction with a progress callback that drives the bar, and then shows
 * the counts and a final message.
 */
#include "ui/payroll/frmenviasigrhara.h"

#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/settings/settingsscreens.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv {

FrmEnviaSigrhara::FrmEnviaSigrhara(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEnviaSigrhara"));
    setWindowTitle(QStringLiteral("Envio de Picagens para o Sigrhara"));
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_dataFim = new DateEdit(this);
    m_dataFim->setObjectName(QStringLiteral("txtDataFim"));
    form->addRow(QStringLiteral("Enviar as Picagens até:"), m_dataFim);
    raiz->addLayout(form);
    m_estado = new QLabel(this);
    m_estado->setObjectName(QStringLiteral("lblEstado"));
    m_estado->setWordWrap(true);
    raiz->addWidget(m_estado);
    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName(QStringLiteral("prgEvolucao"));
    m_progresso->setValue(0);
    raiz->addWidget(m_progresso);
    raiz->addStretch(1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton *cmdEnviar = namedButton(this, QStringLiteral("cmdEnviar"), QStringLiteral("Enviar"), botoes);
    QPushButton *cmdFechar = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), botoes);
    raiz->addLayout(botoes);
    connect(cmdEnviar, &QPushButton::clicked, this, [this] { enviar(); });
    connect(cmdFechar, &QPushButton::clicked, this, [this] { SettingsScreens::fecha(this); });

    // Runs once at construction. Without stored settings only the date is filled and the status
    // label stays empty.
    Ui::runAction(this, [&] {
        MainMod &app = mainMod();
        const std::optional<HrLink::Settings> settings = HrLink::load(SettingsScreens::companyDb());
        // The end date comes from HrLink::defaultUntil, given the database server's date rather
        // than the local clock.
        m_dataFim->setDate(HrLink::defaultUntil(settings, app.sql->now().date()));
        if (settings)
            m_estado->setText(settings->url.isEmpty() ? QStringLiteral("Sem Endereço do Sigrhara Definido.")
                                                      : QStringLiteral("Endereço: ") + settings->url);
    });
}

std::optional<HrLink::Outcome> FrmEnviaSigrhara::enviar(HrClient *client)
{
    // A denied right returns nullopt before anything changes, so the progress bar and the enabled
    // state are left as they were.
    if (!Ui::Rights::check(this, QStringLiteral("cmdEnviar")))
        return std::nullopt;
    MainMod &app = mainMod();
    // The session's loginName is preferred, and actingLogin() is used only when that is empty.
    const QString login = app.loginName.isEmpty() ? app.actingLogin() : app.loginName;
    std::optional<HrLink::Outcome> outcome;
    m_progresso->setValue(0);
    // Disabling the whole screen during the run keeps the buttons and the date from being used
    // while processEvents repaints the bar.
    setEnabled(false);
    Ui::runAction(this, [&] {
        outcome = HrLink::send(*app.sql, app.companyDbName, login, m_dataFim->date(), client,
                               [this](int done, int total) {
                                   m_progresso->setMaximum(total);
                                   m_progresso->setValue(done);
                                   // User input is excluded, so the run cannot be started again or
                                   // the screen closed from inside the callback.
                                   QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                               });
    });
    setEnabled(true);
    // outcome stays empty when runAction did not finish the send, so no status or message is shown
    // here.
    if (!outcome)
        return outcome;
    // The counts line is written only when the run picked at least one punch. Otherwise the label
    // keeps its previous text.
    if (outcome->selected > 0)
        m_estado->setText(QStringLiteral("Enviadas: %1   Recusadas: %2   Sem Terminal ou Código: %3")
                              .arg(outcome->sent)
                              .arg(outcome->refused)
                              .arg(outcome->skipped));
    if (outcome->refusal)
        Ui::tell(this, *outcome->refusal);
    else
        Ui::tell(this, MessageKind::Information, QString(), HrLink::kMsgDone);
    return outcome;
}

namespace {
// The lambda makes a new, parentless screen each time it is called, under the menu key
// mnuEnviaSigrhara.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuEnviaSigrhara"), [] { return new FrmEnviaSigrhara; });
} // namespace

} // namespace Zv
