/*
 * Edits the workstations kept in the configuration database. The left side lists each posto with
 * its last access; the right side shows the selected posto's automatic sensor, its interval,
 * offline punching and the schedule types it serves. carrega refills the schedule types from the
 * company database and m_postos from the configuration database, then reselects by name. mostra
 * reads the current posto from m_postos by row index, so the tree rows and m_postos must stay in
 * the same order. adicionar, gravar and eliminar each check the right for their button first, make
 * the change and reload.
 */
#include "ui/settings/frmconfiguraposto.h"

#include "db/companies.h"
#include "db/csql.h"
#include "db/databasenames.h"
#include "db/sql.h"
#include "session/mainmod.h"
#include "tables/tablestore.h"
#include "ui/common/menuregistry.h"
#include "ui/settings/settingsscreens.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

using SettingsScreens::companyDb;
using SettingsScreens::configDb;

FrmConfiguraPosto::FrmConfiguraPosto(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraPosto"));
    setWindowTitle(QStringLiteral("Configuração dos Postos"));
    auto *raiz = new QHBoxLayout(this);
    auto *esquerda = new QVBoxLayout;
    m_lista = new QTreeWidget(this);
    m_lista->setObjectName(QStringLiteral("lvwPostos"));
    m_lista->setRootIsDecorated(false);
    m_lista->setHeaderLabels({QStringLiteral("Posto"), QStringLiteral("Último Acesso")});
    m_lista->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    esquerda->addWidget(m_lista, 1);
    auto *novo = new QHBoxLayout;
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("txtMachineName"));
    m_nome->setMaxLength(128);
    auto *cmdAdicionar = new QPushButton(QStringLiteral("Adicionar"), this);
    cmdAdicionar->setObjectName(QStringLiteral("cmdAdicionar"));
    auto *cmdEliminar = new QPushButton(QStringLiteral("Eliminar"), this);
    cmdEliminar->setObjectName(QStringLiteral("cmdEliminar"));
    novo->addWidget(m_nome, 1);
    novo->addWidget(cmdAdicionar);
    novo->addWidget(cmdEliminar);
    esquerda->addLayout(novo);
    raiz->addLayout(esquerda, 1);

    auto *direita = new QVBoxLayout;
    auto *form = new QFormLayout;
    m_sensor = new QCheckBox(QStringLiteral("Activar o Leitor Automaticamente"), this);
    m_sensor->setObjectName(QStringLiteral("chkActivaSensorAuto"));
    m_intervalo = new QSpinBox(this);
    m_intervalo->setObjectName(QStringLiteral("eintIntervaloActiva"));
    // QSpinBox clamps any stored IntervaloActiva outside 0 to 3600 when mostra shows it, and
    // gravar then saves the clamped value.
    m_intervalo->setRange(0, 3600);
    m_offline = new QCheckBox(QStringLiteral("Registar sem Ligação ao Servidor"), this);
    m_offline->setObjectName(QStringLiteral("chkRegistoOffline"));
    m_horarios = new QListWidget(this);
    m_horarios->setObjectName(QStringLiteral("lstHorarios"));
    form->addRow(QString(), m_sensor);
    form->addRow(QStringLiteral("Intervalo (segundos):"), m_intervalo);
    form->addRow(QString(), m_offline);
    form->addRow(QStringLiteral("Tipos de Horário:"), m_horarios);
    direita->addLayout(form, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    // The text gravar returns is dropped here, because gravar has already shown any refusal
    // itself.
    SettingsScreens::addSaveAndClose(this, botoes, [this] { gravar(); });
    direita->addLayout(botoes);
    raiz->addLayout(direita, 1);

    connect(cmdAdicionar, &QPushButton::clicked, this, [this] { adicionar(m_nome->text()); });
    connect(cmdEliminar, &QPushButton::clicked, this, [this] { eliminar(); });
    // Connected before the first carrega, so the clear and setCurrentItem calls made while
    // reloading also redisplay the settings.
    connect(m_lista, &QTreeWidget::currentItemChanged, this, [this] { mostra(); });
    carrega();
}

void FrmConfiguraPosto::carrega()
{
    // The selected name is taken before the clear, so the same posto is selected again after the
    // reload. When nothing is selected it is empty, and selecciona then picks the first row.
    const QString actual = m_lista->currentItem() ? m_lista->currentItem()->text(0) : QString();
    m_lista->clear();
    m_horarios->clear();
    Ui::runAction(this, [&] {
        // DISTINCT keeps one checkbox per schedule code, even if TiposHorarios holds several rows
        // with the same code. Every box starts unchecked, and mostra ticks the ones the posto
        // uses.
        QSqlQuery q = Sql::exec(companyDb(), QStringLiteral("SELECT DISTINCT Codigo FROM TiposHorarios "
                                                            "ORDER BY Codigo"));
        while (q.next()) {
            auto *item = new QListWidgetItem(q.value(0).toString(), m_horarios);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // If the action stops before this assignment, m_postos keeps the earlier list and the tree
        // is rebuilt from that list.
        m_postos = CompanySettings::postos(configDb());
    });
    // Rows are added in m_postos order, which is what lets mostra and gravar index the vector by
    // row. A posto with an invalid LastLogin shows an empty access column.
    for (const CompanySettings::Posto &p : m_postos)
        new QTreeWidgetItem(m_lista, {p.MachineName, p.LastLogin.isValid()
                                                          ? p.LastLogin.toString(QStringLiteral("dd-MM-yyyy hh:mm"))
                                                          : QString()});
    selecciona(actual);
}

void FrmConfiguraPosto::selecciona(const QString &nome)
{
    // Picks the row named nome, or the first row when nome is empty. After a reload, a name that
    // is not in the list leaves no row selected.
    for (int i = 0; i < m_lista->topLevelItemCount(); ++i)
        if (m_lista->topLevelItem(i)->text(0) == nome || (nome.isEmpty() && i == 0)) {
            m_lista->setCurrentItem(m_lista->topLevelItem(i));
            break;
        }
    // Called even when the selection did not change, so the controls show either the current row
    // or the defaults.
    mostra();
}

void FrmConfiguraPosto::mostra()
{
    // With no current row, a default-constructed Posto is shown, which clears the controls.
    const int i = m_lista->currentItem() ? m_lista->indexOfTopLevelItem(m_lista->currentItem()) : -1;
    const CompanySettings::Posto p = i >= 0 ? m_postos[std::size_t(i)] : CompanySettings::Posto();
    // Only the value 1 ticks automatic activation, but any nonzero RegistoOffline ticks offline.
    // gravar writes back 1 or 0 for both.
    m_sensor->setChecked(p.ActivaSensorAuto == 1);
    m_intervalo->setValue(p.IntervaloActiva);
    m_offline->setChecked(p.RegistoOffline != 0);
    // A code in ListaHorarios that has no matching checkbox is not shown, and gravar drops it
    // because it rebuilds the list from the boxes.
    for (int k = 0; k < m_horarios->count(); ++k)
        m_horarios->item(k)->setCheckState(p.ListaHorarios.contains(m_horarios->item(k)->text())
                                               ? Qt::Checked
                                               : Qt::Unchecked);
}

QString FrmConfiguraPosto::adicionar(const QString &nome)
{
    // Rights are checked against the object name of the button the command belongs to.
    if (!Ui::Rights::check(this, QStringLiteral("cmdAdicionar")))
        return Tables::kAccessDenied;
    QString resultado;
    Ui::runAction(this, [&] {
        // adicionaPosto returns an optional refusal; no refusal means the posto was added.
        if (const auto recusa = CompanySettings::adicionaPosto(configDb(), nome)) {
            Ui::tell(this, *recusa);
            resultado = recusa->text;
        }
    });
    // resultado is also empty when the action fails without a refusal, so the field is cleared and
    // the list reloaded in that case too.
    if (resultado.isEmpty()) {
        m_nome->clear();
        carrega();
        // Selects the new posto by its trimmed, upper-cased name, e.g. " pc01 " becomes "PC01".
        // This finds the row only if the name is listed in that form.
        selecciona(nome.trimmed().toUpper());
    }
    return resultado;
}

QString FrmConfiguraPosto::gravar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdGravar")))
        return Tables::kAccessDenied;
    // With no row selected, nothing is saved and the result is empty.
    const int i = m_lista->currentItem() ? m_lista->indexOfTopLevelItem(m_lista->currentItem()) : -1;
    if (i < 0)
        return {};
    // Starting from the stored posto keeps the fields this screen does not edit, such as
    // MachineName and LastLogin.
    CompanySettings::Posto p = m_postos[std::size_t(i)];
    p.ActivaSensorAuto = m_sensor->isChecked() ? 1 : 0;
    p.IntervaloActiva = m_intervalo->value();
    p.RegistoOffline = m_offline->isChecked() ? 1 : 0;
    // Rebuilt from the ticked boxes only, in the order they are listed.
    p.ListaHorarios.clear();
    for (int k = 0; k < m_horarios->count(); ++k)
        if (m_horarios->item(k)->checkState() == Qt::Checked)
            p.ListaHorarios << m_horarios->item(k)->text();
    if (!Ui::runAction(this, [&] { CompanySettings::gravaPosto(configDb(), p); }))
        return QStringLiteral("Erro");
    // The reload reselects the same posto, because carrega keeps the current name.
    carrega();
    return {};
}

QString FrmConfiguraPosto::eliminar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdEliminar")))
        return Tables::kAccessDenied;
    if (!m_lista->currentItem())
        return {};
    const QString nome = m_lista->currentItem()->text(0);
    // Answering no returns empty, the same as success.
    if (!Ui::askYesNo(this, windowTitle(), QStringLiteral("Confirma a Eliminação do Posto ") + nome + QStringLiteral("?")))
        return {};
    QString resultado;
    Ui::runAction(this, [&] {
        // Every company's employees: the workstations belong to the installation.
        CSql &sql = *mainMod().sql;
        // Begins with the open company's database, so it is always included.
        QList<QSqlDatabase> empresas{companyDb()};
        for (const Companies::Company &c : Companies::all(sql))
            if (companyDatabaseName(c.code) != mainMod().companyDbName && sql.CheckDatabase(companyDatabaseName(c.code)))
                empresas << sql.database(companyDatabaseName(c.code));
        if (const auto recusa = CompanySettings::eliminaPosto(configDb(), empresas, nome)) {
            Ui::tell(this, *recusa);
            resultado = recusa->text;
        }
    });
    // Reloads whether or not the deletion went through.
    carrega();
    return resultado;
}

namespace {
// Registers the screen under its menu key; each call of the factory builds a new screen.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuConfiguraPosto"), [] { return new FrmConfiguraPosto; });
} // namespace

} // namespace Zv
