#include "ui/settings/frmconfiguraatribuiutilpcs.h"

#include "db/csql.h"
#include "db/databasenames.h"
#include "session/mainmod.h"
#include "tables/tablestore.h"
#include "ui/common/menuregistry.h"
#include "ui/settings/settingsscreens.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/widgets/optionlistbox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

using SettingsScreens::companyDb;
using SettingsScreens::configDb;

FrmConfiguraAtribuiUtilPcs::FrmConfiguraAtribuiUtilPcs(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraAtribuiUtilPcs"));
    setWindowTitle(QStringLiteral("Atribuir Utilizadores a Postos"));
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_posto = new OptionListBox(this);
    m_posto->setObjectName(QStringLiteral("eselPosto"));
    // Builds a short filter field whose maximum length is the code width: 4, 2 and 4 characters.
    const auto campo = [&](const char *nome, int largura) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(largura);
        e->setMaximumWidth(120);
        return e;
    };
    m_estab = campo("txtEstabelecimento", 4);
    m_dep = campo("txtDepartamento", 2);
    m_seccao = campo("txtSeccao", 4);
    form->addRow(QStringLiteral("Posto:"), m_posto);
    form->addRow(QStringLiteral("Estabelecimento:"), m_estab);
    form->addRow(QStringLiteral("Departamento:"), m_dep);
    form->addRow(QStringLiteral("Secção:"), m_seccao);
    raiz->addLayout(form);

    m_lista = new QTreeWidget(this);
    m_lista->setObjectName(QStringLiteral("lvwEmpregados"));
    m_lista->setRootIsDecorated(false);
    m_lista->setHeaderLabels({QStringLiteral("Pode Registar"), QStringLiteral("Código"),
                              QStringLiteral("Nome"), QStringLiteral("Controla Postos")});
    m_lista->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    raiz->addWidget(m_lista, 1);

    auto *botoes = new QHBoxLayout;
    const auto botao = [&](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        botoes->addWidget(b);
        return b;
    };
    QPushButton *cmdCarregar = botao("cmdCarregar", QStringLiteral("Carregar"));
    QPushButton *cmdTodos = botao("cmdTodos", QStringLiteral("Todos"));
    QPushButton *cmdInverter = botao("cmdInverter", QStringLiteral("Inverter"));
    botoes->addStretch(1);
    SettingsScreens::addSaveAndClose(this, botoes, [this] { gravar(); });
    raiz->addLayout(botoes);
    connect(cmdCarregar, &QPushButton::clicked, this, [this] { carrega(); });
    connect(cmdTodos, &QPushButton::clicked, this, [this] { marcaTodos(); });
    connect(cmdInverter, &QPushButton::clicked, this, [this] { inverte(); });
    // Changing the workstation reloads the list. Editing a filter does not, and needs "Carregar".
    connect(m_posto, &OptionListBox::currentKeyChanged, this, [this] { carrega(); });

    // Each workstation's key and text are both its machine name. If the read fails, the list stays
    // empty and carrega returns with nothing shown.
    Ui::runAction(this, [&] {
        QString postos;
        for (const CompanySettings::Posto &p :
             CompanySettings::postos(mainMod().sql->database(kConfigDatabase)))
            postos += p.MachineName + QLatin1Char(':') + p.MachineName + QLatin1Char(';');
        m_posto->setOptionList(postos);
    });
    carrega();
}

void FrmConfiguraAtribuiUtilPcs::setPosto(const QString &posto)
{
    // Choosing the key by code may or may not emit a change. The explicit carrega makes sure the
    // list always matches the new workstation.
    m_posto->setCurrentKey(posto);
    carrega();
}

void FrmConfiguraAtribuiUtilPcs::carrega()
{
    // The list is cleared before the empty check, so without a workstation it stays empty rather
    // than showing stale rows.
    m_lista->clear();
    const QString posto = m_posto->currentKey();
    if (posto.isEmpty())
        return;
    Ui::runAction(this, [&] {
        for (const CompanySettings::EmpregadoPosto &e : CompanySettings::empregadosPosto(
                 companyDb(), posto, m_estab->text().trimmed(), m_dep->text().trimmed(),
                 m_seccao->text().trimmed())) {
            // Columns 0 and 3 carry only checkboxes, so their text is left empty.
            auto *item = new QTreeWidgetItem(m_lista, {QString(), e.Codigo, e.Nome, QString()});
            item->setCheckState(0, e.pode ? Qt::Checked : Qt::Unchecked);
            item->setCheckState(3, e.controla ? Qt::Checked : Qt::Unchecked);
        }
    });
}

void FrmConfiguraAtribuiUtilPcs::marcaTodos()
{
    for (int i = 0; i < m_lista->topLevelItemCount(); ++i)
        m_lista->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void FrmConfiguraAtribuiUtilPcs::inverte()
{
    for (int i = 0; i < m_lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_lista->topLevelItem(i);
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

QString FrmConfiguraAtribuiUtilPcs::gravar()
{
    // The clock's admission rests on these lists: administrators only.
    if (!mainMod().sysAdmin) {
        Ui::tell(this, MessageKind::Warning, QString(), Tables::kAccessDenied);
        return Tables::kAccessDenied;
    }
    if (!Ui::Rights::check(this, QStringLiteral("cmdGravar")))
        return Tables::kAccessDenied;
    const QString posto = m_posto->currentKey();
    // Without a workstation nothing is saved, and the empty result matches that of a save with no
    // error.
    if (posto.isEmpty())
        return {};
    std::vector<CompanySettings::EmpregadoPosto> linhas;
    for (int i = 0; i < m_lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_lista->topLevelItem(i);
        // Only the rows now listed are sent, with code, name and both flags. Employees hidden by
        // the filters are not part of the save.
        linhas.push_back({item->text(1), item->text(2), item->checkState(0) == Qt::Checked,
                          item->checkState(3) == Qt::Checked});
    }
    int alterados = 0;
    if (!Ui::runAction(this, [&] {
            alterados = CompanySettings::gravaEmpregadosPosto(companyDb(), posto, linhas, windowTitle());
        }))
        return QStringLiteral("Erro");
    carrega();
    // The number of rows the save changed is returned as text, and the list has been reloaded from
    // the database.
    return QString::number(alterados);
}

namespace {
const Ui::MenuRegistration menuItem(QStringLiteral("mnuConfiguraAtribuiUtilPcs"),
                                    [] { return new FrmConfiguraAtribuiUtilPcs; });
} // namespace

} // namespace Zv
