/*
 * Screen that loads a Brintax zip package and imports the rows the user picks. carregar clears
 * every list, reads the file named in the path field through PayrollPackage::load, and fills one
 * tree per kind with a check column and a "Já Existe" column. importar collects the checked row
 * positions per kind, adds the default employee values from the type field and the flag boxes, and
 * runs PayrollPackage::import with a progress callback, then loads the file again. The loaded
 * package held in m_package is the shared state between the two, so importar uses what the last
 * successful carregar read.
 */
#include "ui/payroll/frmimportwbrintax.h"

#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/settings/settingsscreens.h"
#include "ui/widgets/formhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

using PayrollPackage::Kind;

namespace {

// One tab per kind. list is both the tree's object name and the base of its invert button's name,
// and label is the tab title.
struct KindScreen
{
    Kind kind;
    const char *list;
    const char *label;
};

// The tabs appear in this order. RelPonto gets a list but no invert button and no check boxes, so
// it is shown and never imported.
const KindScreen kScreens[] = {
    {Kind::Estabelecimentos, "lvwEstabelecimentos", "Estabelecimentos"},
    {Kind::Departamentos, "lvwDepartamentos", "Departamentos"},
    {Kind::Seccoes, "lvwSeccoes", "Secções"},
    {Kind::Empregados, "lvwEmpregados", "Empregados"},
    {Kind::Faltas, "lvwFaltas", "Faltas"},
    {Kind::Distritos, "lvwDistritos", "Distritos"},
    {Kind::Concelhos, "lvwConcelhos", "Concelhos"},
    {Kind::Freguesias, "lvwFreguesias", "Freguesias"},
    {Kind::Calendario, "lvwCalendario", "Calendário"},
    {Kind::RelPonto, "lvwRelPonto", "Relação de Ponto"},
};

// Each pair gives the flag key passed to the import and the box's caption. The box is named "chk"
// plus the key.
const std::pair<const char *, const char *> kFlags[] = {
    {"PedePin", "Pede PIN"},
    {"PodeAlterarPin", "Pode Alterar o PIN"},
    {"RecebeMensagens", "Recebe Mensagens"},
    {"PermiteHorasEx", "Permite Horas Extra"},
    {"PodeForcar", "Pode Forçar Registos"},
    {"ControladoPresencas", "Controlado por Presenças"},
    {"PedeBio", "Pede Impressão Digital"},
    {"Automatico", "Automático"},
    {"FPObrig", "Impressão Digital Obrigatória"},
};

} // namespace

FrmImportWBrintax::FrmImportWBrintax(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmImportWBrintax"));
    setWindowTitle(QStringLiteral("Importar do Brintax"));
    askOpenFile = [this](const QString &caption, const QString &filter) {
        return QFileDialog::getOpenFileName(this, caption, QString(), filter);
    };
    auto *raiz = new QVBoxLayout(this);
    auto *linhaFicheiro = new QHBoxLayout;
    linhaFicheiro->addWidget(new QLabel(QStringLiteral("Ficheiro:"), this));
    m_ficheiro = new QLineEdit(this);
    m_ficheiro->setObjectName(QStringLiteral("txtFilePath"));
    linhaFicheiro->addWidget(m_ficheiro, 1);
    QPushButton *cmdProcurar = namedButton(this, QStringLiteral("cmdProcurar"), QStringLiteral("..."), linhaFicheiro);
    QPushButton *cmdCarregar = namedButton(this, QStringLiteral("cmdCarregar"), QStringLiteral("Carregar"), linhaFicheiro);
    raiz->addLayout(linhaFicheiro);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabDados"));
    for (const KindScreen &k : kScreens) {
        auto *page = new QWidget(m_tabs);
        auto *lp = new QVBoxLayout(page);
        auto *l = new QTreeWidget(page);
        l->setObjectName(QString::fromLatin1(k.list));
        l->setRootIsDecorated(false);
        l->setHeaderLabels({QStringLiteral("Importa"), QStringLiteral("Já Existe")});
        l->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        lp->addWidget(l, 1);
        if (k.kind != Kind::RelPonto) {
            auto *lb = new QHBoxLayout;
            lb->addStretch(1);
            // The button name drops the first three letters of the list name, for example
            // "lvwFaltas" gives "cmdInverteFaltas".
            QPushButton *inv = namedButton(page, QStringLiteral("cmdInverte") + QString::fromLatin1(k.list).mid(3),
                                     QStringLiteral("Inverter Selecção"), lb);
            const Kind kind = k.kind;
            connect(inv, &QPushButton::clicked, this, [this, kind] { inverte(kind); });
            lp->addLayout(lb);
        }
        m_listas.insert(k.kind, l);
        m_tabs->addTab(page, QString::fromUtf8(k.label));
    }
    raiz->addWidget(m_tabs, 1);

    auto *fraDefeitos = new QGroupBox(QStringLiteral("Valores por Defeito dos Empregados"), this);
    fraDefeitos->setObjectName(QStringLiteral("fraDefeitos"));
    auto *ld = new QGridLayout(fraDefeitos);
    auto *linhaTipo = new QHBoxLayout;
    linhaTipo->addWidget(new QLabel(QStringLiteral("Tipo de Horário:"), fraDefeitos));
    m_tipoHorario = new QLineEdit(fraDefeitos);
    m_tipoHorario->setObjectName(QStringLiteral("txtTipoHorario"));
    m_tipoHorario->setMaxLength(4);
    m_tipoHorario->setMaximumWidth(80);
    linhaTipo->addWidget(m_tipoHorario);
    linhaTipo->addStretch(1);
    ld->addLayout(linhaTipo, 0, 0, 1, 3);
    int i = 0;
    for (const auto &[name, label] : kFlags) {
        auto *c = new QCheckBox(QString::fromUtf8(label), fraDefeitos);
        c->setObjectName(QStringLiteral("chk") + QString::fromLatin1(name));
        m_flags.insert(QString::fromLatin1(name), c);
        // Three flag boxes per row, starting under the schedule-type row at row 0. The seventh
        // flag (i = 6) lands in row 3, column 0.
        ld->addWidget(c, 1 + i / 3, i % 3);
        ++i;
    }
    raiz->addWidget(fraDefeitos);

    auto *linhaFim = new QHBoxLayout;
    m_evolucao = new QLabel(QStringLiteral("Evolução:"), this);
    m_evolucao->setObjectName(QStringLiteral("lblEvolucao"));
    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName(QStringLiteral("prgEvolucao"));
    m_progresso->setValue(0);
    linhaFim->addWidget(m_evolucao);
    linhaFim->addWidget(m_progresso, 1);
    QPushButton *cmdImportar = namedButton(this, QStringLiteral("cmdImportar"), QStringLiteral("Importar"), linhaFim);
    QPushButton *cmdFechar = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), linhaFim);
    raiz->addLayout(linhaFim);

    connect(cmdProcurar, &QPushButton::clicked, this, [this] {
        const QString path = askOpenFile(QStringLiteral("Ficheiro a Importar"),
                                         QStringLiteral("Ficheiros Comprimidos (Zip) (*.zip)"));
        if (!path.isEmpty())
            m_ficheiro->setText(path);
    });
    connect(cmdCarregar, &QPushButton::clicked, this, [this] { carregar(); });
    connect(cmdImportar, &QPushButton::clicked, this, [this] { importar(); });
    connect(cmdFechar, &QPushButton::clicked, this, [this] { SettingsScreens::fecha(this); });
}

void FrmImportWBrintax::setFile(const QString &path)
{
    m_ficheiro->setText(path);
}

bool FrmImportWBrintax::carregar()
{
    // The package and the lists are cleared first, so a failed load leaves nothing that importar
    // could use.
    m_package = {};
    for (QTreeWidget *l : std::as_const(m_listas)) {
        l->clear();
        // clear() keeps the old headers, so they are reset to the two fixed columns before the new
        // data adds its own.
        l->setHeaderLabels({QStringLiteral("Importa"), QStringLiteral("Já Existe")});
    }
    PayrollPackage::Loaded loaded;
    if (!Ui::runAction(this, [&] { loaded = PayrollPackage::load(SettingsScreens::companyDb(), m_ficheiro->text()); }))
        return false;
    if (loaded.refusal) {
        Ui::tell(this, *loaded.refusal);
        return false;
    }
    m_package = loaded.package;
    int first = -1;
    for (const PayrollPackage::LoadedKind &k : m_package.kinds) {
        QTreeWidget *l = m_listas.value(k.kind);
        // The package's column headers follow the two fixed columns.
        l->setHeaderLabels(QStringList{QStringLiteral("Importa"), QStringLiteral("Já Existe")} + k.headers);
        for (int r = 0; r < k.texts.size(); ++r) {
            // A row without a matching jaExiste entry is shown as "Não".
            const bool existe = r < k.jaExiste.size() && k.jaExiste.at(r);
            auto *item = new QTreeWidgetItem(l, QStringList{QString(), existe ? QStringLiteral("Sim") : QStringLiteral("Não")} + k.texts.at(r));
            // Importable rows start checked. RelPonto rows get no check box at all.
            if (k.kind != Kind::RelPonto)
                item->setCheckState(0, Qt::Checked);
        }
        // The first tab that got data becomes current, in the package's kind order rather than the
        // tab order.
        if (first < 0)
            first = m_tabs->indexOf(l->parentWidget());
    }
    if (first >= 0)
        m_tabs->setCurrentIndex(first);
    return true;
}

void FrmImportWBrintax::inverte(Kind kind)
{
    QTreeWidget *l = m_listas.value(kind);
    // The null test covers a kind with no list. Each row's check is flipped, so a mixed selection
    // becomes its opposite.
    for (int i = 0; l && i < l->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = l->topLevelItem(i);
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

bool FrmImportWBrintax::importar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdImportar")))
        return false;
    PayrollPackage::Choice choice;
    for (const PayrollPackage::LoadedKind &k : m_package.kinds) {
        if (k.kind == Kind::RelPonto)
            continue;
        // The row numbers are positions in the tree. They match the package's rows only because
        // items were added in k.texts order and the tree is not sorted.
        const QTreeWidget *l = m_listas.value(k.kind);
        QList<int> rows;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->checkState(0) == Qt::Checked)
                rows << i;
        // Kinds with no checked rows are left out of the choice.
        if (!rows.isEmpty())
            choice.insert(k.kind, rows);
    }
    PayrollPackage::EmployeeDefaults defaults;
    defaults.tipoHorario = m_tipoHorario->text().trimmed();
    // Every flag box is passed, ticked or not, so the import gets an explicit value for each key.
    for (auto it = m_flags.cbegin(); it != m_flags.cend(); ++it)
        defaults.flags.insert(it.key(), it.value()->isChecked());
    MainMod &app = mainMod();
    PayrollPackage::ImportResult result;
    setEnabled(false);
    const bool ran = Ui::runAction(this, [&] {
        result = PayrollPackage::import(*app.sql, app.companyDbName, m_package, choice, defaults, app.actingLogin(),
                                        app.sql->now(), [this](const QString &caption, int done, int total) {
                                            m_evolucao->setText(QStringLiteral("Evolução: ") + caption);
                                            m_progresso->setMaximum(total);
                                            m_progresso->setValue(done);
                                            // User input is excluded while the screen is disabled,
                                            // so only repaints happen during the run.
                                            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                        });
    });
    setEnabled(true);
    // The label is reset after any run, including a failed one.
    m_evolucao->setText(QStringLiteral("Evolução:"));
    if (!ran)
        return false;
    if (result.refusal) {
        Ui::tell(this, *result.refusal);
        return false;
    }
    Ui::tell(this, MessageKind::Information, QString(), PayrollPackage::kMsgImported);
    // Reloading reads the file named in the path field again, so "Já Existe" now reflects the
    // import. If the field was changed since the last load, a different file is read.
    carregar(); // the lists show what now exists
    return true;
}

namespace {
// The lambda makes a new, parentless screen each time it is called, under the key
// mnuImporWBrintax.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuImporWBrintax"), [] { return new FrmImportWBrintax; });
} // namespace

} // namespace Zv
