/*
 * Lists the access manager's terminals and runs commands on the selected one: register, rename,
 * store its use type, reset its users, synchronize, send firmware or a logo, and delete. Employees
 * dragged from the users screen onto a row are added to that terminal. The client in m_am is
 * fetched lazily by ready() and then kept. Its Terminais() list, refreshed by
 * Terminal_LoadTerminais() in load(), is what selectedTerminal() searches, so the tree rows and
 * that list must come from the same load. Each command button checks a right named after its
 * control before its member runs. Most commands end with load(), which rebuilds the tree and
 * restores the selection by terminal ID. The use type is stored in the company database through
 * TerminalUses, not on the server.
 */
#include "ui/terminals/frmconfiguranac3000terminais.h"

#include "session/mainmod.h"
#include "terminals/nacusers.h"
#include "terminals/tqclient.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/terminals/frmconfiguranacligacao.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/optionlistbox.h"
#include "users/eventlog.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

const QString kTitulo = QStringLiteral("Terminais NAC");
const QString kConfirma = QStringLiteral("Confirma?");
// Pairs of display name and patterns separated by "|"; dialogFilter() turns them into the file
// dialog's form.
const QString kFiltroImagens = QStringLiteral(
    "Todas as Imagens (*.bmp;*.gif;*.jpg)|*.bmp;*.gif;*.jpg| Windows BitMaps (*.bmp)|*.bmp|Gif's (*.gif)|*.gif|"
    "JPeg's(*.jpg)|*.jpg");

// The logo shipped with the program, sent back to a terminal on request.
const QString kLogoNac = QStringLiteral(":/terminals/LogoNac.bmp");

// Besides its text, ColId holds the terminal ID as UserRole data, and ColEstado holds the stored
// use type as UserRole data.
enum Col { ColId, ColEstado, ColNome, ColIp, ColObservacoes, ColMac, ColVersao };

// The image filter in the form the file dialog takes ("name (patterns);;…").
QString dialogFilter(const QString &filter)
{
    // For example "A (*.bmp)|*.bmp|B (*.gif)|*.gif" splits into four parts; the names at indexes 0
    // and 2 give "A (*.bmp);;B (*.gif)". The i + 1 < size test drops a trailing name that has no
    // patterns.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i].trimmed();
    return out.join(QStringLiteral(";;"));
}

// Every entry from this screen goes under the clock module.
void log(const QString &accao, const QString &text)
{
    EventLog::write(EventLog::ModRelogio, accao, text);
}

const Ui::CatalogueRegistration reg(QStringLiteral("frmConfiguraNac3000Terminais"),
                                    [] { return new FrmConfiguraNac3000Terminais; });

} // namespace

FrmConfiguraNac3000Terminais::FrmConfiguraNac3000Terminais(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraNac3000Terminais"));
    setWindowTitle(kTitulo);
    auto *layout = new QVBoxLayout(this);
    m_list = nacTerminalList(this,
                             {QStringLiteral("ID"), QStringLiteral("Estado"), QStringLiteral("Nome"), QStringLiteral("IP"),
                              QStringLiteral("Observações"), QStringLiteral("Mac"), QStringLiteral("Versão")},
                             {50, 110, 150, 110, 170});
    layout->addWidget(m_list, 1);

    auto *terminal = new QGroupBox(QStringLiteral("Terminal"), this);
    auto *grid = new QGridLayout(terminal);
    m_id = new QSpinBox(terminal);
    m_id->setObjectName(QStringLiteral("eintID"));
    // IDs start at 1, so a terminal registered here never takes 0, which selected() uses for "no
    // row".
    m_id->setRange(1, 9999);
    m_nome = new QLineEdit(terminal);
    m_nome->setObjectName(QStringLiteral("txtNome"));
    m_descricao = new QLineEdit(terminal);
    m_descricao->setObjectName(QStringLiteral("txtDescricao"));
    m_tipo = new OptionListBox(terminal);
    m_tipo->setObjectName(QStringLiteral("eselTipo"));
    m_tipo->setOptionList(kTiposTerminal);
    m_ficheiro = new QLineEdit(terminal);
    m_ficheiro->setObjectName(QStringLiteral("txtFicheiro"));
    grid->addWidget(new QLabel(QStringLiteral("ID :"), terminal), 0, 0);
    grid->addWidget(m_id, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tipo :"), terminal), 0, 2);
    grid->addWidget(m_tipo, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nome :"), terminal), 1, 0);
    grid->addWidget(m_nome, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Descrição :"), terminal), 1, 2);
    grid->addWidget(m_descricao, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Firmware :"), terminal), 2, 0);
    auto *file = new QHBoxLayout;
    file->addWidget(m_ficheiro, 1);
    QPushButton *browse = namedButton(terminal, QStringLiteral("cmdProcurar"), QStringLiteral("..."), file);
    grid->addLayout(file, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(terminal);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    // Each entry is the control name, which is also the right checked, the caption, and the member
    // run on click.
    const QList<std::tuple<const char *, const char *, void (FrmConfiguraNac3000Terminais::*)()>> actions = {
        {"cmdRegistar", "Registar", &FrmConfiguraNac3000Terminais::registar},
        {"cmdActualizar", "Actualizar", &FrmConfiguraNac3000Terminais::actualizar},
        {"cmdGravar", "Gravar Tipo", &FrmConfiguraNac3000Terminais::gravarTipo},
        {"cmdReset", "Reset", &FrmConfiguraNac3000Terminais::reset},
        {"cmdSincronizar", "Sincronizar", &FrmConfiguraNac3000Terminais::sincronizar},
        {"cmdFirmware", "Firmware", &FrmConfiguraNac3000Terminais::firmware},
        {"cmdEliminar", "Eliminar", &FrmConfiguraNac3000Terminais::eliminar},
    };
    for (const auto &[name, text, action] : actions) {
        QPushButton *b = namedButton(this, QLatin1String(name), QString::fromUtf8(text), buttons);
        const QString control = QLatin1String(name);
        connect(b, &QPushButton::clicked, this, [this, control, action] {
            if (Ui::Rights::check(this, control))
                (this->*action)();
        });
    }
    QPushButton *logoButton = namedButton(this, QStringLiteral("cmdLogo"), QStringLiteral("Logótipo"), buttons);
    QPushButton *logoOriginalButton =
        namedButton(this, QStringLiteral("cmdLogoOriginal"), QStringLiteral("Logótipo Original"), buttons);
    buttons->addStretch();
    QPushButton *refresh = namedButton(this, QStringLiteral("cmdRefrescar"), QStringLiteral("Refrescar"), buttons);
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), buttons);
    layout->addLayout(buttons);
    connect(logoButton, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdLogo")))
            logo(QString());
    });
    connect(logoOriginalButton, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdLogoOriginal")))
            logoOriginal();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        // No filter here, so any file can be chosen as firmware.
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Firmware"));
        if (!f.isEmpty())
            m_ficheiro->setText(f);
    });
    connect(refresh, &QPushButton::clicked, this, &FrmConfiguraNac3000Terminais::load);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &FrmConfiguraNac3000Terminais::showSelected);
    // Drops land on the viewport, so both it and the tree accept them, and eventFilter() decides
    // what is taken.
    m_list->setAcceptDrops(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->viewport()->installEventFilter(this);
    resize(900, 560);
    // Without a database connection and an open company, the list starts empty until Refrescar is
    // pressed.
    if (mainMod().sql && !mainMod().companyDbName.isEmpty())
        load();
}

bool FrmConfiguraNac3000Terminais::ready()
{
    // The client is fetched once per screen; later calls return here, so the signal connections
    // below are made only once.
    if (m_am)
        return true;
    // When no client is returned, the commands return without acting, and the next command tries
    // again.
    m_am = nacClient(this, kTitulo);
    if (!m_am)
        return false;
    // The client is shared: its progress reaches this screen through one connection made here.
    connect(m_am.get(), &AccessManagerClient::TerminalSyncProgress, this, [this](int terminal, int progress) {
        m_status->setText(QStringLiteral("Terminal %1: %2%").arg(terminal).arg(progress));
    });
    connect(m_am.get(), &AccessManagerClient::TerminalSyncComplete, this,
            [this](int terminal) { m_status->setText(QStringLiteral("Terminal %1 sincronizado.").arg(terminal)); });
    return true;
}

bool FrmConfiguraNac3000Terminais::load()
{
    // Taken before clear(), which drops the current item.
    const int keep = selected();
    m_list->clear();
    // Without a client the tree stays empty.
    if (!ready())
        return false;
    // The server's list is refreshed first; on failure the error is shown and the tree stays
    // empty.
    if (!m_am->Terminal_LoadTerminais()) {
        tellNacError(this, kTitulo, *m_am);
        return false;
    }
    bool ok = false;
    Ui::runAction(this, [&] {
        // Use types are read once per load and matched to each terminal by ID.
        const TerminalUses uses = TerminalUses::read(nacCompanyDb());
        for (const cAcServerTerm &t : m_am->Terminais()) {
            auto *item = new QTreeWidgetItem(m_list);
            // The ID is kept as data, so select() and selected() do not depend on the shown text.
            item->setData(ColId, Qt::UserRole, t.ID);
            item->setText(ColId, QString::number(t.ID));
            item->setText(ColEstado, terminalStatusText(t.Status));
            item->setText(ColNome, t.TermName);
            item->setText(ColIp, t.IpAddr);
            item->setText(ColObservacoes, t.Description);
            item->setText(ColMac, t.MacAddr);
            // For example version "2" with minor "15" shows "2.15"; an empty minor shows just "2".
            item->setText(ColVersao, t.FWMinorVersion.isEmpty() ? t.FWVersion : t.FWVersion + QLatin1Char('.') + t.FWMinorVersion);
            // The use type stored for company 0, read back by showSelected() to set the type
            // selector.
            item->setData(ColEstado, Qt::UserRole, int(uses.use(0, t.ID)));
            // Only a terminal in a state other than normal gets a red status.
            if (t.Status != kTerminalNormal)
                item->setForeground(ColEstado, QColor(Qt::red));
        }
        ok = true;
    });
    // The count covers the rows added, including those added before a failure inside runAction.
    m_status->setText(QStringLiteral("%1 terminais").arg(m_list->topLevelItemCount()));
    // If the kept terminal is no longer listed, no row matches and nothing is selected.
    select(keep);
    return ok;
}

int FrmConfiguraNac3000Terminais::selected() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    // 0 stands for "no current row".
    return item ? item->data(ColId, Qt::UserRole).toInt() : 0;
}

void FrmConfiguraNac3000Terminais::select(int terminalId)
{
    // The loop does not stop at the first match; with two rows sharing an ID, the last one becomes
    // current.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(ColId, Qt::UserRole).toInt() == terminalId)
            m_list->setCurrentItem(m_list->topLevelItem(i));
}

// Points into the client's list, which the next Terminal_LoadTerminais() rebuilds; the commands
// copy the ID before any call that may reload it.
const cAcServerTerm *FrmConfiguraNac3000Terminais::selectedTerminal() const
{
    if (!m_am)
        return nullptr;
    const int id = selected();
    for (const cAcServerTerm &t : m_am->Terminais())
        if (t.ID == id && id != 0)
            return &t;
    return nullptr;
}

void FrmConfiguraNac3000Terminais::showSelected()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    const cAcServerTerm *t = selectedTerminal();
    // clear() in load() fires currentItemChanged with no item, and that case must leave the fields
    // alone.
    if (!item || !t)
        return;
    m_id->setValue(t->ID);
    m_nome->setText(t->TermName);
    m_descricao->setText(t->Description);
    // The type shown comes from the local use stored on the row, not from the server.
    m_tipo->setCurrentKey(QString::number(item->data(ColEstado, Qt::UserRole).toInt()));
}

void FrmConfiguraNac3000Terminais::registar()
{
    // Unlike the other commands, registering needs no selected row, so it fetches the client
    // itself.
    if (!ready())
        return;
    const int id = m_id->value();
    // The duplicate check uses the list from the last load, not a fresh query.
    for (const cAcServerTerm &t : m_am->Terminais())
        if (t.ID == id) {
            Ui::tell(this, MessageKind::Information, kTitulo, QStringLiteral("Terminal já Registado!"));
            return;
        }
    // The terminal gets a default name, for example "Terminal 7" for ID 7.
    if (!m_am->Terminal_EnrolTerminal(id, QStringLiteral("Terminal ") + QString::number(id))) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    log(EventLog::AccNovo, QStringLiteral("Registo do Terminal ") + QString::number(id));
    load();
    // load() restored the old selection; the new terminal is selected instead.
    select(id);
}

void FrmConfiguraNac3000Terminais::actualizar()
{
    const cAcServerTerm *t = selectedTerminal();
    if (!t || !Ui::askYesNo(this, kTitulo, QStringLiteral("Confrma?")))
        return;
    const int id = t->ID;
    if (!m_am->Terminal_UpdateTerminalInfo(id, m_nome->text().trimmed(), m_descricao->text().trimmed())) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    log(EventLog::AccAlterar, QStringLiteral("Actualização do Terminal ") + QString::number(id));
    load();
}

void FrmConfiguraNac3000Terminais::gravarTipo()
{
    const cAcServerTerm *t = selectedTerminal();
    if (!t)
        return;
    const int id = t->ID;
    const int tipo = m_tipo->currentKey().toInt();
    Ui::runAction(this, [&] {
        // A local write for company 0 only; the server is not called, so no server error can come
        // from here.
        TerminalUses::write(nacCompanyDb(), 0, id, TerminalUse(tipo));
        log(EventLog::AccAlterar, QStringLiteral("Tipo do Terminal %1: %2").arg(id).arg(m_tipo->currentText()));
    });
    // The tree is reloaded even when the write failed inside runAction.
    load();
}

void FrmConfiguraNac3000Terminais::reset()
{
    const cAcServerTerm *t = selectedTerminal();
    if (!t)
        return;
    const int id = t->ID;
    Ui::tell(this, MessageKind::Warning, kTitulo,
             QStringLiteral("Ao Fazer o Reset , Apaga todos os utilizadores na memória do terminal!"));
    // The warning is shown first, then the user must confirm before all users are deleted from the
    // terminal.
    if (!Ui::askYesNo(this, kTitulo, kConfirma))
        return;
    if (!m_am->Terminal_DeleteAllUsersInTerminal(id)) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    log(EventLog::AccEliminar, QStringLiteral("Reset do Terminal ") + QString::number(id));
    load();
}

void FrmConfiguraNac3000Terminais::sincronizar()
{
    const cAcServerTerm *t = selectedTerminal();
    if (!t)
        return;
    const int id = t->ID;
    // This only starts the synchronization; its progress and end arrive through the signals
    // connected in ready().
    if (!m_am->Terminal_SyncronizeTerminal(id)) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    log(EventLog::AccAlterar, QStringLiteral("Sincronização do Terminal ") + QString::number(id));
    // The status starts at 0% until the first progress signal replaces it.
    m_status->setText(QStringLiteral("Terminal %1: 0%").arg(id));
}

void FrmConfiguraNac3000Terminais::firmware()
{
    const cAcServerTerm *t = selectedTerminal();
    if (!t)
        return;
    const int id = t->ID;
    const QString file = m_ficheiro->text().trimmed();
    if (file.isEmpty()) {
        Ui::tell(this, MessageKind::Information, kTitulo, QStringLiteral("Tem que indicar um Ficheiro!"));
        return;
    }
    // The path must name an existing regular file; a folder is rejected here.
    if (!QFileInfo(file).isFile()) {
        Ui::tell(this, MessageKind::Information, kTitulo, QStringLiteral("Ficheiro Não Encontrado!"));
        return;
    }
    Ui::tell(this, MessageKind::Warning, kTitulo,
             QStringLiteral("Tenha em atenção que pode perder o acesso aos terminais, podendo ser necessário "
                            "reconfigura-los."));
    // Both warnings come before the single confirmation.
    Ui::tell(this, MessageKind::Warning, kTitulo,
             QStringLiteral("Este é um processo que deve ser executado em conformidade com as instruções da Korvo."));
    if (!Ui::askYesNo(this, kTitulo, kConfirma))
        return;
    if (!m_am->Terminal_UpdateFirmware(id, file)) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    log(EventLog::AccAlterar, QStringLiteral("Firmware do Terminal %1: %2").arg(id).arg(QFileInfo(file).fileName()));
}

void FrmConfiguraNac3000Terminais::logo(const QString &imageFile)
{
    const cAcServerTerm *t = selectedTerminal();
    if (!t)
        return;
    // Only terminals whose model is 5000 take a logo.
    if (t->Modelo != 5000) {
        Ui::tell(this, MessageKind::Information, kTitulo,
                 QStringLiteral("Esta opção só se encontra disponível para terminais NAC 5000!"));
        return;
    }
    const int id = t->ID;
    // An empty argument means asking the user for an image; logoOriginal() passes the bundled logo
    // instead.
    const QString image = imageFile.isEmpty() ? QFileDialog::getOpenFileName(this, QStringLiteral("Logótipo"), QString(),
                                                                              dialogFilter(kFiltroImagens))
                                              : imageFile;
    // A cancelled dialog returns an empty path, and nothing is sent.
    if (image.isEmpty())
        return;
    if (!m_am->Terminal_UpdateLogo(id, image)) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    log(EventLog::AccAlterar, QStringLiteral("Logótipo do Terminal %1: %2").arg(id).arg(QFileInfo(image).fileName()));
}

void FrmConfiguraNac3000Terminais::logoOriginal()
{
    logo(kLogoNac);
}

namespace {

// The employees' list of the users screen, when it is what is dragged.
QTreeWidget *draggedEmployees(QDropEvent *event)
{
    // Only a tree named lvwEmpregados counts as a source; drags from any other widget are refused.
    auto *source = qobject_cast<QTreeWidget *>(event->source());
    return source && source->objectName() == QLatin1String("lvwEmpregados") ? source : nullptr;
}

} // namespace

bool FrmConfiguraNac3000Terminais::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only handles the tree's viewport; every other object gets the default handling.
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *drag = static_cast<QDropEvent *>(event);
        if (draggedEmployees(drag))
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Consumed, so the tree's own drag handling never runs on this viewport.
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        QTreeWidget *source = draggedEmployees(drop);
        // The row under the cursor is the target; a drop on empty space adds nothing.
        const QTreeWidgetItem *target = m_list->itemAt(drop->position().toPoint());
        if (!source || !target)
            return true;
        QStringList codes;
        // Column 0 of each selected row in the source tree is taken as the employee code.
        for (const QTreeWidgetItem *item : source->selectedItems())
            codes << item->text(0);
        // The drop is accepted before the right check, so the drag ends normally even when the
        // right is refused.
        drop->acceptProposedAction();
        if (Ui::Rights::check(this, QStringLiteral("lvwNACS")))
            adicionarEmpregados(target->text(ColId).toInt(), codes);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool FrmConfiguraNac3000Terminais::adicionarEmpregados(int terminalId, const QStringList &codes)
{
    if (codes.isEmpty() || !ready())
        return false;
    // Reloaded so that the check below uses the terminal's status now, which may differ from the
    // listed one.
    if (!m_am->Terminal_LoadTerminais()) { // the state now, not the one listed
        tellNacError(this, kTitulo, *m_am);
        return false;
    }
    const auto t = std::find_if(m_am->Terminais().cbegin(), m_am->Terminais().cend(),
                                [&](const cAcServerTerm &x) { return x.ID == terminalId; });
    // A terminal missing from the fresh list is refused the same way as one not in normal mode.
    if (t == m_am->Terminais().cend() || t->Status != kTerminalNormal) {
        Ui::tell(this, MessageKind::Information, kTitulo, QStringLiteral("Este Terminal não está em modo NORMAL!"));
        return false;
    }
    const QString key = m_am->companyKey();
    // One code mapping to the administrator's terminal user ID refuses the whole batch, before
    // anything is added.
    if (std::any_of(codes.cbegin(), codes.cend(),
                    [&](const QString &code) { return terminalUserId(key, code) == kAdministradorId; })) {
        Ui::tell(this, MessageKind::Information, kTitulo, QStringLiteral("Não pode adicionar o administrador!"));
        return false;
    }
    bool added = false;
    Ui::runAction(this, [&] {
        // The employees come in the order of the employee list, not the order of the codes; codes
        // with no matching employee are skipped without a message.
        for (const NacEmployee &e : nacEmployees(nacCompanyDb(), Reports::EmployeeFilter())) {
            if (!codes.contains(e.codigo))
                continue;
            // The first failure stops the loop; employees already put on the terminal stay there,
            // and the method returns false.
            if (!putNacUserOnTerminal(*m_am, e, terminalId)) {
                tellNacError(this, kTitulo, *m_am);
                return;
            }
            EventLog::write(EventLog::ModRelogio, EventLog::AccNovo,
                            QStringLiteral("Adicionou o Empregado %1 ao Terminal %2").arg(e.codigo).arg(terminalId));
        }
        added = true;
    });
    return added;
}

void FrmConfiguraNac3000Terminais::eliminar()
{
    const cAcServerTerm *t = selectedTerminal();
    if (!t)
        return;
    const int id = t->ID;
    QStringList users;
    // The terminal's users are asked from the server, not taken from the cached list.
    if (!m_am->Terminal_GetTerminalUserList(id, &users)) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    // Only a terminal with no users can be deleted.
    if (!users.isEmpty()) {
        Ui::tell(this, MessageKind::Information, kTitulo, QStringLiteral("Não pode eliminar um Terminal com Utilizadores!"));
        return;
    }
    if (!Ui::askYesNo(this, kTitulo, kConfirma))
        return;
    if (!m_am->Terminal_DeleteTerminal(id)) {
        tellNacError(this, kTitulo, *m_am);
        return;
    }
    log(EventLog::AccEliminar, QStringLiteral("Eliminação do Terminal ") + QString::number(id));
    load();
}

} // namespace Zv::Terminals
