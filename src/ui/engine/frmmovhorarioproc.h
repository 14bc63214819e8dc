#pragma once

#include "processing/processing.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace Zv {

// The progress of a long run over many employees, with a cancel button. The work runs on a
// worker thread (with connections of its own, closed when it ends) while this window stays
// responsive; closing the window asks for the cancel as the button does.
class frmMovHorarioProgesso : public QDialog
{
public:
    using Progresso = std::function<void(int feitos, int total)>;
    using Trabalho = std::function<void(const Progresso &progresso,
                                        const std::atomic<bool> &cancelar)>;

    explicit frmMovHorarioProgesso(const QString &texto, QWidget *parent = nullptr);
    // Runs the work until it ends; false when it failed (the error has been shown).
    bool corre(const Trabalho &trabalho);
    // What the cancel button does: the work is asked to stop and the window waits for it.
    void cancela();
    bool cancelado() const { return m_cancelar.load(); }
    int feitos() const { return m_feitos.load(); }

protected:
    void reject() override;

private:
    void mostra();

    QLabel *m_texto;
    QProgressBar *m_barra;
    QPushButton *m_cmdCancelar;
    std::atomic<int> m_feitos{0}, m_total{0};
    std::atomic<bool> m_cancelar{false};
    bool m_aCorrer = false;
};

// The absence grid of the processing month: the month's unprocessed records and the proposals.
class frmMovHorarioProcFaltas : public QDialog
{
public:
    frmMovHorarioProcFaltas(const Processing::Pedido &pedido,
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

// The overtime grid of the processing month.
class frmMovHorarioProcHorasExtra : public QDialog
{
public:
    frmMovHorarioProcHorasExtra(const Processing::Pedido &pedido,
                                std::vector<Processing::LinhaHorasExtra> linhas,
                                QWidget *parent = nullptr);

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
