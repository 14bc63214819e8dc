/*
 * Shows the absence rows of the requested period in an editable grid, keeps the user's edits in
 * m_linhas, and saves or deletes them through Processing. The constructor loads the company's
 * absence codes into m_codigos, which feed both the code column's combo box and the description
 * lookup. preenche rebuilds every cell from m_linhas with m_aPreencher raised, so celulaMudou
 * ignores the cellChanged signals that the rebuild causes and reacts only to real edits. Date and
 * hour edits are checked against m_originais, the rows as first received; a refused edit is put
 * back and its text kept in m_ultimaRecusa for edita to return.
 */
#include "ui/engine/frmmovhorarioprocfaltas.h"

#include "db/dberror.h"
#include "db/sql.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/engine/enginescreens.h"
#include "ui/engine/procgrelha.h"

#include <QComboBox>
#include <QLabel>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Zv {

using namespace EngineScreens;
using namespace ProcGrelha;

namespace {

// The absence code column: a list of the company's absence types.
class DelegadoFalta : public QStyledItemDelegate
{
public:
    // Keeps its own copy of the code list, taken when the delegate is built.
    DelegadoFalta(const QStringList &codigos, QObject *parent)
        : QStyledItemDelegate(parent), m_codigos(codigos)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *c = new QComboBox(parent);
        // The blank first entry lets the user clear the code: setModelData then writes an empty
        // string and celulaMudou clears the description.
        c->addItem(QString());
        c->addItems(m_codigos);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *c = static_cast<QComboBox *>(editor);
        const QString codigo = index.data().toString();
        // Matches on the part before " - ", so a cell holding "12" selects "12 - Sick leave"; the
        // loop does not stop, so with duplicate codes the last one wins, and with no match the
        // blank entry stays current.
        for (int i = 0; i < c->count(); ++i)
            if (c->itemText(i).section(QStringLiteral(" - "), 0, 0) == codigo)
                c->setCurrentIndex(i);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *c = static_cast<QComboBox *>(editor);
        // Only the code is written back, e.g. "12 - Sick leave" becomes "12"; this setData raises
        // cellChanged, which is how celulaMudou fills the description.
        model->setData(index, c->currentText().section(QStringLiteral(" - "), 0, 0));
    }

private:
    QStringList m_codigos;
};

} // namespace

FrmMovHorarioProcFaltas::FrmMovHorarioProcFaltas(const Processing::Pedido &pedido,
                                                 std::vector<Processing::LinhaFalta> linhas,
                                                 QWidget *parent)
    : QDialog(parent), m_pedido(pedido), m_linhas(std::move(linhas))
{
    setObjectName(QStringLiteral("frmMovHorarioProcFaltas"));
    setWindowTitle(QStringLiteral("Processamento de Faltas"));
    resize(1280, 560);
    // Taken before any edit and kept index-aligned with m_linhas, because validaEdicaoFalta
    // compares each edited row with its original at the same index.
    m_originais = m_linhas;
    try {
        QSqlQuery q = Sql::exec(companyDb(),
                                QStringLiteral("SELECT Codigo, Descricao FROM Faltas "
                                               "WHERE Codigo <> '' ORDER BY Codigo"));
        while (q.next())
            m_codigos << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
    } catch (const DbError &e) {
        // A failed query shows the error and leaves the list empty; the dialog still opens, with
        // only the blank choice in the code column.
        mostraErro(e);
    }

    auto *raiz = new QVBoxLayout(this);
    auto *cabeca = new QLabel(QStringLiteral("Período: %1 a %2")
                                  .arg(dataEcra(pedido.DataIni), dataEcra(pedido.DataFim)),
                              this);
    cabeca->setObjectName(QStringLiteral("lblPeriodo"));
    raiz->addWidget(cabeca);
    m_grelha = novaGrelha(this, "grdFaltas",
                          {QStringLiteral("Empregado"), QStringLiteral("Nome"),
                           QStringLiteral("Dt. Inicial"), QStringLiteral("Dt. Final"),
                           QStringLiteral("Hora Inicial"), QStringLiteral("Hora Final"),
                           QStringLiteral("Falta"), QStringLiteral("Descrição"),
                           QStringLiteral("Observações"), QStringLiteral("Observações (Nota Assid.)"),
                           QStringLiteral("Gravada"), QStringLiteral("Proc."),
                           QStringLiteral("Desg. Bónus"), QStringLiteral("Eliminar")});
    m_grelha->horizontalHeaderItem(ColProcessado)->setToolTip(QStringLiteral("Processada pelos Vencimentos"));
    m_grelha->setItemDelegateForColumn(ColFalta, new DelegadoFalta(m_codigos, m_grelha));
    raiz->addWidget(m_grelha, 1);
    m_resumo = rodapeGrelha(this, raiz);
    // Connected before preenche, whose own setItem calls are muted by m_aPreencher.
    connect(m_grelha, &QTableWidget::cellChanged, this, &FrmMovHorarioProcFaltas::celulaMudou);
    preenche();
}

void FrmMovHorarioProcFaltas::preenche()
{
    m_aPreencher = true;
    m_grelha->setRowCount(int(m_linhas.size()));
    int propostas = 0, gravadas = 0;
    for (int r = 0; r < int(m_linhas.size()); ++r) {
        const Processing::LinhaFalta &l = m_linhas[std::size_t(r)];
        const bool proposta = !l.Gravado;
        // Hour cells get the proposal flag only when the row already has a start or end hour, so a
        // whole-day proposal keeps its hour cells flagged false.
        const bool comHoras = !l.HoraIni.isEmpty() || !l.HoraFim.isEmpty();
        (proposta ? propostas : gravadas)++;
        m_grelha->setItem(r, ColEmpregado, texto(l.Empregado, false));
        m_grelha->setItem(r, ColNome, texto(l.Nome, false));
        m_grelha->setItem(r, ColDataIni, texto(dataEcra(l.DataIni), proposta));
        m_grelha->setItem(r, ColDataFim, texto(dataEcra(l.DataFim), proposta));
        m_grelha->setItem(r, ColHoraIni, texto(l.HoraIni, proposta && comHoras));
        m_grelha->setItem(r, ColHoraFim, texto(l.HoraFim, proposta && comHoras));
        m_grelha->setItem(r, ColFalta, texto(l.Falta_Codigo, proposta));
        m_grelha->setItem(r, ColDescricao, texto(l.Falta_Descricao, false));
        m_grelha->setItem(r, ColObs, texto(l.Observacoes, proposta));
        m_grelha->setItem(r, ColObs2, texto(l.Observacoes2, proposta));
        m_grelha->setItem(r, ColGravado, marca(l.Gravado, false));
        m_grelha->setItem(r, ColProcessado, marca(l.Processado, false));
        m_grelha->setItem(r, ColDesgaste, marca(l.DesgasteBonus, proposta));
        // The delete box is flagged only for rows already saved and not yet processed, the same
        // rows eliminar asks about.
        m_grelha->setItem(r, ColEliminar, marca(l.Eliminar, l.Gravado && !l.Processado));
        if (proposta)
            m_grelha->item(r, ColFalta)->setToolTip(Processing::origemTexto(l.origem));
        pintaLinha(m_grelha, r, l.Gravado, l.Processado);
    }
    m_grelha->resizeColumnsToContents();
    // The name column is capped at 220 pixels and both observation columns kept at least 130,
    // whatever their content.
    m_grelha->setColumnWidth(ColNome, std::min(m_grelha->columnWidth(ColNome), 220));
    m_grelha->setColumnWidth(ColObs, std::max(m_grelha->columnWidth(ColObs), 130));
    m_grelha->setColumnWidth(ColObs2, std::max(m_grelha->columnWidth(ColObs2), 130));
    m_resumo->setText(QStringLiteral("Faltas propostas: %1    Faltas gravadas: %2")
                          .arg(propostas)
                          .arg(gravadas));
    m_aPreencher = false;
}

QString FrmMovHorarioProcFaltas::edita(int linha, Coluna coluna, const QString &valor)
{
    QTableWidgetItem *it = m_grelha->item(linha, coluna);
    // No item means the row or column is out of range; nothing changes and no refusal is returned.
    if (!it)
        return {};
    if (coluna == ColDesgaste || coluna == ColEliminar) {
        // Check-box columns take "1" as checked and any other value as unchecked; they are never
        // refused.
        it->setCheckState(valor == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        return {};
    }
    // The change runs through the grid's handler, as a user's edit does.
    m_ultimaRecusa.clear();
    it->setText(valor);
    return m_ultimaRecusa;
}

void FrmMovHorarioProcFaltas::marcaEliminar(int linha, bool marcar)
{
    edita(linha, ColEliminar, marcar ? QStringLiteral("1") : QStringLiteral("0"));
}

void FrmMovHorarioProcFaltas::celulaMudou(int linha, int coluna)
{
    // Signals raised while the grid is being filled or repaired are ignored here, as are rows
    // outside m_linhas.
    if (m_aPreencher || linha < 0 || linha >= int(m_linhas.size()))
        return;
    Processing::LinhaFalta &l = m_linhas[std::size_t(linha)];
    QTableWidgetItem *it = m_grelha->item(linha, coluna);
    switch (coluna) {
    case ColEliminar:
        l.Eliminar = it->checkState() == Qt::Checked;
        return;
    case ColDesgaste:
        l.DesgasteBonus = it->checkState() == Qt::Checked;
        return;
    case ColObs:
        l.Observacoes = it->text();
        return;
    case ColObs2:
        l.Observacoes2 = it->text();
        return;
    case ColFalta: {
        // An unknown code leaves the description empty, and with duplicate codes the last match
        // wins.
        l.Falta_Codigo = it->text().trimmed();
        l.Falta_Descricao.clear();
        for (const QString &c : std::as_const(m_codigos))
            if (c.section(QStringLiteral(" - "), 0, 0) == l.Falta_Codigo)
                l.Falta_Descricao = c.section(QStringLiteral(" - "), 1);
        // Raised so writing the description does not come back into this handler.
        m_aPreencher = true;
        m_grelha->item(linha, ColDescricao)->setText(l.Falta_Descricao);
        m_aPreencher = false;
        return;
    }
    case ColDataIni:
    case ColDataFim:
    case ColHoraIni:
    case ColHoraFim: {
        // The edit is applied to a copy, so a refused edit leaves the row as it was.
        Processing::LinhaFalta editada = l;
        if (coluna == ColDataIni)
            editada.DataIni = dataDigitada(it->text());
        else if (coluna == ColDataFim)
            editada.DataFim = dataDigitada(it->text());
        else if (coluna == ColHoraIni)
            editada.HoraIni = horaDigitada(it->text());
        else
            editada.HoraFim = horaDigitada(it->text());
        // Checked against the row as first loaded, not against edits accepted since.
        const std::optional<Refusal> recusa =
            Processing::validaEdicaoFalta(m_originais[std::size_t(linha)], editada);
        m_ultimaRecusa = recusa ? recusa->text : QString();
        if (recusa)
            Ui::tell(this, *recusa);
        else
            l = editada;
        // All four cells are rewritten from the row: an accepted value reappears in display form
        // and a refused one reverts to the last accepted value.
        m_aPreencher = true;
        m_grelha->item(linha, ColDataIni)->setText(dataEcra(l.DataIni));
        m_grelha->item(linha, ColDataFim)->setText(dataEcra(l.DataFim));
        m_grelha->item(linha, ColHoraIni)->setText(l.HoraIni);
        m_grelha->item(linha, ColHoraFim)->setText(l.HoraFim);
        m_aPreencher = false;
        return;
    }
    default:
        return;
    }
}

QString FrmMovHorarioProcFaltas::processar()
{
    // Without the right, the denial message is returned and the database is not touched.
    if (!Ui::Rights::check(this, QStringLiteral("cmdProcessar")))
        return Access::kMsgDenied;
    const QString msg = executa(
        [&] { return Processing::gravaFaltas(companyDb(), m_linhas, m_pedido.Ano, m_pedido.Mes); });
    // Redrawn after the call so the flags, colours and counts follow m_linhas as the call left it.
    preenche();
    return msg;
}

QString FrmMovHorarioProcFaltas::eliminar(bool confirmar)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdEliminar")))
        return Access::kMsgDenied;
    const bool marcadas = std::any_of(m_linhas.begin(), m_linhas.end(),
                                      [](const auto &l) { return l.Gravado && l.Eliminar; });
    // The question is asked only when a saved row is marked; with confirmar false or nothing
    // marked, the call runs straight away.
    if (confirmar && marcadas
        && !confirma(QStringLiteral("Pretende Eliminar as Faltas Seleccionadas?")))
        return {};
    const std::vector<Processing::LinhaFalta> antes = m_linhas;
    const QString msg = executa([&] { return Processing::eliminaFaltas(companyDb(), m_linhas); });
    // The originals of the rows that stay, in the same order.
    std::vector<Processing::LinhaFalta> originais;
    std::size_t j = 0;
    // Both lists keep their order, so one pass pairs them on record number, employee and start
    // date: before A, B, C and after A, C give the originals of A and C.
    for (std::size_t i = 0; i < antes.size() && j < m_linhas.size(); ++i)
        if (antes[i].NumRegisto == m_linhas[j].NumRegisto
            && antes[i].Empregado == m_linhas[j].Empregado
            && antes[i].DataIni == m_linhas[j].DataIni) {
            originais.push_back(m_originais[i]);
            ++j;
        }
    m_originais = std::move(originais);
    preenche();
    return msg;
}

namespace {
// The grids open from the month view: registered for the access-rights catalogue.
const Ui::CatalogueRegistration faltasNoCatalogo(QStringLiteral("frmMovHorarioProcFaltas"), [] {
    // Built with an empty request and no rows; the constructor still runs the code query.
    return new FrmMovHorarioProcFaltas({}, {});
});
} // namespace

} // namespace Zv
