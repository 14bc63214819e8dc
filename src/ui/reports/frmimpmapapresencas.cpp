/*
 * Builds the attendance map print screen in two modes: compact (mnuImpMapaPresencas) and
 * discriminated (legal). The constructor lays out four code fields with lookups, plus, in compact
 * mode only, vínculo and company-situation text fields and a page-break option, then the month and
 * year, the hours format and the export-code option. The option buttons are kept in AppSettings
 * under the form's object name: leOpcoes restores them when the form is built, and guardaOpcoes
 * saves them on each print. selecao and setSelecao convert between the widgets and
 * Reports::MapaSelecao; imprimir checks, asks for the destination, loads the map with
 * Reports::carregaMapa under a progress dialog, and prints.
 */
#include "ui/reports/frmimpmapapresencas.h"

#include "base/ediv.h"
#include "db/csql.h"
#include "db/settings.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/rights.h"
#include "ui/engine/frmmovhorarioprogesso.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/optionlistbox.h"
#include "users/accessrights.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// Builds the month option list as key:text pairs separated by ';', the key being the month number:
// "1:<name>;2:<name>;…;12:<name>;", trailing separator included, so setCurrentKey and
// currentKey().toInt() work with plain numbers.
QString meses()
{
    QString list;
    for (int m = 1; m <= 12; ++m)
        list += QString::number(m) + QLatin1Char(':') + EDiv::Meses(m) + QLatin1Char(';');
    return list;
}

// Shows the message and hands back its text, so imprimir can return what the user saw.
QString aviso(const QString &texto, MessageKind tipo = MessageKind::Warning, const QString &titulo = {})
{
    mainMod().showMessage(tipo, texto, titulo);
    return texto;
}

// Option states are stored as text; leOpcoes treats any stored value other than "True" as
// unchecked.
const QString kVerdade = QStringLiteral("True");
const QString kFalso = QStringLiteral("False");

} // namespace

FrmImpMapaPresencas::FrmImpMapaPresencas(bool legal, QWidget *parent) : QWidget(parent), m_legal(legal)
{
    setObjectName(legal ? QStringLiteral("frmImpMapaPresencasDisc") : QStringLiteral("frmImpMapaPresencas"));
    setWindowTitle(legal ? QStringLiteral("Mapa de Presenças Discriminado") : QStringLiteral("Mapa de Presenças"));
    auto *raiz = new QVBoxLayout(this);

    auto *fraSeleccao = new QGroupBox(QStringLiteral("Selecção"), this);
    fraSeleccao->setObjectName(QStringLiteral("fraSeleccao"));
    auto *g = new QGridLayout(fraSeleccao);
    int linha = 0;
    // Creates one lookup row: the code field, a description label named from the field name minus
    // its first three characters (txtEmpregado gives lblEmpregado), and the lookup, written
    // through the out-pointer; each call moves to the next grid row.
    const auto codigo = [&](const char *nome, const QString &rotulo, const QString &tabela,
                            cPesqTabelas **lookup) {
        auto *campo = new CodeEdit(fraSeleccao);
        campo->setObjectName(QString::fromLatin1(nome));
        campo->setFixedWidth(110);
        auto *descricao = new QLabel(fraSeleccao);
        descricao->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(nome).mid(3));
        descricao->setMinimumWidth(260);
        *lookup = new cPesqTabelas(campo, tabela, this);
        (*lookup)->setDescriptionControl(descricao);
        (*lookup)->setFieldName(rotulo);
        g->addWidget(new QLabel(rotulo + QLatin1Char(':'), fraSeleccao), linha, 0);
        g->addWidget(campo, linha, 1);
        g->addWidget(descricao, linha, 2, 1, 3);
        ++linha;
        return campo;
    };
    m_estab = codigo("txtEstabelecimento", QStringLiteral("Estabelecimento"),
                     QStringLiteral("Estabelecimentos"), &m_estabLookup);
    m_dep = codigo("txtDepartamento", QStringLiteral("Departamento"), QStringLiteral("Departamentos"),
                   &m_depLookup);
    m_seccao = codigo("txtSeccao", QStringLiteral("Secção"), QStringLiteral("Seccoes"), &m_seccaoLookup);
    m_empregado = codigo("txtEmpregado", QStringLiteral("Empregado"), QStringLiteral("Empregados"),
                         &m_empregadoLookup);
    // Legal mode leaves these widgets uncreated; selecao and setSelecao test m_vinculo before
    // touching either text field.
    if (!legal) {
        m_vinculo = new QLineEdit(fraSeleccao);
        m_vinculo->setObjectName(QStringLiteral("txtVinculo"));
        m_vinculo->setMaxLength(10);
        m_vinculo->setFixedWidth(110);
        m_situacao = new QLineEdit(fraSeleccao);
        m_situacao->setObjectName(QStringLiteral("txtSitEmpresa"));
        m_situacao->setMaxLength(10);
        m_situacao->setFixedWidth(110);
        g->addWidget(new QLabel(QStringLiteral("Vínculo:"), fraSeleccao), linha, 0);
        g->addWidget(m_vinculo, linha, 1);
        g->addWidget(new QLabel(QStringLiteral("Sit. Empresa:"), fraSeleccao), linha, 2, Qt::AlignRight);
        g->addWidget(m_situacao, linha, 3);
        ++linha;
    }
    m_mes = new OptionListBox(fraSeleccao);
    m_mes->setObjectName(QStringLiteral("eselMes"));
    m_mes->setOptionList(meses());
    m_ano = new QSpinBox(fraSeleccao);
    m_ano->setObjectName(QStringLiteral("eintAno"));
    // Years outside 1990–2100 are clamped by the spin box, including the ones passed to
    // setSelecao.
    m_ano->setRange(1990, 2100);
    const QDate hoje = QDate::currentDate();
    m_mes->setCurrentKey(QString::number(hoje.month()));
    m_ano->setValue(hoje.year());
    g->addWidget(new QLabel(QStringLiteral("Mês:"), fraSeleccao), linha, 0);
    g->addWidget(m_mes, linha, 1);
    g->addWidget(new QLabel(QStringLiteral("Ano:"), fraSeleccao), linha, 2, Qt::AlignRight);
    g->addWidget(m_ano, linha, 3);
    g->setColumnStretch(4, 1);
    raiz->addWidget(fraSeleccao);

    auto *fraOpcoes = new QGroupBox(QStringLiteral("Opções"), this);
    fraOpcoes->setObjectName(QStringLiteral("fraOpcoes"));
    auto *o = new QGridLayout(fraOpcoes);
    m_fraccao = new QRadioButton(QStringLiteral("Horas em Fracção Decimal"), fraOpcoes);
    m_fraccao->setObjectName(QStringLiteral("optFraccao"));
    m_horas = new QRadioButton(QStringLiteral("Horas e Minutos"), fraOpcoes);
    m_horas->setObjectName(QStringLiteral("optHoras"));
    // The two hour-format radios are made exclusive through the button group.
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(m_fraccao);
    grupo->addButton(m_horas);
    // Decimal hours is only the starting choice; leOpcoes may override it from the saved settings.
    m_fraccao->setChecked(true);
    o->addWidget(m_fraccao, 0, 0);
    o->addWidget(m_horas, 1, 0);
    if (!legal) {
        m_quebra = new QCheckBox(QStringLiteral("Quebra de Página por Empregado"), fraOpcoes);
        m_quebra->setObjectName(QStringLiteral("chkQuebraEmpregado"));
        o->addWidget(m_quebra, 0, 1);
    }
    m_codigoExport = new QCheckBox(QStringLiteral("Usa Código de Exportação do Empregado"), fraOpcoes);
    m_codigoExport->setObjectName(QStringLiteral("chkUsaCodigoExport"));
    o->addWidget(m_codigoExport, 1, 1);
    o->setColumnStretch(2, 1);
    raiz->addWidget(fraOpcoes);
    raiz->addStretch(1);

    auto *botoes = new QHBoxLayout;
    QPushButton *cmdImprimir = namedButton(this, QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir"), botoes);
    botoes->addStretch(1);
    QPushButton *cmdFechar = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), botoes);
    raiz->addLayout(botoes);
    connect(cmdImprimir, &QPushButton::clicked, this, [this] { imprimir(0); });
    connect(cmdFechar, &QPushButton::clicked, this, [this] {
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
    // Must run after every option button exists. The two modes have different object names, so
    // each keeps its own saved options.
    leOpcoes();
    installEnterAsTab(this);
    resize(640, 380);
}

// A button is changed only when a value was stored for it; the null test covers m_quebra, which
// legal mode does not create.
void FrmImpMapaPresencas::leOpcoes()
{
    const auto le = [this](QAbstractButton *b) {
        if (b && AppSettings::contains(objectName(), b->objectName()))
            b->setChecked(AppSettings::value(objectName(), b->objectName()) == kVerdade);
    };
    le(m_fraccao);
    le(m_horas);
    le(m_quebra);
    le(m_codigoExport);
}

// Writes one entry per existing button, keyed by the form's and the button's object names.
void FrmImpMapaPresencas::guardaOpcoes() const
{
    for (const QAbstractButton *b : {static_cast<QAbstractButton *>(m_fraccao),
                                     static_cast<QAbstractButton *>(m_horas),
                                     static_cast<QAbstractButton *>(m_quebra),
                                     static_cast<QAbstractButton *>(m_codigoExport)})
        if (b)
            AppSettings::setValue(objectName(), b->objectName(), b->isChecked() ? kVerdade : kFalso);
}

// The lookup codes are read as they stand; vínculo and situação stay empty, and the page break
// false, in legal mode.
Reports::MapaSelecao FrmImpMapaPresencas::selecao() const
{
    Reports::MapaSelecao s;
    s.legal = m_legal;
    s.filtro.estabelecimento = m_estabLookup->code();
    s.filtro.departamento = m_depLookup->code();
    s.filtro.seccao = m_seccaoLookup->code();
    s.filtro.empregado = m_empregadoLookup->code();
    if (m_vinculo) {
        s.filtro.vinculo = m_vinculo->text().trimmed();
        s.filtro.situacao = m_situacao->text().trimmed();
    }
    s.mes = m_mes->currentKey().toInt();
    s.ano = m_ano->value();
    s.horasDecimais = m_fraccao->isChecked();
    s.quebraEmpregado = m_quebra && m_quebra->isChecked();
    s.codigoExport = m_codigoExport->isChecked();
    return s;
}

// A month or year of zero or less leaves the current value in place, so a partly filled selection
// keeps the defaults.
void FrmImpMapaPresencas::setSelecao(const Reports::MapaSelecao &s)
{
    m_estabLookup->setCode(s.filtro.estabelecimento);
    m_depLookup->setCode(s.filtro.departamento);
    m_seccaoLookup->setCode(s.filtro.seccao);
    m_empregadoLookup->setCode(s.filtro.empregado);
    if (m_vinculo) {
        m_vinculo->setText(s.filtro.vinculo);
        m_situacao->setText(s.filtro.situacao);
    }
    if (s.mes > 0)
        m_mes->setCurrentKey(QString::number(s.mes));
    if (s.ano > 0)
        m_ano->setValue(s.ano);
    (s.horasDecimais ? m_fraccao : m_horas)->setChecked(true);
    if (m_quebra)
        m_quebra->setChecked(s.quebraEmpregado);
    m_codigoExport->setChecked(s.codigoExport);
}

// onde: 0 asks, 1 previews, 2 prints. Returns the text of the message shown, or an empty string
// when nothing was reported.
QString FrmImpMapaPresencas::imprimir(int onde)
{
    if (!Rights::check(this, QStringLiteral("cmdImprimir")))
        return Access::kMsgDenied;
    // The first lookup that rejects its code stops the print and returns that lookup's not-found
    // text.
    for (cPesqTabelas *lookup : {m_estabLookup, m_depLookup, m_seccaoLookup, m_empregadoLookup})
        if (!lookup->check())
            return lookup->definition().notFound.text;
    // Options are saved before the destination prompt, so they are kept even if the user then
    // cancels.
    guardaOpcoes();
    MainMod &state = mainMod();
    if (onde == 0)
        onde = state.showAlert(QStringLiteral("Para Onde Pretende Tirar a Listagem?"),
                               {QStringLiteral("Ecrã"), QStringLiteral("Impressora")});
    // Any answer other than screen or printer ends quietly.
    if (onde != 1 && onde != 2)
        return {};
    const Reports::MapaSelecao s = selecao();
    const QString base = state.companyDbName;
    // Today's date is taken from the database connection's clock, before loading starts.
    const QDate hoje = state.sql->now().date();
    Reports::MapaCarregado carregado;
    FrmMovHorarioProgesso progresso(QStringLiteral("A carregar os horários..."), this);
    // carregaMapa gets the progress callback and the cancel flag; the lambda uses the database
    // name, selection and date copied above.
    const bool ok = progresso.corre([&](const FrmMovHorarioProgesso::Progresso &andamento,
                                        const std::atomic<bool> &cancelar) {
        carregado = Reports::carregaMapa(*mainMod().sql, base, s, hoje, andamento, &cancelar);
    });
    // A dialog that did not finish or a cancelled load prints nothing and reports nothing.
    if (!ok || carregado.cancelado)
        return {};
    // A refusal from the load is shown with its own kind and title, and its text is returned.
    if (carregado.recusa)
        return aviso(carregado.recusa->text, carregado.recusa->kind, carregado.recusa->title);
    cPrinter printer;
    Reports::printMapa(printer, carregado.listagem,
                       onde == 2 ? cPrinter::Output::Printer : cPrinter::Output::Preview);
    return {};
}

namespace {

// One registration per mode: compact (false) and discriminated (true).
const MenuRegistration compacto(QStringLiteral("mnuImpMapaPresencas"),
                                [] { return new FrmImpMapaPresencas(false); });
const MenuRegistration legal(QStringLiteral("mnuImpMapaPresencasDisc"),
                             [] { return new FrmImpMapaPresencas(true); });

} // namespace

} // namespace Zv::Ui
