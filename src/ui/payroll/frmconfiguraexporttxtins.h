#pragma once

#include "payroll/exportlayout.h"
#include "ui/tables/recordscreen.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTreeWidget;

namespace Zv {

class IntegerEdit;
class OptionListBox;

namespace Ui {

// The text export layout editor (frmConfiguraExportTXTIns): source, file kind, separators,
// formats, header and trailer, and the chosen fields picked from the source's columns and the
// pseudo-fields, each with its width, text and type, in output order.
class FrmConfiguraExportTXTIns : public RecordScreen
{
    Q_OBJECT
public:
    FrmConfiguraExportTXTIns(Tables::Mode mode, qint64 numRegisto = 0, QWidget *parent = nullptr);

    bool load() override;
    bool save() override;

    // The layout as the screen holds it, and shown on it.
    Payroll::ExportLayout layout() const;
    void showLayout(const Payroll::ExportLayout &layout);

    // cmdAdicionar / cmdRemover / cmdSobe / cmdDesce on the chosen fields.
    void addAvailable(int row);
    void removeChosen(int row);
    void moveChosen(int row, int delta);
    // cmdCarregar: the layout chosen in cboCarregar, after the question.
    void loadOther();

    QTreeWidget *available() const { return m_available; }
    QTableWidget *chosen() const { return m_chosen; }

private:
    void fillAvailable();
    void sourceChanged();
    void appendChosen(const Payroll::LayoutField &field);

    QLineEdit *m_codigo, *m_descricao;
    OptionListBox *m_tipoExport, *m_filtro, *m_agrupa, *m_tipoFicheiro, *m_recSep, *m_fieldSep;
    QLineEdit *m_charVazio, *m_recSepOutro, *m_fieldSepOutro, *m_dataFormato, *m_dataSeparador, *m_horaFormato,
        *m_horaSeparador, *m_horaAM, *m_horaPM, *m_decSep, *m_milSep;
    IntegerEdit *m_numDec, *m_numMil;
    QPlainTextEdit *m_header, *m_trailer;
    QComboBox *m_carregar;
    QTreeWidget *m_available;
    QTableWidget *m_chosen;
    QString m_source; // the source the chosen fields belong to
};

} // namespace Ui

} // namespace Zv
