#pragma once

#include "processing/punchhistory.h"

#include <QVector>
#include <QWidget>

class QTreeWidget;

namespace Zv {
class DateEdit;
class IntegerEdit;
class OptionListBox;
} // namespace Zv

namespace Zv::Ui {

// The punch history (frmHistMovimentos): the punches of a date range with the filters on
// deleted, forced and manual punches, the employee criteria (frmHistMovimentosPesq), remarks
// (cmdObservacoes) and the clean-up of deleted punches (cmdLimpaEliminados). Deleted, forced
// and manual punches stand out in colours the legend names.
class FrmHistMovimentos : public QWidget
{
    Q_OBJECT
public:
    explicit FrmHistMovimentos(QWidget *parent = nullptr);

    // The filters as the controls hold them, criteria included.
    Processing::FiltroHistorico filter() const;
    void setFilter(const Processing::FiltroHistorico &filter);
    QTreeWidget *list() const { return m_list; }
    const QVector<Processing::LinhaHistorico> &rows() const { return m_rows; }

    // cmdProcurar: lists what the filters let through (a reversed range is refused).
    void reload();
    // cmdPesquisa: asks the employee criteria, then lists.
    void search();
    // cmdObservacoes: the selected punch's remarks, edited and stored.
    void remarks();
    // cmdLimpaEliminados: a range, confirmed, then its deleted punches hidden for good.
    void cleanUp();
    void selectRow(qint64 numRegisto);

    // The colour a kind of row is shown in (the legend shows the same).
    static QColor colour(Processing::Destaque destaque);

private:
    bool allowed(const QString &control);
    qint64 currentRow() const;

    OptionListBox *m_eliminados = nullptr, *m_forcados = nullptr, *m_manuais = nullptr;
    IntegerEdit *m_maximo = nullptr;
    DateEdit *m_dataIni = nullptr, *m_dataFim = nullptr;
    QTreeWidget *m_list = nullptr;
    QVector<Processing::LinhaHistorico> m_rows;
    QString m_estabelecimento, m_departamento, m_seccao, m_empregado;
};

} // namespace Zv::Ui
