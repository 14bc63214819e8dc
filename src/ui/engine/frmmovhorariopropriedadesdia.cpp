/*
 * Shows one employee's day, loaded through CHorarioEmpregado for that single date, as a tree of
 * periods with their punches plus an extra-punch node. Each leaf stores the punch's record number
 * and kind so that seleccionada can find the punch again in the loaded day. The add, alter and
 * delete commands first check the login's right to the matching button and the refusal rules for
 * the selected punch and day. They then hand a snapshot from correccao to a writer in corrige,
 * which reloads the day when the writer asks it to. carrega replaces the loaded day entirely, so
 * pointers from dia() and seleccionada() last only until the next load.
 */
#include "ui/engine/frmmovhorariopropriedadesdia.h"

#include "base/attendancecodes.h"
#include "base/enginetime.h"
#include "db/dberror.h"
#include "processing/corrections.h"
#include "processing/processingpunch.h"
#include "session/mainmod.h"

#include "ui/common/catalogue.h"
#include "ui/common/rights.h"
#include "ui/engine/enginescreens.h"
#include "ui/engine/frmmovhorariomarcacao.h"
#include "ui/schedules/frmmarcaexcepcao.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

using namespace EngineScreens;

// The widgets are built first and the day is loaded at the end, because carrega fills the header,
// tree and summary.
FrmMovHorarioPropriedadesDia::FrmMovHorarioPropriedadesDia(const QString &empregado,
                                                           const QString &data, QWidget *parent)
    : QDialog(parent), m_empregado(empregado), m_data(data)
{
    setObjectName(QStringLiteral("frmMovHorarioPropriedadesDia"));
    setWindowTitle(QStringLiteral("Propriedades do Dia"));
    resize(560, 440);
    auto *raiz = new QVBoxLayout(this);
    m_cabecalho = new QLabel(this);
    m_cabecalho->setObjectName(QStringLiteral("lblDia"));
    QFont negrito = m_cabecalho->font();
    negrito.setBold(true);
    m_cabecalho->setFont(negrito);
    raiz->addWidget(m_cabecalho);
    m_arvore = new QTreeWidget(this);
    m_arvore->setObjectName(QStringLiteral("tvwPeriodos"));
    m_arvore->setHeaderLabels({QStringLiteral("Período / Marcação"), QStringLiteral("Resultado"),
                               QStringLiteral("Descrição")});
    raiz->addWidget(m_arvore, 1);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("lblResumo"));
    raiz->addWidget(m_resumo);
    m_reenquadra = new QCheckBox(QStringLiteral("Reenquadrar as Marcações"), this);
    m_reenquadra->setObjectName(QStringLiteral("chkReenquadraMarcacoes"));
    raiz->addWidget(m_reenquadra);
    auto *botoes = new QHBoxLayout;
    auto *cmdAdicionar = new QPushButton(QStringLiteral("Adicionar"), this);
    cmdAdicionar->setObjectName(QStringLiteral("cmdAdicionar"));
    auto *cmdAlterar = new QPushButton(QStringLiteral("Alterar"), this);
    cmdAlterar->setObjectName(QStringLiteral("cmdAlterar"));
    auto *cmdEliminar = new QPushButton(QStringLiteral("Eliminar"), this);
    cmdEliminar->setObjectName(QStringLiteral("cmdEliminar"));
    botoes->addWidget(cmdAdicionar);
    botoes->addWidget(cmdAlterar);
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), this);
    fechar->setObjectName(QStringLiteral("cmdFechar"));
    // The order of the addWidget calls sets the row: Adicionar, Alterar, Eliminar, Marcar
    // Excepção, a stretch, then Fechar.
    botoes->addWidget(cmdEliminar);
    // An exception (an authorised absence window) for this employee and day.
    auto *cmdExcepcao = new QPushButton(QStringLiteral("Marcar Excepção..."), this);
    cmdExcepcao->setObjectName(QStringLiteral("cmdMarcaExcepcao"));
    botoes->addWidget(cmdExcepcao);
    connect(cmdExcepcao, &QPushButton::clicked, this, [this] {
        // Opened with open() rather than exec(), so this lambda returns at once; the day is
        // reloaded only if the exception dialog is accepted.
        auto *excepcao = new Ui::FrmMarcaExcepcao(m_empregado, EngineTime::parseDate(m_data), this);
        connect(excepcao, &QDialog::accepted, this, &FrmMovHorarioPropriedadesDia::carrega);
        excepcao->open();
    });
    botoes->addStretch(1);
    botoes->addWidget(fechar);
    raiz->addLayout(botoes);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    using Processing::Accao;
    connect(cmdAdicionar, &QPushButton::clicked, this, [this] {
        // The kind proposed follows the day's punches: an exit after an open entry.
        const CHorarioData *d = dia();
        const QString proposto =
            d ? Processing::proximoMovimento(*d) : QString(punchKindText(PunchKind::Entry));
        QString hora, entraSai = proposto, descricao;
        // The refusal check comes before the editor opens, so the user does not type a punch that
        // would be refused anyway.
        if (podeFazer(Accao::Adicionar)
            && editaMarcacao(QStringLiteral("Adicionar Marcação"), hora, entraSai, descricao))
            mostraRecusa(adicionar(hora, entraSai, descricao));
    });
    connect(cmdAlterar, &QPushButton::clicked, this, [this] {
        if (!podeFazer(Accao::Alterar))
            return;
        const CMovsPonto *m = seleccionada();
        // The editor starts from the selected punch's time, kind and description.
        QString hora = m->Hora, entraSai = m->Tipo, descricao = m->Descricao;
        if (editaMarcacao(QStringLiteral("Alterar Marcação"), hora, entraSai, descricao))
            mostraRecusa(alterar(hora, entraSai, descricao));
    });
    // Eliminar asks for its own confirmation and shows any refusal it returns.
    connect(cmdEliminar, &QPushButton::clicked, this, [this] { mostraRecusa(eliminar(true)); });
    carrega();
}

void FrmMovHorarioPropriedadesDia::carrega()
{
    // A fresh object on every load: the previous day's data is freed, and pointers taken from it
    // before this line no longer refer to live data.
    m_horario = std::make_unique<CHorarioEmpregado>();
    // The tree is cleared before loading, so a failed load or a missing day leaves it empty while
    // the header and summary keep their earlier text.
    m_arvore->clear();
    try {
        // The day alone, without rewriting the month's rows.
        if (!m_horario->LoadHorario(companyDb(), m_empregado, m_data, m_data, false, false,
                                    OpcoesMapa::Normal, false))
            return;
    } catch (const DbError &e) {
        mostraErro(e);
        return;
    }
    const CHorarioData *d = dia();
    if (!d)
        return;
    const QDate data = EngineTime::parseDate(m_data);
    m_cabecalho->setText(QStringLiteral("%1 - %2    %3, %4    Horário: %5")
                             .arg(m_horario->Empregado, m_horario->Nome,
                                  QLocale(QLocale::Portuguese).dayName(data.dayOfWeek()),
                                  dataEcra(m_data),
                                  d->TipoHorarioDesc.isEmpty() ? m_horario->TipoHorarioDesc
                                                               : d->TipoHorarioDesc));
    // A day still to come has no result yet.
    const bool porVir = Processing::diaPorVir(*d, Processing::hojeNoServidor(companyDb()));
    // Each leaf shows the time and kind (Entrada, Saída, otherwise Falta) and " (F)" when forced.
    // Column 2 holds the description for a punch, or "code - description" for an absence. The
    // record number goes in UserRole and the kind in UserRole + 1, both read back by seleccionada.
    const auto folha = [](QTreeWidgetItem *pai, const CMovsPonto &m) {
        auto *it = new QTreeWidgetItem(pai);
        const QString tipo = m.is(PunchKind::Entry)  ? QStringLiteral("Entrada")
                             : m.is(PunchKind::Exit) ? QStringLiteral("Saída")
                                                     : QStringLiteral("Falta");
        it->setText(0, m.Hora + QStringLiteral("  ") + tipo + (m.Forcado ? QStringLiteral(" (F)") : QString()));
        it->setText(2, m.isPunch() ? m.Descricao : m.Falta_Codigo + QStringLiteral(" - ") + m.Falta_Descricao);
        it->setData(0, Qt::UserRole, m.NumRegisto);
        it->setData(0, Qt::UserRole + 1, m.Tipo);
    };
    for (const CHorarioPeriodos &p : d->Periodos) {
        auto *pai = new QTreeWidgetItem(m_arvore);
        pai->setText(0, p.HoraIni + QStringLiteral(" - ") + p.HoraFim + QLatin1Char(' ') + p.DescPeriodo);
        // On a day still to come, the period's result column stays blank.
        pai->setText(1, porVir ? QString() : Processing::textoResultado(p.Resultado));
        pai->setText(2, QStringLiteral("Trabalhadas: ") + horas(p.HorasTrabPeriodo) + QStringLiteral(" / ")
                            + horas(p.TotalHorasPeriodo));
        for (const CMovsPonto &m : p.Marcacoes)
            folha(pai, m);
    }
    // The extra-punch node is always added, even when the day has no such punches.
    auto *extra = new QTreeWidgetItem(m_arvore);
    extra->setText(0, QStringLiteral("Marcações Extra"));
    for (const CMovsPonto &m : d->MarcacoesExtra)
        folha(extra, m);
    m_arvore->expandAll();
    m_arvore->resizeColumnToContents(0);
    m_resumo->setText(QStringLiteral("Total Horas Trabalháveis: ") + horas(d->TotalHorasDia)
                      + QStringLiteral("    Total Horas Trabalhadas: ") + horas(d->HorasTrabDia)
                      + QStringLiteral("    Horas Extra: ") + horas(d->HorasExDia));
}

const CHorarioData *FrmMovHorarioPropriedadesDia::dia() const
{
    return m_horario ? m_horario->Horario.FindData(m_data) : nullptr;
}

bool FrmMovHorarioPropriedadesDia::selecciona(qint64 numRegisto)
{
    // Only child nodes are punches. The first one in tree order whose number matches is selected
    // and the kind is not compared, so when two leaves share a number the earlier one wins.
    for (QTreeWidgetItemIterator it(m_arvore); *it; ++it)
        if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toLongLong() == numRegisto) {
            m_arvore->setCurrentItem(*it);
            return true;
        }
    return false;
}

const CMovsPonto *FrmMovHorarioPropriedadesDia::seleccionada() const
{
    const QTreeWidgetItem *it = m_arvore->currentItem();
    const CHorarioData *d = dia();
    // Top-level nodes (periods and the extra-punch header) are not punches, so selecting one
    // yields nullptr.
    if (!it || !it->parent() || !d)
        return nullptr;
    const qint64 num = it->data(0, Qt::UserRole).toLongLong();
    const QString tipo = it->data(0, Qt::UserRole + 1).toString();
    // Absence boundaries carry MovIntegra numbers: match the kind too.
    for (const CHorarioPeriodos &p : d->Periodos)
        for (const CMovsPonto &m : p.Marcacoes)
            if (m.NumRegisto == num && m.Tipo == tipo)
                return &m;
    // Punches outside the periods are searched only after every period.
    for (const CMovsPonto &m : d->MarcacoesExtra)
        if (m.NumRegisto == num && m.Tipo == tipo)
            return &m;
    return nullptr;
}

bool FrmMovHorarioPropriedadesDia::permitido(Processing::Accao accao) const
{
    // Indexed by the Accao value, so this order must follow the enum's order of Adicionar,
    // Alterar, Eliminar.
    static const QString botoes[] = {QStringLiteral("cmdAdicionar"), QStringLiteral("cmdAlterar"),
                                     QStringLiteral("cmdEliminar")};
    return Ui::Rights::allowed(objectName(), botoes[static_cast<int>(accao)]);
}

std::optional<Refusal> FrmMovHorarioPropriedadesDia::recusa(Processing::Accao accao) const
{
    // A missing right gives the denied message, which mostraRecusa shows without the refusal
    // title.
    if (!permitido(accao))
        return Refusal{QString(), Access::kMsgDenied};
    return Processing::recusaMarcacaoDia(companyDb(), correccao(), accao);
}

Processing::DiaCorrigido FrmMovHorarioPropriedadesDia::correccao() const
{
    // A snapshot of the current state; the day and the punch pointers are null when nothing is
    // loaded or no punch is selected.
    return {m_empregado, m_data, m_horario ? m_horario->Horario.FindData(m_data) : nullptr,
            seleccionada(), m_reenquadra->isChecked(), windowTitle()};
}

bool FrmMovHorarioPropriedadesDia::podeFazer(Processing::Accao accao)
{
    try {
        const std::optional<Refusal> r = recusa(accao);
        // An empty text shows nothing, so only a real refusal reaches the user; the result is true
        // only when there was no refusal.
        mostraRecusa(r ? r->text : QString());
        return !r;
    } catch (const DbError &e) {
        mostraErro(e);
        return false;
    }
}

void FrmMovHorarioPropriedadesDia::mostraRecusa(const QString &msg)
{
    // The denied message is shown with no title, and other refusals use the correction refusal
    // title.
    if (!msg.isEmpty())
        mainMod().showMessage(MessageKind::Warning, msg,
                              msg == Access::kMsgDenied ? QString() : Processing::kTituloRecusa);
}

template<typename Escreve>
QString FrmMovHorarioPropriedadesDia::corrige(Processing::Accao accao, Escreve escreve)
{
    // Only the right is checked here. Any other refusal comes back from the writer in r.recusa,
    // and then nothing is reloaded.
    if (!permitido(accao))
        return Access::kMsgDenied;
    try {
        const Processing::ResultadoCorreccao r = escreve(correccao());
        if (r.recusa)
            return r.recusa->text;
        if (r.recarregar)
            carrega();
    } catch (const DbError &e) {
        // After a database failure the message is shown here, and the empty result means the
        // caller shows no refusal on top of it.
        mostraErro(e);
    }
    return {};
}

QString FrmMovHorarioPropriedadesDia::eliminar(bool confirmar)
{
    try {
        // The full refusal check comes before the confirmation, so the user is never asked to
        // confirm a delete that would be refused.
        if (const std::optional<Refusal> r = recusa(Processing::Accao::Eliminar))
            return r->text;
    } catch (const DbError &e) {
        mostraErro(e);
        return {};
    }
    // Any answer other than 1 returns empty without deleting.
    if (confirmar
        && mainMod().showAlert(QStringLiteral("Pretende Eliminar a Marcação Seleccionada?"),
                               {QStringLiteral("Sim"), QStringLiteral("Não")})
               != 1)
        return {};
    return corrige(Processing::Accao::Eliminar, [&](const Processing::DiaCorrigido &dia) {
        return Processing::eliminaMarcacaoDia(companyDb(), dia);
    });
}

void FrmMovHorarioPropriedadesDia::setReenquadra(bool ligado)
{
    // Only sets the checkbox; correccao reads it when the next command runs.
    m_reenquadra->setChecked(ligado);
}

QString FrmMovHorarioPropriedadesDia::adicionar(const QString &hora, const QString &entraSai,
                                                const QString &descricao)
{
    // Unlike eliminar, no refusal check comes before the write: corrige checks the right and the
    // writer reports any other refusal.
    return corrige(Processing::Accao::Adicionar, [&](const Processing::DiaCorrigido &dia) {
        return Processing::adicionaMarcacaoDia(companyDb(), dia, hora, entraSai, descricao);
    });
}

QString FrmMovHorarioPropriedadesDia::alterar(const QString &hora, const QString &entraSai,
                                              const QString &descricao)
{
    return corrige(Processing::Accao::Alterar, [&](const Processing::DiaCorrigido &dia) {
        return Processing::alteraMarcacaoDia(companyDb(), dia, hora, entraSai, descricao);
    });
}

bool FrmMovHorarioPropriedadesDia::editaMarcacao(const QString &titulo, QString &hora,
                                                 QString &entraSai, QString &descricao)
{
    // Modal editor; the caller's strings are changed only when it is accepted.
    FrmMovHorarioMarcacao d(titulo, m_data, hora, entraSai, descricao, this);
    if (d.exec() != QDialog::Accepted)
        return false;
    hora = d.hora();
    entraSai = d.entraSai();
    descricao = d.descricao();
    return true;
}

// Children are indented by two spaces, and each top-level node is followed by its result in
// brackets, which is " []" for a day still to come or for the extra-punch node.
QStringList FrmMovHorarioPropriedadesDia::linhas() const
{
    QStringList r;
    for (QTreeWidgetItemIterator it(m_arvore); *it; ++it)
        r << ((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0)
                 + ((*it)->parent() ? QString() : QStringLiteral(" [") + (*it)->text(1) + QLatin1Char(']'));
    return r;
}

namespace {
// Screens opened from the month view, for the access-rights catalogue.
const Ui::CatalogueRegistration diaNoCatalogo(QStringLiteral("frmMovHorarioPropriedadesDia"), [] {
    // The catalogue's instance has an empty employee and date, and its constructor still runs
    // carrega with them.
    return new FrmMovHorarioPropriedadesDia(QString(), QString());
});
} // namespace

} // namespace Zv
