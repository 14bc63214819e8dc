/*
 * Declares a dialog built from a processing request and a vector of overtime rows, which it keeps
 * by value and exposes read-only together with its table widget; the Coluna enum names the table's
 * column indexes.
 */
#pragma once

#include "processing/processing.h"

#include <QDialog>
#include <vector>

class QLabel;
class QTableWidget;

namespace Zv {

// The overtime grid of the processing month.
class FrmMovHorarioProcHorasExtra : public QDialog
{
public:
    FrmMovHorarioProcHorasExtra(const Processing::Pedido &pedido,
                                std::vector<Processing::LinhaHorasExtra> linhas,
                                QWidget *parent = nullptr);

    // Enumerators count up from zero, so NColunas equals the number of columns before it, eleven,
    // and can size the table.
    enum Coluna {
        ColEmpregado, ColNome, ColData, ColHoraIni, ColHoraFim, ColHoras, ColSubTraNoc, ColObs,
        ColGravado, ColProcessado, ColEliminar, NColunas
    };

    QString processar();
    QString eliminar(bool confirmar = true);
    void setSubTraNoc(int linha, bool sim);
    void marcaEliminar(int linha, bool marcar);

    const std::vector<Processing::LinhaHorasExtra> &linhas() const { return m_linhas; }
    QTableWidget *grelha() const { return m_grelha; }

private:
    void preenche();
    void celulaMudou(int linha, int coluna);

    Processing::Pedido m_pedido;
    std::vector<Processing::LinhaHorasExtra> m_linhas;
    QTableWidget *m_grelha;
    QLabel *m_resumo;
    bool m_aPreencher = false;
};

} // namespace Zv
