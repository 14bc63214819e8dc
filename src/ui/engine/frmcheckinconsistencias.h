#pragma once

#include "base/periodomes.h"
#include "processing/processingday.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace Zv {

class DateEdit;

// The inconsistencies of the filter's employees over a range of dates, with the justification
// of absences. The main window opens it at start when it finds some.
class FrmCheckInconsistencias : public QWidget
{
public:
    explicit FrmCheckInconsistencias(QWidget *parent = nullptr);

    enum Coluna { ColEmpregado, ColNome, ColData, ColHora, ColHorario, ColTipo, ColJustificada,
                  NColunas };

    // The dates a look at start covers: the processing month up to yesterday (the previous
    // processing month on its first day).
    static DateRange datasPorOmissao(const QDate &hoje);

    void setFiltro(const Processing::FiltroEmpregados &filtro);
    void setDatas(const QString &dataIni, const QString &dataFim);
    void setMostraJustificadas(bool mostra);
    // The look at start: the list for the dates set, without a word; the lines found.
    int procura();
    // The commands; each returns the refusal or message shown (empty when silent).
    QString carregar();
    QString justificar();
    QString retirarJustificacao();
    // onde: 1 screen, 2 printer, 0 ask "Para Onde Pretende Tirar a Listagem?".
    QString imprimir(int onde = 0);
    bool selecciona(int linha);

    const std::vector<Processing::Inconsistencia> &linhas() const { return m_linhas; }

private:
    void carrega();
    void preenche();
    Processing::Inconsistencia *seleccionada();

    QLineEdit *m_estab, *m_dep, *m_seccao, *m_empregado;
    DateEdit *m_dataIni, *m_dataFim;
    QCheckBox *m_justificadas;
    QTableWidget *m_grelha;
    QLabel *m_resumo;
    std::vector<Processing::Inconsistencia> m_linhas;
    QString m_carregadoIni, m_carregadoFim;
};

} // namespace Zv
