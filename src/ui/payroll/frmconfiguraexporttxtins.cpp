/*
 * Builds the record screen that edits one text export layout. load reads the other layouts for
 * cboCarregar and, except in New mode, the stored layout, inside one onCompany call. showLayout
 * copies an ExportLayout into the widgets, and layout() reads it back for save, which hands it to
 * saveLayout. The chosen-fields table holds the output fields in order; they are picked from the
 * available tree, which lists the columns of the current source. m_source records which source the
 * chosen fields belong to, so sourceChanged can drop them when the source really changes.
 */
#include "ui/payroll/frmconfiguraexporttxtins.h"

#include "session/mainmod.h"
#include "ui/common/prompts.h"
#include "ui/tables/tablelist.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// Base of every window title; title() appends the mode's suffix.
const QString kCaption = QStringLiteral("Configuração de Exportação de Texto");

// Any mode other than New or Change, View included, falls through to the "Consulta" title.
QString title(Tables::Mode mode)
{
    switch (mode) {
    case Tables::Mode::New:
        return kCaption + QStringLiteral(" - Criação de Registos");
    case Tables::Mode::Change:
        return kCaption + QStringLiteral(" - Alteração de Registo");
    case Tables::Mode::View:
        break;
    }
    return kCaption + QStringLiteral(" - Consulta de Registo");
}

// Column indexes of m_chosen. They must match the header labels set in the constructor and the
// cell order in appendChosen and layout().
enum ChosenColumn { ColTabela, ColCampo, ColComprimento, ColTexto, ColTipo };

// Namespace-scope object built at static initialisation. Its factory turns a list row into this
// screen, passing the row's numRegisto, for records of the "ConfiguraExportTXT" key.
const RecordScreenRegistration registration(QStringLiteral("ConfiguraExportTXT"),
                                            [](Tables::Mode mode, const Tables::ListRow &row, QWidget *parent) {
                                                return new FrmConfiguraExportTXTIns(mode, row.numRegisto, parent);
                                            });

} // namespace

FrmConfiguraExportTXTIns::FrmConfiguraExportTXTIns(Tables::Mode mode, qint64 numRegisto, QWidget *parent)
    : RecordScreen(QStringLiteral("frmConfiguraExportTXTIns"), mode, numRegisto, parent)
{
    setWindowTitle(title(mode));
    auto *root = new QVBoxLayout(this);
    // Helper for text fields: setMaxLength caps what the user can type, e.g. 2 characters for
    // txtCodigo.
    const auto line = [this](const char *name, int length) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(length);
        return e;
    };
    const auto options = [this](const char *name, const QString &list) {
        auto *e = new OptionListBox(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setOptionList(list);
        return e;
    };
    // The decimal and thousands counts only accept 0 to 9.
    const auto integer = [this](const char *name) {
        auto *e = new IntegerEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setRange(0, 9);
        e->setMaximumWidth(50);
        return e;
    };

    auto *top = new QGridLayout;
    m_codigo = line("txtCodigo", 2);
    m_codigo->setMaximumWidth(50);
    m_descricao = line("txtDescricao", 50);
    m_carregar = new QComboBox(this);
    m_carregar->setObjectName(QStringLiteral("cboCarregar"));
    auto *cmdCarregar = new QPushButton(QStringLiteral("Carregar"), this);
    cmdCarregar->setObjectName(QStringLiteral("cmdCarregar"));
    cmdCarregar->setAutoDefault(false);
    top->addWidget(new QLabel(QStringLiteral("Código:"), this), 0, 0);
    top->addWidget(m_codigo, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Descrição:"), this), 0, 2);
    top->addWidget(m_descricao, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Carregar de:"), this), 1, 0);
    top->addWidget(m_carregar, 1, 1, 1, 3);
    top->addWidget(cmdCarregar, 1, 4);
    top->setColumnStretch(3, 1);
    root->addLayout(top);

    auto *fra = new QGroupBox(QStringLiteral("Configuração"), this);
    fra->setObjectName(QStringLiteral("fraConfiguracao"));
    auto *g = new QGridLayout(fra);
    m_tipoExport = options("eselTipoExport", Payroll::kSourceOptions);
    m_filtro = options("eselMovIntegraFiltro", Payroll::kMovementKindOptions);
    m_agrupa = options("eselHorarioRegAgrup", Payroll::kGroupingOptions);
    m_tipoFicheiro = options("eselTipoFicheiro", Payroll::kFileKindOptions);
    m_charVazio = line("txtCharVazio", 1);
    m_recSep = options("eselRecSep", Payroll::kSeparatorOptions);
    m_recSepOutro = line("txtRecSepOutro", 5);
    m_fieldSep = options("eselFieldSep", Payroll::kSeparatorOptions);
    m_fieldSepOutro = line("txtFieldSepOutro", 5);
    m_dataFormato = line("txtDataFormato", 10);
    m_dataSeparador = line("txtDataSeparador", 2);
    m_horaFormato = line("txtHoraFormato", 5);
    m_horaSeparador = line("txtHoraSeparador", 2);
    m_horaAM = line("txtHoraSimAM", 2);
    m_horaPM = line("txtHoraSimPM", 2);
    m_decSep = line("txtValDecSep", 1);
    m_milSep = line("txtValMilSep", 1);
    m_numDec = integer("eintValNumDec");
    m_numMil = integer("eintValNumMil");
    // Puts the label in column c and the widget in c+1. With an extra widget, both share that cell
    // in a row layout, and the main widget takes the spare width.
    const auto row = [&](int r, int c, const char *label, QWidget *w, QWidget *extra = nullptr) {
        g->addWidget(new QLabel(QString::fromUtf8(label), fra), r, c);
        if (!extra) {
            g->addWidget(w, r, c + 1);
            return;
        }
        auto *h = new QHBoxLayout;
        h->addWidget(w, 1);
        h->addWidget(extra);
        g->addLayout(h, r, c + 1);
    };
    row(0, 0, "Origem:", m_tipoExport);
    row(1, 0, "Movimentos:", m_filtro);
    row(2, 0, "Marcações:", m_agrupa);
    row(3, 0, "Ficheiro:", m_tipoFicheiro, m_charVazio);
    row(4, 0, "Separador de Registo:", m_recSep, m_recSepOutro);
    row(5, 0, "Separador de Campo:", m_fieldSep, m_fieldSepOutro);
    row(0, 2, "Formato da Data:", m_dataFormato, m_dataSeparador);
    row(1, 2, "Formato da Hora:", m_horaFormato, m_horaSeparador);
    row(2, 2, "AM / PM:", m_horaAM, m_horaPM);
    row(3, 2, "Decimais / Separador:", m_numDec, m_decSep);
    row(4, 2, "Milhares / Separador:", m_numMil, m_milSep);
    // Narrows the fields that hold one character or a short separator.
    for (QLineEdit *small : {m_charVazio, m_recSepOutro, m_fieldSepOutro, m_dataSeparador, m_horaSeparador,
                             m_horaPM, m_decSep, m_milSep})
        small->setMaximumWidth(50);
    m_charVazio->setToolTip(QStringLiteral("Carácter de preenchimento"));
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    root->addWidget(fra);

    auto *fields = new QHBoxLayout;
    m_available = new QTreeWidget(this);
    m_available->setObjectName(QStringLiteral("lstCampos"));
    m_available->setHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Campo"), QStringLiteral("Tipo")});
    m_available->setRootIsDecorated(false);
    m_available->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *buttons = new QVBoxLayout;
    const auto button = [&](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    QPushButton *add = button("cmdAdicionar", ">");
    QPushButton *remove = button("cmdRemover", "<");
    QPushButton *up = button("cmdSobe", "Subir");
    QPushButton *down = button("cmdDesce", "Descer");
    buttons->addStretch(1);
    m_chosen = new QTableWidget(0, 5, this);
    m_chosen->setObjectName(QStringLiteral("grdCampos"));
    m_chosen->setHorizontalHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Campo"),
                                         QStringLiteral("Comprimento"), QStringLiteral("Texto"),
                                         QStringLiteral("Tipo")});
    m_chosen->verticalHeader()->setVisible(false);
    m_chosen->horizontalHeader()->setStretchLastSection(true);
    m_chosen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_chosen->setSelectionMode(QAbstractItemView::SingleSelection);
    fields->addWidget(m_available, 2);
    fields->addLayout(buttons);
    fields->addWidget(m_chosen, 3);
    root->addLayout(fields, 1);

    auto *texts = new QGridLayout;
    m_header = new QPlainTextEdit(this);
    m_header->setObjectName(QStringLiteral("txtHeader"));
    m_trailer = new QPlainTextEdit(this);
    m_trailer->setObjectName(QStringLiteral("txtTrailer"));
    for (QPlainTextEdit *e : {m_header, m_trailer})
        e->setMaximumHeight(48);
    texts->addWidget(new QLabel(QStringLiteral("Cabeçalho:"), this), 0, 0);
    texts->addWidget(m_header, 1, 0);
    texts->addWidget(new QLabel(QStringLiteral("Rodapé:"), this), 0, 1);
    texts->addWidget(m_trailer, 1, 1);
    root->addLayout(texts);
    root->addLayout(buttonBar());

    // With no current item, indexOfTopLevelItem gives -1, topLevelItem(-1) is null, and
    // addAvailable does nothing.
    connect(add, &QPushButton::clicked, this, [this] { addAvailable(m_available->indexOfTopLevelItem(m_available->currentItem())); });
    connect(m_available, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { addAvailable(m_available->indexOfTopLevelItem(item)); });
    // currentRow() is -1 when nothing is selected; removeChosen and moveChosen ignore it.
    connect(remove, &QPushButton::clicked, this, [this] { removeChosen(m_chosen->currentRow()); });
    connect(up, &QPushButton::clicked, this, [this] { moveChosen(m_chosen->currentRow(), -1); });
    connect(down, &QPushButton::clicked, this, [this] { moveChosen(m_chosen->currentRow(), 1); });
    connect(cmdCarregar, &QPushButton::clicked, this, &FrmConfiguraExportTXTIns::loadOther);
    connect(m_tipoExport, &OptionListBox::currentKeyChanged, this, &FrmConfiguraExportTXTIns::sourceChanged);

    // Fills the widgets from a default-constructed layout. This also sets m_source and fills the
    // available list, so a New screen starts from the defaults.
    showLayout(Payroll::ExportLayout());
    resize(980, 700);
    // In View mode the inputs are disabled, but the two lists stay enabled so they can still be
    // scrolled. For that reason addAvailable, removeChosen, moveChosen and loadOther check the
    // mode themselves, because a double-click on m_available still reaches addAvailable.
    if (mode == Tables::Mode::View) {
        for (QWidget *w : findChildren<QWidget *>())
            if (w != m_available && w != m_chosen && w->objectName() != QLatin1String("cmdCancelar")
                && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPushButton *>(w)
                    || qobject_cast<QPlainTextEdit *>(w)))
                w->setEnabled(false);
        m_chosen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The code can only be typed when creating; otherwise layout() takes the code from
    // m_storedCode.
    if (mode != Tables::Mode::New)
        m_codigo->setReadOnly(true);
}

// Returns false when onCompany fails. The current record is left out of cboCarregar so a layout
// cannot be loaded onto itself. In New mode the screen keeps the defaults set by the constructor.
bool FrmConfiguraExportTXTIns::load()
{
    std::optional<Payroll::ExportLayout> stored;
    QVector<Payroll::LayoutRow> others;
    if (!onCompany([&](const QSqlDatabase &db) {
            others = Payroll::listLayouts(db);
            if (m_mode != Tables::Mode::New)
                stored = Payroll::readLayout(db, m_numRegisto);
        }))
        return false;
    for (const Payroll::LayoutRow &r : others)
        if (r.numRegisto != m_numRegisto)
            m_carregar->addItem(r.codigo + QStringLiteral(" - ") + r.descricao, r.numRegisto);
    if (m_mode == Tables::Mode::New)
        return true;
    // The record was listed but is gone by the time it is read; the screen refuses to open.
    if (!stored) {
        tell(this, Payroll::kLayoutDeletedOnOpen);
        return false;
    }
    // Kept so that save writes back the stored code whatever the field shows.
    m_storedCode = stored->codigo;
    showLayout(*stored);
    return true;
}

// m_source is set before the source box changes. The signal is blocked so sourceChanged neither
// asks nor clears the fields being loaded. The chosen table is emptied and refilled in the stored
// order, and the available list is rebuilt last for the new source.
void FrmConfiguraExportTXTIns::showLayout(const Payroll::ExportLayout &l)
{
    m_codigo->setText(l.codigo);
    m_descricao->setText(l.descricao);
    m_source = QString::number(l.tipoExport);
    {
        const QSignalBlocker quiet(m_tipoExport);
        m_tipoExport->setCurrentKey(m_source);
    }
    m_filtro->setCurrentKey(QString::number(l.movIntegraFiltro));
    m_agrupa->setCurrentKey(QString::number(l.horarioRegAgrup));
    m_tipoFicheiro->setCurrentKey(QString::number(l.tipoFicheiro));
    m_charVazio->setText(l.charVazio);
    m_recSep->setCurrentKey(QString::number(l.recSep));
    m_recSepOutro->setText(l.recSepOutro);
    m_fieldSep->setCurrentKey(QString::number(l.fieldSep));
    m_fieldSepOutro->setText(l.fieldSepOutro);
    m_dataFormato->setText(l.dataFormato);
    m_dataSeparador->setText(l.dataSeparador);
    m_horaFormato->setText(l.horaFormato);
    m_horaSeparador->setText(l.horaSeparador);
    m_horaAM->setText(l.horaSimAM);
    m_horaPM->setText(l.horaSimPM);
    m_decSep->setText(l.valDecSep);
    m_milSep->setText(l.valMilSep);
    m_numDec->setValue(l.valNumDec);
    m_numMil->setValue(l.valNumMil);
    m_header->setPlainText(l.header);
    m_trailer->setPlainText(l.trailer);
    m_chosen->setRowCount(0);
    for (const Payroll::LayoutField &f : l.campos)
        appendChosen(f);
    fillAvailable();
}

// Option keys become numbers through toInt, so an empty key gives 0, and an empty IntegerEdit also
// gives 0. A missing cell reads as empty and a non-numeric width as 0. The type is trimmed and
// upper-cased, e.g. " n " becomes "N".
Payroll::ExportLayout FrmConfiguraExportTXTIns::layout() const
{
    Payroll::ExportLayout l;
    l.numRegisto = m_numRegisto;
    l.codigo = m_mode == Tables::Mode::New ? m_codigo->text().trimmed() : m_storedCode;
    l.descricao = m_descricao->text().trimmed();
    l.tipoExport = m_tipoExport->currentKey().toInt();
    l.movIntegraFiltro = m_filtro->currentKey().toInt();
    l.horarioRegAgrup = m_agrupa->currentKey().toInt();
    l.tipoFicheiro = m_tipoFicheiro->currentKey().toInt();
    l.charVazio = m_charVazio->text();
    l.recSep = m_recSep->currentKey().toInt();
    l.recSepOutro = m_recSepOutro->text();
    l.fieldSep = m_fieldSep->currentKey().toInt();
    l.fieldSepOutro = m_fieldSepOutro->text();
    l.dataFormato = m_dataFormato->text();
    l.dataSeparador = m_dataSeparador->text();
    l.horaFormato = m_horaFormato->text();
    l.horaSeparador = m_horaSeparador->text();
    l.horaSimAM = m_horaAM->text();
    l.horaSimPM = m_horaPM->text();
    l.valDecSep = m_decSep->text();
    l.valMilSep = m_milSep->text();
    l.valNumDec = int(m_numDec->value().value_or(0));
    l.valNumMil = int(m_numMil->value().value_or(0));
    l.header = m_header->toPlainText();
    l.trailer = m_trailer->toPlainText();
    const auto cell = [this](int r, int c) {
        const QTableWidgetItem *item = m_chosen->item(r, c);
        return item ? item->text() : QString();
    };
    for (int r = 0; r < m_chosen->rowCount(); ++r)
        l.campos << Payroll::LayoutField{cell(r, ColTabela), cell(r, ColCampo), cell(r, ColComprimento).toInt(),
                                         cell(r, ColTexto), cell(r, ColTipo).trimmed().toUpper()};
    return l;
}

// Lists the current source's columns first, then the pseudo-fields, each as a row of table, field
// and type.
void FrmConfiguraExportTXTIns::fillAvailable()
{
    m_available->clear();
    const auto source = Payroll::ExportSource(m_tipoExport->currentKey().toInt());
    for (const QList<Payroll::SourceColumn> &list : {Payroll::sourceColumns(source), Payroll::pseudoFields()})
        for (const Payroll::SourceColumn &c : list)
            m_available->addTopLevelItem(new QTreeWidgetItem(QStringList{c.tabela, c.campo, c.tipo}));
}

// When the key equals m_source nothing happens; this is also what stops the revert below from
// acting twice.
void FrmConfiguraExportTXTIns::sourceChanged()
{
    const QString key = m_tipoExport->currentKey();
    if (key == m_source)
        return;
    if (m_chosen->rowCount() > 0) {
        const int answer = ask(this, QStringLiteral("Atenção:"),
                               QStringLiteral("Já existem campos seleccionados para a configuração anterior!\n"
                                              "Caso escolha continuar, a selecção dos campos será anulada!\n"
                                              "Pretende Continuar?"),
                               {QStringLiteral("Continuar"), QStringLiteral("Voltar")});
        // Any answer other than 1 puts back the previous source, with signals blocked, and keeps
        // the chosen fields.
        if (answer != 1) {
            const QSignalBlocker quiet(m_tipoExport);
            m_tipoExport->setCurrentKey(m_source);
            return;
        }
        // The chosen fields belong to the old source, so they are dropped before the list changes.
        m_chosen->setRowCount(0);
    }
    m_source = key;
    fillAvailable();
}

// Only the width, text and type cells are editable; table and field stay as picked.
void FrmConfiguraExportTXTIns::appendChosen(const Payroll::LayoutField &f)
{
    const int r = m_chosen->rowCount();
    m_chosen->insertRow(r);
    const QStringList cells{f.tabela, f.campo, QString::number(f.comprimento), f.texto, f.tipo};
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        if (c == ColTabela || c == ColCampo)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_chosen->setItem(r, c, item);
    }
}

// Each call appends a row, even for a field already chosen. The width starts at 0 and the text
// empty, and the cursor goes to the width cell for the user to type it.
void FrmConfiguraExportTXTIns::addAvailable(int row)
{
    const QTreeWidgetItem *item = m_available->topLevelItem(row);
    if (!item || m_mode == Tables::Mode::View)
        return;
    appendChosen({item->text(0), item->text(1), 0, QString(), item->text(2)});
    m_chosen->setCurrentCell(m_chosen->rowCount() - 1, ColComprimento);
}

void FrmConfiguraExportTXTIns::removeChosen(int row)
{
    if (row >= 0 && row < m_chosen->rowCount() && m_mode != Tables::Mode::View)
        m_chosen->removeRow(row);
}

// Swaps whole rows cell by cell: both items are taken out first and then set crosswise, so their
// flags move with them. E.g. row 2 with delta -1 swaps rows 2 and 1. "Subir" on row 0 gives target
// -1 and is ignored.
void FrmConfiguraExportTXTIns::moveChosen(int row, int delta)
{
    const int target = row + delta;
    if (m_mode == Tables::Mode::View || row < 0 || target < 0 || target >= m_chosen->rowCount())
        return;
    for (int c = 0; c < m_chosen->columnCount(); ++c) {
        QTableWidgetItem *a = m_chosen->takeItem(row, c);
        QTableWidgetItem *b = m_chosen->takeItem(target, c);
        m_chosen->setItem(row, c, b);
        m_chosen->setItem(target, c, a);
    }
    // Keeps the selection on the moved row and in the same column, or column 0 when none is
    // current.
    m_chosen->setCurrentCell(target, m_chosen->currentColumn() < 0 ? 0 : m_chosen->currentColumn());
}

// cboCarregar's item data is the other layout's numRegisto. With an empty combo, currentData is
// invalid and toLongLong gives 0, so nothing is loaded.
void FrmConfiguraExportTXTIns::loadOther()
{
    const qint64 other = m_carregar->currentData().toLongLong();
    if (other <= 0 || m_mode == Tables::Mode::View)
        return;
    if (!askYesNo(this, QStringLiteral("Atenção:"), QStringLiteral("Pretende Carregar a Configuração Seleccionada?")))
        return;
    std::optional<Payroll::ExportLayout> stored;
    if (!onCompany([&](const QSqlDatabase &db) { stored = Payroll::readLayout(db, other); }))
        return;
    if (!stored) {
        tell(this, Payroll::kLayoutDeletedOnOpen);
        return;
    }
    // Everything but this layout's own code and description.
    const QString code = m_codigo->text(), description = m_descricao->text();
    showLayout(*stored);
    m_codigo->setText(code);
    m_descricao->setText(description);
}

// saveLayout is told whether this is a new record and gets the window title. A refusal is shown,
// and the field it concerns receives focus. finishSave is only reached when the layout was saved.
bool FrmConfiguraExportTXTIns::save()
{
    if (m_mode == Tables::Mode::View)
        return false;
    Payroll::ExportLayout l = layout();
    std::optional<Refusal> refusal;
    if (!onCompany([&](const QSqlDatabase &db) {
            refusal = Payroll::saveLayout(db, l, m_mode == Tables::Mode::New, windowTitle());
        }))
        return false;
    if (refusal) {
        tell(this, *refusal);
        if (*refusal == Payroll::kNoLayoutCode || *refusal == Payroll::kLayoutExists)
            m_codigo->setFocus();
        else if (*refusal == Payroll::kNoLayoutDescription)
            m_descricao->setFocus();
        return false;
    }
    finishSave(l.numRegisto);
    return true;
}

} // namespace Zv::Ui
