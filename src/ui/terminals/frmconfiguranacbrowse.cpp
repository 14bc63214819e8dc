/*
 * Lists the company's employees, narrowed by an EmployeeFilterBox, against one terminal picked in
 * a combo box, showing for each whether they are blocked, configured on that terminal, and
 * administrators. The combo is filled once at construction from the server's terminal list, and
 * each item carries the terminal id as its data. load rebuilds the rows while keeping the
 * selection, matched by employee code. Adding, removing and changing authentication each work on
 * selectedEmployees, which maps the selected rows back to the NacEmployee records kept in
 * m_employees. Each of these actions logs its changes to EventLog, stops at the first server
 * failure and ends with load. Rows can be dragged out but accept no drops.
 */
#include "ui/terminals/frmconfiguranacbrowse.h"

#include "base/ediv.h"
#include "session/mainmod.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/reports/employeefilterbox.h"
#include "ui/terminals/frmconfiguranacligacao.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/optionlistbox.h"
#include "users/eventlog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

const QString kTitulo = QStringLiteral("Utilizadores NAC");
// key:label option lists. Privilege key 1 is the one the Admin column tests, via privilegio == 1.
const QString kPrivilegios = QStringLiteral("3:Utilizador;1:Administrador;");
const QString kSimNao = QStringLiteral("1:Sim;0:Não;");

enum Col { ColCodigo, ColNome, ColEstab, ColDep, ColSec, ColCategoria, ColBloqueado, ColConfigurado, ColAdmin };

// Turns the flag into the key "1" or "0" of kSimNao and lets EDiv::eselChave pick that entry's
// text for the cell.
QString simNao(bool value)
{
    return EDiv::eselChave(kSimNao, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Two forms are entered in the catalogue, each with a factory that builds a new instance on each
// call.
const Ui::CatalogueRegistration regBrowse(QStringLiteral("frmConfiguraNACBrowse"),
                                          [] { return new FrmConfiguraNACBrowse; });
const Ui::CatalogueRegistration regTipo(QStringLiteral("frmConfiguraNacBrowseTipoAuth"),
                                        [] { return new FrmConfiguraNacBrowseTipoAuth; });

} // namespace

FrmConfiguraNacBrowseTipoAuth::FrmConfiguraNacBrowseTipoAuth(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConfiguraNacBrowseTipoAuth"));
    setWindowTitle(QStringLiteral("Tipo de Autenticação"));
    auto *form = new QFormLayout(this);
    m_tipo = new OptionListBox(this);
    m_tipo->setObjectName(QStringLiteral("eselTipoAutenticacao"));
    m_tipo->setOptionList(kTiposAutenticacao);
    m_privilegio = new OptionListBox(this);
    m_privilegio->setObjectName(QStringLiteral("eselPrivilegio"));
    m_privilegio->setOptionList(kPrivilegios);
    form->addRow(QStringLiteral("Tipo de Autenticação :"), m_tipo);
    form->addRow(QStringLiteral("Privilégio :"), m_privilegio);
    form->addRow(okCancelButtons(this));
}

// QString::toInt yields 0 when the current key is empty or not a number, so an unset choice reads
// as 0; the same holds for privilegio.
int FrmConfiguraNacBrowseTipoAuth::tipoAut() const
{
    return m_tipo->currentKey().toInt();
}

int FrmConfiguraNacBrowseTipoAuth::privilegio() const
{
    return m_privilegio->currentKey().toInt();
}

FrmConfiguraNACBrowse::FrmConfiguraNACBrowse(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraNACBrowse"));
    setWindowTitle(kTitulo);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_filter = new Ui::EmployeeFilterBox(true, this);
    top->addWidget(m_filter, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Terminal :"), this));
    m_terminal = new QComboBox(this);
    m_terminal->setObjectName(QStringLiteral("cboTerminal"));
    m_terminal->setMinimumWidth(200);
    side->addWidget(m_terminal);
    QPushButton *filtrar = namedButton(this, QStringLiteral("cmdFiltrar"), QStringLiteral("Filtrar"), side);
    side->addStretch();
    top->addLayout(side);
    layout->addLayout(top);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvwEmpregados"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Extended selection lets every action below work on many employees at once.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setDragEnabled(true); // onto a terminal of the terminals screen
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Estab."),
                             QStringLiteral("Dep."), QStringLiteral("Secção"), QStringLiteral("Categoria"),
                             QStringLiteral("Bloqueado"), QStringLiteral("Configurado"), QStringLiteral("Admin")});
    m_list->setColumnWidth(ColCodigo, 60);
    m_list->setColumnWidth(ColNome, 220);
    for (int c : {ColEstab, ColDep, ColSec})
        m_list->setColumnWidth(c, 55);
    layout->addWidget(m_list, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    QPushButton *add = namedButton(this, QStringLiteral("cmdAddNac"), QStringLiteral("Adicionar ao NAC"), buttons);
    QPushButton *remove = namedButton(this, QStringLiteral("cmdRemover"), QStringLiteral("Retirar do NAC"), buttons);
    QPushButton *auth = namedButton(this, QStringLiteral("cmdAltAuth"), QStringLiteral("Tipo de Autenticação..."), buttons);
    buttons->addStretch();
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), buttons);
    layout->addLayout(buttons);
    connect(filtrar, &QPushButton::clicked, this, [this] {
        if (m_filter->check())
            load();
    });
    // activated fires only on a user's choice, not on setCurrentIndex. This is why selectTerminal
    // calls load itself.
    connect(m_terminal, &QComboBox::activated, this, &FrmConfiguraNACBrowse::load);
    connect(add, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdAddNac")))
            adicionar();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdRemover")))
            remover();
    });
    connect(auth, &QPushButton::clicked, this, [this] {
        // The dialog opens only when at least one employee is selected, since its choice applies
        // to the selection.
        if (!Ui::Rights::check(this, QStringLiteral("cmdAltAuth")) || selectedEmployees().isEmpty())
            return;
        FrmConfiguraNacBrowseTipoAuth dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            alterarAutenticacao(dialog.tipoAut(), dialog.privilegio());
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(960, 600);
    // With a session, the terminals are read once. The error is told only when a client exists,
    // because tellNacError needs one. load runs either way, so with no terminal the employees
    // still show, all marked not configured.
    if (mainMod().sql && !mainMod().companyDbName.isEmpty()) {
        if (ready() && m_am->Terminal_LoadTerminais())
            for (const cAcServerTerm &t : m_am->Terminais())
                m_terminal->addItem(QStringLiteral("%1 - %2").arg(t.ID).arg(t.TermName), t.ID);
        else if (m_am)
            tellNacError(this, kTitulo, *m_am);
        load();
    }
}

bool FrmConfiguraNACBrowse::ready()
{
    if (!m_am)
        m_am = nacClient(this, kTitulo);
    return bool(m_am);
}

void FrmConfiguraNACBrowse::selectTerminal(int terminalId)
{
    // findData gives -1 for an unknown id, which clears the combo's choice. terminal() then
    // returns 0 and load shows no terminal membership.
    m_terminal->setCurrentIndex(m_terminal->findData(terminalId));
    load();
}

int FrmConfiguraNACBrowse::terminal() const
{
    // An empty choice gives an invalid QVariant, read as 0; every action treats 0 as "no
    // terminal".
    return m_terminal->currentData().toInt();
}

void FrmConfiguraNACBrowse::selectEmployees(const QStringList &codes)
{
    // Matching is by code. Given codes not in the list are ignored, and rows whose code is not
    // given are deselected.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setSelected(codes.contains(m_list->topLevelItem(i)->text(ColCodigo)));
}

void FrmConfiguraNACBrowse::load()
{
    // The selected codes are saved before the clear, so the same employees are selected again
    // after the rows are rebuilt, e.g. after a new filter.
    const QSet<QString> keep = [this] {
        QSet<QString> codes;
        for (const QTreeWidgetItem *item : m_list->selectedItems())
            codes << item->text(ColCodigo);
        return codes;
    }();
    m_list->clear();
    QSet<QString> onTerminal;
    // Membership is asked only when a client already exists and a terminal is chosen; load never
    // creates a client. When the server fails, the error is told and every row shows "Não" for
    // configured.
    if (m_am && terminal() != 0) {
        QStringList codes;
        if (m_am->Terminal_GetTerminalUserList(terminal(), &codes))
            onTerminal = QSet<QString>(codes.cbegin(), codes.cend());
        else
            tellNacError(this, kTitulo, *m_am);
    }
    Ui::runAction(this, [&] {
        // m_employees is replaced along with the rows. selectedEmployees relies on each row's code
        // being found in it, so the two must always be rebuilt together.
        m_employees = nacEmployees(nacCompanyDb(), m_filter->filter());
        for (const NacEmployee &e : std::as_const(m_employees)) {
            auto *item = new QTreeWidgetItem(m_list);
            item->setText(ColCodigo, e.codigo);
            item->setText(ColNome, e.nome);
            item->setText(ColEstab, e.estabelecimento);
            item->setText(ColDep, e.departamento);
            item->setText(ColSec, e.seccao);
            item->setText(ColCategoria, e.categoria);
            item->setText(ColBloqueado, simNao(e.bloqueado));
            item->setText(ColConfigurado, simNao(onTerminal.contains(e.codigo)));
            item->setText(ColAdmin, simNao(e.privilegio == 1));
            item->setSelected(keep.contains(e.codigo));
        }
    });
    // Counts the rows actually built, e.g. "42 empregados".
    m_status->setText(QStringLiteral("%1 empregados").arg(m_list->topLevelItemCount()));
}

QList<NacEmployee> FrmConfiguraNACBrowse::selectedEmployees() const
{
    // Codes go into a set and m_employees is then walked in its own order. The result therefore
    // follows the list order, holds each employee once, and ignores the order of selection.
    QSet<QString> codes;
    for (const QTreeWidgetItem *item : m_list->selectedItems())
        codes << item->text(ColCodigo);
    QList<NacEmployee> list;
    for (const NacEmployee &e : m_employees)
        if (codes.contains(e.codigo))
            list << e;
    return list;
}

void FrmConfiguraNACBrowse::adicionar()
{
    const QList<NacEmployee> employees = selectedEmployees();
    const int node = terminal();
    // Returns quietly when nothing is selected or no terminal is chosen. The client and the
    // confirmation are checked only after that.
    if (employees.isEmpty() || node == 0 || !ready()
        || !Ui::askYesNo(this, kTitulo, QStringLiteral("Pretende inserir/actualizar os utilizadores no NAC?")))
        return;
    // The terminals are reloaded so the status test uses the server's current state, not the one
    // read at construction.
    if (!m_am->Terminal_LoadTerminais()) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    const auto t = std::find_if(m_am->Terminais().cbegin(), m_am->Terminais().cend(),
                                [&](const cAcServerTerm &x) { return x.ID == node; });
    // Only a terminal in normal mode accepts changes. A terminal the server no longer lists is
    // refused with the same message.
    if (t == m_am->Terminais().cend() || t->Status != kTerminalNormal) {
        Ui::tell(this, MessageKind::Information, kTitulo,
                 QStringLiteral("Este Terminal não está em modo Normal.") + QLatin1Char('\n')
                     + QStringLiteral("Não pode fazer alterações!"));
        return;
    }
    // The first failure is told and ends the loop. Employees already written stay added and
    // logged; the later ones are not tried.
    for (const NacEmployee &e : employees) {
        if (!putNacUserOnTerminal(*m_am, e, node)) {
            tellNacError(this, kTitulo, *m_am);
            break;
        }
        EventLog::write(EventLog::ModRelogio, EventLog::AccNovo,
                        QStringLiteral("Adicionou o Empregado %1 ao Terminal %2").arg(e.codigo).arg(node));
    }
    load();
}

void FrmConfiguraNACBrowse::remover()
{
    const QList<NacEmployee> employees = selectedEmployees();
    const int node = terminal();
    if (employees.isEmpty() || node == 0 || !ready()
        || !Ui::askYesNo(this, kTitulo, QStringLiteral("Pretende retirar os utilizadores do NAC?")))
        return;
    // The company key and the employee code together give the terminal user id for each employee.
    const QString key = m_am->companyKey();
    for (const NacEmployee &e : employees) {
        const QString userId = terminalUserId(key, e.codigo);
        if (userId == kAdministradorId) { // the terminal administrator stays on every terminal
            Ui::tell(this, MessageKind::Information, kTitulo,
                     QStringLiteral("O Código 9999999999 é reservado. Não pode retirar."));
            continue;
        }
        // Presence is checked first, so employees not on the terminal are skipped silently and are
        // not logged.
        bool present = false;
        if (!m_am->User_CheckUserInTerminal(userId, node, &present)) {
            tellNacError(this, kTitulo, *m_am);
            break;
        }
        if (!present)
            continue;
        // A failed removal is told and stops the loop; the employees removed before it stay
        // removed.
        if (!m_am->User_RemoveTerminalUser(userId, node)) {
            tellNacError(this, kTitulo, *m_am);
            break;
        }
        EventLog::write(EventLog::ModRelogio, EventLog::AccEliminar,
                        QStringLiteral("Eliminou o Empregado %1 do Terminal %2").arg(e.codigo).arg(node));
    }
    load();
}

// Not tied to the chosen terminal: it changes the user kept on the server and the employee's
// record in the company database.
void FrmConfiguraNACBrowse::alterarAutenticacao(int tipoAut, int privilegio)
{
    const QList<NacEmployee> employees = selectedEmployees();
    if (employees.isEmpty() || !ready()
        || !Ui::askYesNo(this, kTitulo,
                         QStringLiteral("Vai mudar o tipo de autenticação do(s) empregados(s) seleccionado(s)!")
                             + QLatin1Char('\n') + QStringLiteral("Confirma?")))
        return;
    const QString key = m_am->companyKey();
    // Taken by value, so setting tipoAut and privilegio changes only this copy; m_employees is
    // refreshed by load at the end.
    for (NacEmployee e : employees) {
        // An employee without credentials for the chosen type is told about and skipped; the
        // others go on.
        if (!hasCredentialsFor(e, tipoAut)) {
            Ui::tell(this, MessageKind::Information, kTitulo,
                     QStringLiteral("Não pode actualizar o empregado (%1).").arg(e.codigo));
            continue;
        }
        e.tipoAut = tipoAut;
        e.privilegio = privilegio;
        // Builds the server's user record from the changed copy and the company key, so UserID
        // matches what the terminals hold.
        const AcUser user = nacUser(e, key);
        bool exists = false;
        // The server first: a user it keeps is changed there, the others take it when added.
        if (!m_am->User_CheckUserInDB(user.UserID, &exists) || (exists && !m_am->User_UpdateUser(user))) {
            tellNacError(this, kTitulo, *m_am);
            break;
        }
        // Stays false unless the database write and the log entry reach their end. In that case
        // the loop stops, so a database failure is not repeated for every employee.
        bool stored = false;
        Ui::runAction(this, [&] {
            setNacAuthentication(nacCompanyDb(), e.codigo, tipoAut, privilegio);
            EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar,
                            QStringLiteral("Alterou o tipo de autenticação do Empregado %1 para %2").arg(e.codigo).arg(tipoAut));
            stored = true;
        });
        if (!stored)
            break;
    }
    // Reloading shows the new privilege in the Admin column.
    load();
}

} // namespace Zv::Terminals
