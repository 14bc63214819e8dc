/*
 * Shows each access-manager terminal with its state, address, current clock and names, together
 * with the last recorded clock synchronisation and the daily schedule held in the company
 * database. load fills both halves: the database part inside Ui::runAction, then the terminal part
 * through a client that ready() creates on first use. actualizar stores the daily schedule and
 * sincronizar sets the terminals' clocks now. Both end by calling load, so the list, the last run
 * and the claimed day show what the database and server hold afterwards. The two buttons that
 * change something pass a rights check first; Refrescar and Fechar do not.
 */
#include "ui/terminals/frmconfiguranac3000terminaissinc.h"

#include "db/csql.h"
#include "session/mainmod.h"
#include "terminals/clockschedule.h"
#include "terminals/clocksync.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/terminals/frmconfiguranacligacao.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/timeedit.h"
#include "users/eventlog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

const QString kTitulo = QStringLiteral("Sincronização da Hora dos Terminais");

// Column indexes in the order of the header labels given to nacTerminalList below; the two must
// stay in step.
enum Col { ColId, ColEstado, ColIp, ColDataHora, ColNome, ColDescricao };

// A namespace-scope object, so the form is entered in the catalogue during static initialisation,
// with a factory that builds a new instance on each call.
const Ui::CatalogueRegistration reg(QStringLiteral("frmConfiguraNac3000TerminaisSinc"),
                                    [] { return new FrmConfiguraNac3000TerminaisSinc; });

} // namespace

FrmConfiguraNac3000TerminaisSinc::FrmConfiguraNac3000TerminaisSinc(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraNac3000TerminaisSinc"));
    setWindowTitle(kTitulo);
    auto *layout = new QVBoxLayout(this);
    m_list = nacTerminalList(this,
                             {QStringLiteral("ID"), QStringLiteral("Estado"), QStringLiteral("IP"), QStringLiteral("Data/Hora"),
                              QStringLiteral("Nome"), QStringLiteral("Descrição")},
                             {50, 110, 110, 130, 150});
    layout->addWidget(m_list, 1);
    m_last = new QLabel(this);
    m_last->setObjectName(QStringLiteral("lblUltimaSinc"));
    layout->addWidget(m_last);

    auto *daily = new QGroupBox(QStringLiteral("Sincronização Automática"), this);
    auto *row = new QHBoxLayout(daily);
    m_active = new QCheckBox(QStringLiteral("Sincronizar diariamente às"), daily);
    m_active->setObjectName(QStringLiteral("chkEventoSinc"));
    m_time = new TimeEdit(daily);
    m_time->setObjectName(QStringLiteral("txtEventoSincTime"));
    m_claimed = new QLabel(daily);
    m_claimed->setObjectName(QStringLiteral("lblEventoSincDate"));
    row->addWidget(m_active);
    row->addWidget(m_time);
    row->addSpacing(16);
    row->addWidget(m_claimed, 1);
    layout->addWidget(daily);

    auto *buttons = new QHBoxLayout;
    QPushButton *sync = namedButton(this, QStringLiteral("cmdSincronizar"), QStringLiteral("Sincronizar Agora"), buttons);
    QPushButton *update = namedButton(this, QStringLiteral("cmdActualizar"), QStringLiteral("Actualizar"), buttons);
    buttons->addStretch();
    QPushButton *refresh = namedButton(this, QStringLiteral("cmdRefrescar"), QStringLiteral("Refrescar"), buttons);
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), buttons);
    layout->addLayout(buttons);
    connect(sync, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdSincronizar")))
            sincronizar();
    });
    connect(update, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdActualizar")))
            actualizar();
    });
    connect(refresh, &QPushButton::clicked, this, &FrmConfiguraNac3000TerminaisSinc::load);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(820, 520);
    // Data is read only when a database connection and a company are set; without a session the
    // form opens empty instead of querying.
    if (mainMod().sql && !mainMod().companyDbName.isEmpty())
        load();
}

// Creates the client on first use and keeps it in m_am. When nacClient yields none, it returns
// false and is tried again on the next call.
bool FrmConfiguraNac3000TerminaisSinc::ready()
{
    if (!m_am)
        m_am = nacClient(this, kTitulo);
    return bool(m_am);
}

// Returns the label's text, so it is empty when no synchronisation has been recorded.
QString FrmConfiguraNac3000TerminaisSinc::lastRun() const
{
    return m_last->text();
}

void FrmConfiguraNac3000TerminaisSinc::load()
{
    // Cleared before anything is read, so no stale rows remain when the database or the server
    // fails below.
    m_list->clear();
    Ui::runAction(this, [&] {
        const std::optional<LastClockSync> last = lastClockSync(nacCompanyDb());
        // A recorded run gives "Executado em dd-MM-yyyy hh:mm (user)", with ", automática" added
        // before the bracket when EventoAuto is set; with no recorded run the label is emptied.
        m_last->setText(last ? QStringLiteral("Executado em ") + last->DataSys.toString(QStringLiteral("dd-MM-yyyy hh:mm"))
                                   + QStringLiteral(" (") + last->Utilizador
                                   + (last->EventoAuto ? QStringLiteral(", automática)") : QStringLiteral(")"))
                             : QString());
        const ClockSchedule s = readClockSchedule(nacCompanyDb());
        m_active->setChecked(s.EventoSinc);
        m_time->setText(s.EventoSincTime);
        // EventoSincDate is parsed as yyyy-MM-dd. An empty or differently formatted value gives an
        // invalid date, and the label is left blank.
        const QDate claimed = QDate::fromString(s.EventoSincDate, QStringLiteral("yyyy-MM-dd"));
        m_claimed->setText(claimed.isValid() ? QStringLiteral("Último dia: ") + claimed.toString(QStringLiteral("dd-MM-yyyy"))
                                             : QString());
    });
    // The database half is already shown at this point, so it stays visible even when no client is
    // available; only the terminal rows stay empty.
    if (!ready())
        return;
    // The server's terminal list must be reloaded before Terminais() is read. On failure the error
    // is told and the list stays empty.
    if (!m_am->Terminal_LoadTerminais()) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    for (const cAcServerTerm &t : m_am->Terminais()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(ColId, QString::number(t.ID));
        item->setText(ColEstado, terminalStatusText(t.Status));
        item->setText(ColIp, t.IpAddr);
        // A failed or invalid clock read only leaves the Data/Hora cell blank; the row and the
        // rest of the loop go on.
        QDateTime clock;
        // A terminal out of order has no time to show.
        if (t.Status == kTerminalNormal && m_am->Terminal_GetClock(t.ID, &clock) && clock.isValid())
            item->setText(ColDataHora, clock.toString(QStringLiteral("dd-MM-yyyy hh:mm")));
        item->setText(ColNome, t.TermName);
        item->setText(ColDescricao, t.Description);
    }
}

void FrmConfiguraNac3000TerminaisSinc::actualizar()
{
    // An invalid time in the editor becomes an empty string. This is accepted only when the daily
    // synchronisation is switched off, in which case the empty time is what gets stored.
    const QString time = m_time->time().isValid() ? m_time->time().toString(QStringLiteral("hh:mm")) : QString();
    if (m_active->isChecked() && time.isEmpty()) {
        Ui::tell(this, MessageKind::Information, kTitulo, QStringLiteral("Tem que indicar a hora da sincronização!"));
        return;
    }
    if (!Ui::askYesNo(this, kTitulo, QStringLiteral("Confrma a actualização?")))
        return;
    // The schedule write and its log entry share one runAction. The log text names the chosen
    // time, or says that automatic synchronisation was turned off.
    Ui::runAction(this, [&] {
        writeClockSchedule(nacCompanyDb(), m_active->isChecked(), time);
        EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar,
                        m_active->isChecked() ? QStringLiteral("Sincronização automática da hora dos terminais às ") + time
                                              : QStringLiteral("Sincronização automática da hora dos terminais desligada"));
    });
    // Re-reading from the database makes the form show the stored schedule, not just what the user
    // typed.
    load();
}

void FrmConfiguraNac3000TerminaisSinc::sincronizar()
{
    if (!ready())
        return;
    Ui::runAction(this, [&] {
        // The SQL connection, company database name and client are passed as they are. Only an
        // error reported in r.erro is told, as a connection error message.
        const ClockSyncResult r = syncTerminalClocks(*mainMod().sql, mainMod().companyDbName, *m_am, false);
        if (r.erro)
            Ui::tell(this, MessageKind::Critical, kTitulo, connectionErrorMessage(*r.erro));
    });
    // Reloading after the run makes the Data/Hora column and the last-run label show the new
    // state.
    load();
}

} // namespace Zv::Terminals
