/*
 * Shows the overtime rows of the requested period in a grid in which only the delete mark,
 * observations and night-work flag can be edited. preenche rebuilds every cell from m_linhas and
 * the footer totals, with m_aPreencher raised so celulaMudou ignores the cellChanged signals it
 * causes; celulaMudou copies the three editable values back into the row. processar and eliminar
 * check the user's right, run the Processing call through executa and redraw. No originals are
 * kept, so no edit is ever refused or put back.
 */
#include "ui/engine/frmmovhorarioprochorasextra.h"

#include "db/dberror.h"
#include "ui/common/catalogue.h"
#include "ui/common/rights.h"
#include "ui/engine/enginescreens.h"
#include "ui/engine/procgrelha.h"

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Zv {

using namespace EngineScreens;
using namespace ProcGrelha;

FrmMovHorarioProcHorasExtra::FrmMovHorarioProcHorasExtra(
    const Processing::Pedido &pedido, std::vector<Processing::LinhaHorasExtra> linhas,
    QWidget *parent)
    : QDialog(parent), m_pedido(pedido), m_linhas(std::move(linhas))
{
    setObjectName(QStringLiteral("frmMovHorarioProcHorasExtra"));
    setWindowTitle(QStringLiteral("Processamento de Horas Extra"));
    resize(980, 520);
    auto *raiz = new QVBoxLayout(this);
    auto *cabeca = new QLabel(QStringLiteral("Período: %1 a %2")
                                  .arg(dataEcra(pedido.DataIni), dataEcra(pedido.DataFim)),
                              this);
    cabeca->setObjectName(QStringLiteral("lblPeriodo"));
    raiz->addWidget(cabeca);
    m_grelha = novaGrelha(this, "grdHorasExtra",
                          {QStringLiteral("Empregado"), QStringLiteral("Nome"),
                           QStringLiteral("Data"), QStringLiteral("Hora Inicial"),
                           QStringLiteral("Hora Final"), QStringLiteral("Horas"),
                           QStringLiteral("Sub. Trab. Noc."), QStringLiteral("Observações"),
                           QStringLiteral("Gravada"), QStringLiteral("Processada"),
                           QStringLiteral("Eliminar")});
    raiz->addWidget(m_grelha, 1);
    m_resumo = rodapeGrelha(this, raiz);
    // Connected before preenche, whose own setItem calls are muted by m_aPreencher.
    connect(m_grelha, &QTableWidget::cellChanged, this,
            &FrmMovHorarioProcHorasExtra::celulaMudou);
    preenche();
}

void FrmMovHorarioProcHorasExtra::preenche()
{
    m_aPreencher = true;
    m_grelha->setRowCount(int(m_linhas.size()));
    // The hour total adds every row, proposals and saved rows alike.
    int propostas = 0, gravadas = 0, minutos = 0;
    for (int r = 0; r < int(m_linhas.size()); ++r) {
        const Processing::LinhaHorasExtra &l = m_linhas[std::size_t(r)];
        const bool proposta = !l.Gravado;
        (proposta ? propostas : gravadas)++;
        minutos += l.minutos();
        m_grelha->setItem(r, ColEmpregado, texto(l.Empregado, false));
        m_grelha->setItem(r, ColNome, texto(l.Nome, false));
        // The date column shows only the start date; date and hours are never editable here.
        m_grelha->setItem(r, ColData, texto(dataEcra(l.DataIni), false));
        m_grelha->setItem(r, ColHoraIni, texto(l.HoraIni, false));
        m_grelha->setItem(r, ColHoraFim, texto(l.HoraFim, false));
        m_grelha->setItem(r, ColHoras, texto(horasTexto(l.minutos()), false));
        m_grelha->item(r, ColHoras)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // "Sub. Trab. Noc." 0:Não;1:Sim;
        QTableWidgetItem *noc = marca(l.SubTraNoc == 1, proposta);
        noc->setText(l.SubTraNoc == 1 ? QStringLiteral("Sim") : QStringLiteral("Não"));
        m_grelha->setItem(r, ColSubTraNoc, noc);
        m_grelha->setItem(r, ColObs, texto(l.Observacoes, proposta));
        m_grelha->setItem(r, ColGravado, marca(l.Gravado, false));
        m_grelha->setItem(r, ColProcessado, marca(l.Processado, false));
        // The delete box is flagged only for rows already saved and not yet processed.
        m_grelha->setItem(r, ColEliminar, marca(l.Eliminar, l.Gravado && !l.Processado));
        pintaLinha(m_grelha, r, l.Gravado, l.Processado);
    }
    m_grelha->resizeColumnsToContents();
    // The name column is capped at 220 pixels and observations kept at least 160.
    m_grelha->setColumnWidth(ColNome, std::min(m_grelha->columnWidth(ColNome), 220));
    m_grelha->setColumnWidth(ColObs, std::max(m_grelha->columnWidth(ColObs), 160));
    m_resumo->setText(QStringLiteral("Propostas: %1    Gravadas: %2    Total de horas: %3")
                          .arg(propostas)
                          .arg(gravadas)
                          .arg(horasTexto(minutos)));
    m_aPreencher = false;
}

void FrmMovHorarioProcHorasExtra::celulaMudou(int linha, int coluna)
{
    // Signals raised while the grid is being filled or relabelled are ignored here, as are rows
    // outside m_linhas.
    if (m_aPreencher || linha < 0 || linha >= int(m_linhas.size()))
        return;
    Processing::LinhaHorasExtra &l = m_linhas[std::size_t(linha)];
    QTableWidgetItem *it = m_grelha->item(linha, coluna);
    if (coluna == ColEliminar) {
        l.Eliminar = it->checkState() == Qt::Checked;
    } else if (coluna == ColObs) {
        l.Observacoes = it->text();
    } else if (coluna == ColSubTraNoc) {
        // Any state other than checked is stored as 0; the label is rewritten under the guard
        // because setText raises cellChanged again.
        l.SubTraNoc = it->checkState() == Qt::Checked ? 1 : 0;
        m_aPreencher = true;
        it->setText(l.SubTraNoc == 1 ? QStringLiteral("Sim") : QStringLiteral("Não"));
        m_aPreencher = false;
    }
}

void FrmMovHorarioProcHorasExtra::setSubTraNoc(int linha, bool sim)
{
    // Goes through the check box so the change reaches the row through celulaMudou; a missing item
    // changes nothing.
    if (QTableWidgetItem *it = m_grelha->item(linha, ColSubTraNoc))
        it->setCheckState(sim ? Qt::Checked : Qt::Unchecked);
}

void FrmMovHorarioProcHorasExtra::marcaEliminar(int linha, bool marcar)
{
    if (QTableWidgetItem *it = m_grelha->item(linha, ColEliminar))
        it->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
}

QString FrmMovHorarioProcHorasExtra::processar()
{
    // Without the right, the denial message is returned and the database is not touched.
    if (!Ui::Rights::check(this, QStringLiteral("cmdProcessar")))
        return Access::kMsgDenied;
    const QString msg = executa([&] {
        return Processing::gravaHorasExtra(companyDb(), m_linhas, m_pedido.Ano, m_pedido.Mes);
    });
    preenche();
    return msg;
}

QString FrmMovHorarioProcHorasExtra::eliminar(bool confirmar)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdEliminar")))
        return Access::kMsgDenied;
    const bool marcadas = std::any_of(m_linhas.begin(), m_linhas.end(),
                                      [](const auto &l) { return l.Gravado && l.Eliminar; });
    // Asked only when a saved row is marked for deletion.
    if (confirmar && marcadas
        && !confirma(QStringLiteral("Pretende Eliminar as Horas Extra Seleccionadas?")))
        return {};
    const QString msg =
        executa([&] { return Processing::eliminaHorasExtra(companyDb(), m_linhas); });
    // Redrawn after the call, so the grid shows m_linhas as it was left.
    preenche();
    return msg;
}

namespace {
// The grids open from the month view: registered for the access-rights catalogue.
const Ui::CatalogueRegistration extraNoCatalogo(QStringLiteral("frmMovHorarioProcHorasExtra"), [] {
    // Built with an empty request and no rows.
    return new FrmMovHorarioProcHorasExtra({}, {});
});
} // namespace

} // namespace Zv
