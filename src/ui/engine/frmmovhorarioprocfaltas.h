#pragma once

#include "processing/processing.h"

#include <QDialog>
#include <vector>

class QLabel;
class QTableWidget;

namespace Zv {

// The absence grid of the processing month: the month's unprocessed records and the proposals.
class FrmMovHorarioProcFaltas : public QDialog
{
public:
    FrmMovHorarioProcFaltas(const Processing::Pedido &pedido,
                            std::vector<Processing::LinhaFalta> linhas, QWidget *parent = nullptr);

    enum Coluna {
        ColEmpregado, ColNome, ColDataIni, ColDataFim, ColHoraIni, ColHoraFim, ColFalta,
        ColDescricao, ColObs, ColObs2, ColGravado, ColProcessado, ColDesgaste, ColEliminar,
        NColunas
    };

    // The commands; each returns the refusal or the message shown (empty when silent).
    QString processar();
    QString eliminar(bool confirmar = true);
    // Edits a cell as the user would (dates "dd-mm-yyyy"); the refusal when the edit is undone.
    QString edita(int linha, Coluna coluna, const QString &valor);
    void marcaEliminar(int linha, bool marcar);

    const std::vector<Processing::LinhaFalta> &linhas() const { return m_linhas; }
    QTableWidget *grelha() const { return m_grelha; }

private:
    void preenche();
    void celulaMudou(int linha, int coluna);

    Processing::Pedido m_pedido;
    std::vector<Processing::LinhaFalta> m_linhas, m_originais;
    QTableWidget *m_grelha;
    QLabel *m_resumo;
    QStringList m_codigos; // absence codes "code - description", for the code column
    QString m_ultimaRecusa;
    bool m_aPreencher = false;
};

} // namespace Zv
