#pragma once

#include "engine/chorarioempregado.h"
#include "processing/processingday.h"

#include "ui/engine/iconesdia.h"

#include <QHash>
#include <QWidget>
#include <memory>

class QLabel;
class QSpinBox;
class QTableWidget;

namespace Zv {

class OptionListBox;

// One employee's month, among all employees of the filter.
class FrmMovHorario : public QWidget
{
public:
    explicit FrmMovHorario(QWidget *parent = nullptr);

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

} // namespace Zv
