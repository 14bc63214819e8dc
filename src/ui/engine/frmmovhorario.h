#pragma once

#include "engine/chorarioempregado.h"
#include "processing/processingday.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Zv {

class OptionListBox;

// The day icons: the company's images (Configura.ImgStyleSet1…10, in the order of
// Processing::nomesIcones()) where set, drawn defaults otherwise.
class IconesDia
{
public:
    void carrega(const QSqlDatabase &db);
    QIcon icone(const QString &nome) const;
    static QIcon predefinido(const QString &nome);

private:
    QHash<QString, QIcon> m_empresa;
};

// The employee filter of the month view.
class frmMovHorarioFiltros : public QDialog
{
public:
    explicit frmMovHorarioFiltros(const Processing::FiltroEmpregados &filtro,
                                  QWidget *parent = nullptr);
    Processing::FiltroEmpregados filtro() const;

private:
    QLineEdit *m_estab, *m_dep, *m_seccao;
};

// One employee's month, among all employees of the filter.
class frmMovHorario : public QWidget
{
public:
    explicit frmMovHorario(QWidget *parent = nullptr);

    // The employee list again (the filter's employees).
    void carregaEmpregados();
    void setFiltro(const Processing::FiltroEmpregados &filtro);
    void setMes(int ano, int mes);
    bool seleccionaEmpregado(const QString &codigo);
    // The selected employee's month, loaded again.
    void carregaMes();
    // The summary of a date (empty when loaded; otherwise the refusal shown).
    QString mostraDia(const QString &data);
    void abreDia(const QString &data);

    const CHorarioEmpregado *empregado() const { return m_empregado.get(); }
    QString iconeDe(const QString &data) const; // the icon name painted for a date
    QString resumoDia() const;
    QString totais() const;
    QStringList empregadosListados() const;

    // Absence or overtime processing: asks "Pretende Processar:" and opens the grid.
    void processa(bool horasExtra);
    // The grid of the selected employee or of every listed employee (the latter through the
    // progress window, on a worker thread); nullptr when there is nothing to show or the run
    // was cancelled.
    std::unique_ptr<QDialog> preparaProcessamento(bool horasExtra, bool todos);

private:
    QString empregadoSeleccionado() const;

    Processing::FiltroEmpregados m_filtro;
    QTableWidget *m_empregados;
    OptionListBox *m_mes;
    QSpinBox *m_ano;
    QLabel *m_periodo, *m_totais, *m_resumo;
    QTableWidget *m_calendario;
    QWidget *m_legenda;
    IconesDia m_icones;
    QHash<QString, QString> m_iconePorData;
    QString m_dataIni, m_dataFim;
    std::unique_ptr<CHorarioEmpregado> m_empregado;
};

// The punch editor of the day detail: time, direction and description. A time that is not a
// time of day is refused as soon as it is typed in full, and again on "Gravar".
class frmMovHorarioMarcacao : public QDialog
{
public:
    frmMovHorarioMarcacao(const QString &titulo, const QString &data, const QString &hora,
                          const QString &entraSai, const QString &descricao,
                          QWidget *parent = nullptr);
    QString hora() const;
    QString entraSai() const;
    QString descricao() const;
    // "Gravar": the refusal shown (empty when the dialog was accepted).
    QString grava();

private:
    QLineEdit *m_hora, *m_descricao;
    OptionListBox *m_tipo;
};

// One day in detail: the periods with their punches, and the punches outside them.
class frmMovHorarioPropriedadesDia : public QDialog
{
public:
    frmMovHorarioPropriedadesDia(const QString &empregado, const QString &data,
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
    // Why the action may not go ahead now (the login's right, the punch selected, the day, the
    // employee); empty when it may. Throws DbError.
    QString recusa(Processing::Accao accao) const;
    // The refusal shown; true when there is none.
    bool podeFazer(Processing::Accao accao);
    static void mostraRecusa(const QString &msg);
    // After a change: the day's punches re-assigned when asked, then the day computed again.
    void depoisDeMudar();
    // The punch editor (time, direction, description); false when cancelled.
    bool editaMarcacao(const QString &titulo, QString &hora, QString &entraSai, QString &descricao);

    QString m_empregado, m_data;
    std::unique_ptr<CHorarioEmpregado> m_horario;
    QTreeWidget *m_arvore;
    QLabel *m_cabecalho, *m_resumo;
    QCheckBox *m_reenquadra;
};

} // namespace Zv
