#pragma once

#include "engine/chorarioempregado.h"
#include "processing/corrections.h"
#include "processing/processingday.h"

#include <QDialog>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace Zv {

// One day in detail: the periods with their punches, and the punches outside them.
class FrmMovHorarioPropriedadesDia : public QDialog
{
public:
    FrmMovHorarioPropriedadesDia(const QString &empregado, const QString &data,
                                 QWidget *parent = nullptr);
    // Loads and computes the day again.
    void carrega();
    bool selecciona(qint64 numRegisto);
    // The commands; each returns the refusal shown (empty when done).
    QString adicionar(const QString &hora, const QString &entraSai, const QString &descricao);
    QString alterar(const QString &hora, const QString &entraSai, const QString &descricao);
    QString eliminar(bool confirmar = true);
    void setReenquadra(bool ligado);
    const CHorarioData *dia() const;
    QStringList linhas() const; // the tree as text, one line per node

private:
    const CMovsPonto *seleccionada() const;
    // The login's right to the action's button.
    bool permitido(Processing::Accao accao) const;
    // Why the action may not go ahead now (the login's right, the punch selected, the day, the
    // employee); nothing when it may. Throws DbError.
    std::optional<Refusal> recusa(Processing::Accao accao) const;
    // The day, the row selected and the re-assignment choice, as a correction takes them.
    Processing::DiaCorrigido correccao() const;
    // The refusal shown; true when there is none.
    bool podeFazer(Processing::Accao accao);
    static void mostraRecusa(const QString &msg);
    // Runs a correction when the login has the right: the refusal it came to (empty when
    // written, and the day then loaded again). A database failure is shown.
    template<typename Escreve>
    QString corrige(Processing::Accao accao, Escreve escreve);
    // The punch editor (time, direction, description); false when cancelled.
    bool editaMarcacao(const QString &titulo, QString &hora, QString &entraSai, QString &descricao);

    QString m_empregado, m_data;
    std::unique_ptr<CHorarioEmpregado> m_horario;
    QTreeWidget *m_arvore;
    QLabel *m_cabecalho, *m_resumo;
    QCheckBox *m_reenquadra;
};

} // namespace Zv
