/*
 * Copies the chosen reference tables from another company's database into the open company's
 * database, either adding only new rows or replacing existing ones. For each table it then lists
 * the rows read, added, replaced and skipped. The constructor fills the tables from
 * TableCopy::tables and the source list from the companies this login can see. copiar turns those
 * choices into a TableCopy::Request, asks once about settings tables, runs TableCopy::copy and
 * shows the outcome. Only administrators may copy.
 */
#include "ui/settings/frmcopiatabelasempresas.h"

#include "base/ediv.h"
#include "db/companies.h"
#include "db/databasenames.h"
#include "session/mainmod.h"
#include "sync/tablecopy.h"
#include "tables/tablestore.h"
#include "users/accessrights.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/settings/settingsscreens.h"
#include "ui/widgets/optionlistbox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

FrmCopiaTabelasEmpresas::FrmCopiaTabelasEmpresas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCopiaTabelasEmpresas"));
    setWindowTitle(TableCopy::kCaption);
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_origem = new OptionListBox(this);
    m_origem->setObjectName(QStringLiteral("eselEmpresa"));
    form->addRow(QStringLiteral("Empresa de Origem:"), m_origem);
    raiz->addLayout(form);

    auto *meio = new QHBoxLayout;
    auto *caixaTabelas = new QGroupBox(QStringLiteral("Tabelas"), this);
    auto *colTabelas = new QVBoxLayout(caixaTabelas);
    m_tabelas = new QListWidget(caixaTabelas);
    m_tabelas->setObjectName(QStringLiteral("lstTabelas"));
    // The option list gives each table its label; the copy knows how to match its rows.
    MainMod &state = mainMod();
    for (const QString &tabela : TableCopy::tables()) {
        // The label comes from the optTables option list, keyed by table name, and the bare name
        // is shown when there is no label. copiar sends the name stored in UserRole, so a label
        // never reaches the copy.
        const QString rotulo = EDiv::eselChave(state.optTables, tabela);
        auto *item = new QListWidgetItem(rotulo.isEmpty() ? tabela : rotulo, m_tabelas);
        item->setData(Qt::UserRole, tabela);
        // Every table starts unchecked, so nothing is copied until the user ticks it.
        item->setCheckState(Qt::Unchecked);
    }
    colTabelas->addWidget(m_tabelas);
    auto *linhaMarcas = new QHBoxLayout;
    auto *cmdTodas = new QPushButton(QStringLiteral("Todas"), caixaTabelas);
    cmdTodas->setObjectName(QStringLiteral("cmdTodas"));
    auto *cmdInverter = new QPushButton(QStringLiteral("Inverter"), caixaTabelas);
    cmdInverter->setObjectName(QStringLiteral("cmdInverter"));
    linhaMarcas->addWidget(cmdTodas);
    linhaMarcas->addWidget(cmdInverter);
    linhaMarcas->addStretch(1);
    colTabelas->addLayout(linhaMarcas);
    meio->addWidget(caixaTabelas, 1);

    auto *direita = new QVBoxLayout;
    auto *caixaModo = new QGroupBox(QStringLiteral("Modo"), this);
    auto *colModo = new QVBoxLayout(caixaModo);
    m_soNovos = new QRadioButton(QStringLiteral("Só Registos Novos"), caixaModo);
    m_soNovos->setObjectName(QStringLiteral("optNovos"));
    // Only-new is the default mode, so existing rows are left alone unless Substituir is chosen.
    m_soNovos->setChecked(true);
    m_substituir = new QRadioButton(QStringLiteral("Substituir Registos Existentes"), caixaModo);
    m_substituir->setObjectName(QStringLiteral("optSubstituir"));
    colModo->addWidget(m_soNovos);
    colModo->addWidget(m_substituir);
    direita->addWidget(caixaModo);
    m_resultado = new QTreeWidget(this);
    m_resultado->setObjectName(QStringLiteral("lvwResultado"));
    m_resultado->setRootIsDecorated(false);
    m_resultado->setHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Lidos"), QStringLiteral("Novos"),
                                  QStringLiteral("Substituídos"), QStringLiteral("Ignorados")});
    m_resultado->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    direita->addWidget(m_resultado, 1);
    meio->addLayout(direita, 2);
    raiz->addLayout(meio, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto *cmdCopiar = new QPushButton(QStringLiteral("Copiar"), this);
    cmdCopiar->setObjectName(QStringLiteral("cmdCopiar"));
    auto *cmdFechar = new QPushButton(QStringLiteral("Fechar"), this);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    botoes->addWidget(cmdCopiar);
    botoes->addWidget(cmdFechar);
    raiz->addLayout(botoes);
    // marcaTodas(false) ticks every table and marcaTodas(true) flips each one.
    connect(cmdTodas, &QPushButton::clicked, this, [this] { marcaTodas(false); });
    connect(cmdInverter, &QPushButton::clicked, this, [this] { marcaTodas(true); });
    connect(cmdCopiar, &QPushButton::clicked, this, [this] { copiar(); });
    connect(cmdFechar, &QPushButton::clicked, this, [this] { SettingsScreens::fecha(this); });

    // The companies this login may enter, but the one open here.
    Ui::runAction(this, [&] {
        QString empresas;
        // An unrestricted subject sees every company. Otherwise visibleTo decides, and when it
        // returns nothing the source list stays empty.
        const auto visiveis = Access::sessionSubject().unrestricted ? std::optional(Companies::all(*state.sql))
                                                                   : Companies::visibleTo(*state.sql, state.loginName);
        if (visiveis)
            for (const Companies::Company &c : *visiveis)
                if (c.code != state.companyCode)
                    empresas += c.code + QLatin1Char(':') + c.code + QStringLiteral(" - ") + c.name + QLatin1Char(';');
        m_origem->setOptionList(empresas);
    });
}

void FrmCopiaTabelasEmpresas::marcaTodas(bool inverte)
{
    for (int i = 0; i < m_tabelas->count(); ++i) {
        QListWidgetItem *item = m_tabelas->item(i);
        // When inverting, checked becomes unchecked and any other state becomes checked; otherwise
        // every item is checked.
        const bool marcada = inverte ? item->checkState() != Qt::Checked : true;
        item->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
    }
}

QString FrmCopiaTabelasEmpresas::copiar()
{
    MainMod &state = mainMod();
    // Another company's rows come in: administrators only, as the menu offers it.
    if (!state.admin) {
        Ui::tell(this, MessageKind::Warning, QString(), Tables::kAccessDenied);
        return Tables::kAccessDenied;
    }
    const QString origem = m_origem->currentKey();
    // With no source chosen, the warning is shown and also returned.
    if (origem.isEmpty()) {
        const QString texto = QStringLiteral("Tem que Indicar a Empresa de Origem!");
        Ui::tell(this, MessageKind::Warning, windowTitle(), texto);
        return texto;
    }
    TableCopy::Request pedido;
    pedido.mode = m_substituir->isChecked() ? TableCopy::Mode::Replace : TableCopy::Mode::OnlyNew;
    pedido.login = state.actingLogin();
    pedido.sourceCompany = origem;
    // Tables go in list order; an empty selection is not refused here.
    for (int i = 0; i < m_tabelas->count(); ++i)
        if (m_tabelas->item(i)->checkState() == Qt::Checked)
            pedido.tables << m_tabelas->item(i)->data(Qt::UserRole).toString();
    // Asked only once, and only when a settings table is among those chosen; otherwise
    // replaceSettings keeps the Request's default.
    if (std::any_of(pedido.tables.cbegin(), pedido.tables.cend(), TableCopy::isSettingsTable))
        pedido.replaceSettings = Ui::askYesNo(this, windowTitle(), TableCopy::replaceSettingsQuestion());

    TableCopy::Outcome resultado;
    if (!Ui::runAction(this, [&] {
            // The source database is found by company code, and the destination is the open
            // company's database.
            resultado = TableCopy::copy(state.sql->database(companyDatabaseName(origem)),
                                        state.sql->database(state.companyDbName), pedido);
        }))
        return QStringLiteral("Erro");
    // On a refusal, the results from the previous run stay on screen, because the clear comes
    // after this check.
    if (resultado.refusal) {
        Ui::tell(this, *resultado.refusal);
        return resultado.refusal->text;
    }
    m_resultado->clear();
    for (const TableCopy::TableResult &r : resultado.results) {
        // Uses the same label lookup as the table list, so a row reads the same as its checkbox.
        const QString rotulo = EDiv::eselChave(state.optTables, r.table);
        new QTreeWidgetItem(m_resultado, {rotulo.isEmpty() ? r.table : rotulo, QString::number(r.read),
                                          QString::number(r.added), QString::number(r.replaced),
                                          QString::number(r.skipped)});
    }
    Ui::tell(this, MessageKind::Information, windowTitle(), QStringLiteral("Cópia Terminada!"));
    return {};
}

namespace {
// Registers the screen under its menu key, creating a new screen each time.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuCopiaTabelas"), [] { return new FrmCopiaTabelasEmpresas; });
} // namespace

} // namespace Zv
