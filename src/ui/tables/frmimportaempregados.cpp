/*
 * Builds the employee import window and runs an import in two steps: read, then store. The file,
 * the import layout's code, the encoding and four default codes are gathered into an import
 * request. "Ler Ficheiro" checks that request and reads it on a worker thread. While it reads, a
 * 100 ms timer shows the count the worker stores in an atomic, and "Cancelar" sets an atomic flag
 * that the progress callback hands back. When the thread finishes, readingDone deletes it, reports
 * any failure and fills the preview table. "Importar" copies the ticks back into the preview's new
 * rows and stores them. Which buttons are enabled depends on whether a worker exists and what the
 * preview holds.
 */
#include "ui/tables/frmimportaempregados.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/formhelpers.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// Indexed by the encoding combo box's current index, so this order must match the items added to
// cmbCodificacao: Automático, UTF-8, Windows-1252.
const Tables::TextEncoding kEncodings[] = {Tables::TextEncoding::Automatic, Tables::TextEncoding::Utf8,
                                           Tables::TextEncoding::Windows1252};

// Describes one code control of the defaults group: its object name, its label (which ends in "
// :") and the table its lookup searches.
struct DefaultField
{
    const char *name, *label, *table;
};
// The position of each entry is its index in m_defaults. request() reads 0 to 3 as establishment,
// department, section and schedule type, and the constructor seeds index 3, so reordering these
// rows changes what each default means.
const DefaultField kDefaultFields[] = {
    {"txtEstabelecimento", "Estabelecimento :", "Estabelecimentos"},
    {"txtDepartamento", "Departamento :", "Departamentos"},
    {"txtSeccao", "Secção :", "Seccoes"},
    {"txtTipoHorario", "Tipo de Horário :", "TiposHorarios"},
};

// The preview's columns around the layout's fields.
enum { LineColumn = 0, FirstField = 1 };

} // namespace

FrmImportaEmpregados::FrmImportaEmpregados(QWidget *parent) : QWidget(parent)
{
    setObjectName(Tables::kImportForm);
    setWindowTitle(Tables::kImportCaption);
    auto *layout = new QVBoxLayout(this);

    auto *source = new QGroupBox(QStringLiteral("Ficheiro"), this);
    auto *grid = new QGridLayout(source);
    m_file = new QLineEdit(source);
    m_file->setObjectName(QStringLiteral("txtFicheiro"));
    auto *browse = new QToolButton(source);
    browse->setObjectName(QStringLiteral("cmdFicheiro"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Ficheiro a Importar"),
                                                            m_file->text(), QStringLiteral("Ficheiros Dados (*)"));
        if (!chosen.isEmpty())
            m_file->setText(chosen);
    });
    grid->addWidget(new QLabel(QStringLiteral("Ficheiro :"), source), 0, 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    grid->addLayout(fileRow, 0, 1, 1, 3);

    // Builds one row in the grid: a label, a code edit, and a description label that the lookup
    // fills. The lookup's field name is the label without its last two characters, so "Secção :"
    // becomes "Secção". The three widgets go in columns column, column + 1 and column + 2, and the
    // edit and its lookup are returned.
    auto codeRow = [&](QWidget *box, QGridLayout *at, int row, int column, const char *name, const char *label,
                       const char *table) {
        auto *edit = new CodeEdit(box);
        edit->setObjectName(QString::fromLatin1(name));
        auto *description = new QLabel(box);
        description->setMinimumWidth(150);
        auto *lookup = new cPesqTabelas(edit, QString::fromLatin1(table), this);
        lookup->setDescriptionControl(description);
        lookup->setFieldName(QString::fromUtf8(label).chopped(2));
        at->addWidget(new QLabel(QString::fromUtf8(label), box), row, column);
        at->addWidget(edit, row, column + 1);
        at->addWidget(description, row, column + 2);
        return std::pair{edit, lookup};
    };
    std::tie(m_layout, m_layoutLookup) =
        codeRow(source, grid, 1, 0, "txtTemplate", "Modelo de Importação :", "TemplatesImportacao");
    m_encoding = new QComboBox(source);
    m_encoding->setObjectName(QStringLiteral("cmbCodificacao"));
    m_encoding->addItems({QStringLiteral("Automático"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1252")});
    grid->addWidget(new QLabel(QStringLiteral("Codificação :"), source), 2, 0);
    grid->addWidget(m_encoding, 2, 1);
    // Column 2 holds the description labels, so they take the spare width.
    grid->setColumnStretch(2, 1);
    layout->addWidget(source);

    auto *defaults = new QGroupBox(QStringLiteral("Valores por Omissão"), this);
    auto *defaultsGrid = new QGridLayout(defaults);
    // Lays the four defaults out two to a row. For example, i = 3 gives row 3 / 2 = 1 and column
    // (3 % 2) * 3 = 3, so it sits beside i = 2. Columns 2 and 5 are then the two description
    // columns that stretch.
    for (int i = 0; i < 4; ++i) {
        const DefaultField &f = kDefaultFields[i];
        m_defaults[i] = codeRow(defaults, defaultsGrid, i / 2, (i % 2) * 3, f.name, f.label, f.table).second;
    }
    defaultsGrid->setColumnStretch(2, 1);
    defaultsGrid->setColumnStretch(5, 1);
    layout->addWidget(defaults);
    // New employees get the company's schedule type unless another is chosen.
    m_defaults[3]->setCode(readCompanySetting(QStringLiteral("TipoHorario")).toString());

    auto *actions = new QHBoxLayout;
    m_read = namedButton(this, QStringLiteral("cmdLer"), QStringLiteral("Ler Ficheiro"), actions);
    m_cancel = namedButton(this, QStringLiteral("cmdCancelarLeitura"), QStringLiteral("Cancelar"), actions);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblContagem"));
    actions->addWidget(m_count, 1);
    layout->addLayout(actions);

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("lstPreview"));
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    m_import = namedButton(this, QStringLiteral("cmdImportar"), QStringLiteral("Importar"), buttons);
    m_save = namedButton(this, QStringLiteral("cmdGuardar"), QStringLiteral("Guardar Relatório"), buttons);
    buttons->addStretch(1);
    auto *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), buttons);
    layout->addLayout(buttons);

    // The worker never touches widgets; it only updates m_records. The GUI thread shows that count
    // on this timer.
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &FrmImportaEmpregados::showCount);
    connect(m_read, &QPushButton::clicked, this, &FrmImportaEmpregados::read);
    // Only raises the flag. The reading stops the next time readImport calls the progress
    // callback, which then returns false.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    connect(m_import, &QPushButton::clicked, this, &FrmImportaEmpregados::import);
    connect(m_save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar Relatório"), QString(),
                                                          QStringLiteral("Relatório (*.txt)"));
        if (!path.isEmpty())
            saveReport(path);
    });
    // Closing is ignored while a worker runs, because the worker's lambda writes into this object.
    connect(close, &QPushButton::clicked, this, [this] {
        if (!reading())
            window()->close();
    });
    // At this point there is no worker and the preview is empty, so only "Ler Ficheiro" starts
    // enabled.
    enableButtons();
    resize(900, 640);
}

// The worker's lambda writes into m_preview and m_failure. It is cancelled and waited for before
// this object goes away.
FrmImportaEmpregados::~FrmImportaEmpregados()
{
    if (m_worker) {
        m_cancelled = true;
        m_worker->wait();
        delete m_worker;
    }
}

// Collects the screen's inputs into the request. qMax maps a combo box with no current item (index
// -1) to the first encoding, Automatic.
Tables::ImportRequest FrmImportaEmpregados::request() const
{
    Tables::ImportRequest r;
    r.file = m_file->text().trimmed();
    r.layout = m_layoutLookup->code();
    r.encoding = kEncodings[qMax(0, m_encoding->currentIndex())];
    r.establishment = m_defaults[0]->code();
    r.department = m_defaults[1]->code();
    r.section = m_defaults[2]->code();
    r.scheduleType = m_defaults[3]->code();
    return r;
}

// Does nothing while a reading runs. A refused request is reported without clearing the previous
// preview; otherwise every piece of state from the last reading is reset first.
void FrmImportaEmpregados::read()
{
    if (reading())
        return;
    const Tables::ImportRequest r = request();
    if (const auto refusal = Tables::checkImportRequest(r)) {
        tell(this, *refusal);
        return;
    }
    m_preview = {};
    m_failure.clear();
    m_records = 0;
    m_cancelled = false;
    m_list->clear();
    m_list->setRowCount(0);
    // The worker reads on a connection of its own, closed when it ends.
    const QString database = mainMod().companyDbName;
    // The request and the database name are captured by value. m_preview and m_failure are written
    // here but read only after the finished signal, in readingDone.
    m_worker = QThread::create([this, r, database] {
        try {
            const QSqlDatabase db = mainMod().sql->database(database);
            m_preview = Tables::readImport(db, r, [this](int records) {
                m_records = records;
                return !m_cancelled;
            });
        } catch (const DbError &error) {
            m_failure = errorText(error);
        }
        // Runs after a success and after a caught DbError alike, so the worker's connection is
        // closed either way.
        mainMod().sql->closeAll();
    });
    // finished is emitted on the worker thread, so readingDone is queued to this object's own
    // thread.
    connect(m_worker, &QThread::finished, this, &FrmImportaEmpregados::readingDone);
    m_timer->start();
    m_worker->start();
    // m_worker is already set here, so reading() is true: "Ler Ficheiro" is disabled and
    // "Cancelar" enabled.
    enableButtons();
}

void FrmImportaEmpregados::readingDone()
{
    // Waits until the thread has fully stopped before deleting it. Clearing m_worker afterwards is
    // what makes reading() false again.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_timer->stop();
    // Shows the final count, which the timer may not have caught before it stopped.
    showCount();
    // A database failure is reported in preference to the preview's own refusal. The preview is
    // redrawn in both cases with whatever was read.
    if (!m_failure.isEmpty())
        tell(this, MessageKind::Critical, QString(), m_failure);
    else if (m_preview.refusal)
        tell(this, *m_preview.refusal);
    showPreview();
    enableButtons();
}

void FrmImportaEmpregados::showCount()
{
    m_count->setText(QString::number(m_records) + Tables::kProcessedSuffix);
}

// Rebuilds the table from m_preview. Column 0 holds the line number, the layout's fields follow in
// order, and the state and reason columns come last. With three fields, the state lands in column
// 4 and the reason in column 5.
void FrmImportaEmpregados::showPreview()
{
    const QList<Tables::ImportField> &fields = m_preview.fields;
    QStringList headers{QStringLiteral("Linha")};
    for (const Tables::ImportField &f : fields)
        headers << f.descricao;
    headers << QStringLiteral("Estado") << QStringLiteral("Motivo");
    m_list->setColumnCount(int(headers.size()));
    m_list->setHorizontalHeaderLabels(headers);
    m_list->setRowCount(int(m_preview.rows.size()));
    const int state = FirstField + int(fields.size());
    for (int r = 0; r < m_preview.rows.size(); ++r) {
        const Tables::ImportRow &row = m_preview.rows.at(r);
        auto *line = new QTableWidgetItem(QString::number(row.line));
        // Only new rows can be ticked; refused and existing ones are there to be read.
        line->setFlags(row.status == Tables::ImportStatus::New
                           ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                           : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The tick shown comes from the row, so a redraw after import shows the ticks import()
        // kept.
        line->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        m_list->setItem(r, LineColumn, line);
        // Values are looked up by the field's campo; a row without that key shows an empty cell.
        for (int c = 0; c < fields.size(); ++c)
            m_list->setItem(r, FirstField + c,
                            new QTableWidgetItem(row.values.value(fields.at(c).campo).toString()));
        m_list->setItem(r, state, new QTableWidgetItem(Tables::statusText(row.status)));
        // The row's reason comes first, then its warnings, all joined by "; ".
        QStringList notes = row.warnings;
        if (!row.reason.isEmpty())
            notes.prepend(row.reason);
        m_list->setItem(r, state + 1, new QTableWidgetItem(notes.join(QStringLiteral("; "))));
        // Every cell of the row was set just above, so item(r, c) exists for each column.
        if (row.status == Tables::ImportStatus::Refused)
            for (int c = 0; c < m_list->columnCount(); ++c)
                m_list->item(r, c)->setForeground(Qt::darkRed);
    }
    m_list->resizeColumnsToContents();
    m_list->horizontalHeader()->setStretchLastSection(true);
}

// Returns silently while reading, with an empty preview, or when the rights check fails.
void FrmImportaEmpregados::import()
{
    if (reading() || m_preview.rows.isEmpty() || !Rights::check(this, QStringLiteral("cmdImportar")))
        return;
    // A checked row counts only if its status is New, so the ticks stored match what the table
    // allows.
    for (int r = 0; r < m_preview.rows.size(); ++r)
        m_preview.rows[r].ticked = m_list->item(r, LineColumn)->checkState() == Qt::Checked
                                   && m_preview.rows[r].status == Tables::ImportStatus::New;
    // The ticks have already been copied back, so a failed connection leaves them recorded in the
    // preview.
    const std::optional<QSqlDatabase> db = openCompanyConnection();
    if (!db)
        return;
    try {
        const Tables::ImportOutcome outcome = Tables::importEmployees(*db, m_preview);
        m_count->setText(QString::number(outcome.added) + Tables::kStoredSuffix);
    } catch (const DbError &error) {
        // Nothing was written: the import is one transaction.
        tell(this, MessageKind::Critical, QString(), errorText(error) + QStringLiteral("\n") + Tables::kNothingStored);
    }
    // The table is redrawn in either case, so it shows m_preview as it stands after the attempt.
    showPreview();
    enableButtons();
}

// An existing file is overwritten. False is returned only when the file cannot be opened, and that
// error is shown to the user.
bool FrmImportaEmpregados::saveReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        tell(this, MessageKind::Critical, QString(), file.errorString());
        return false;
    }
    file.write(Tables::importReportText(m_preview).toUtf8());
    return true;
}

void FrmImportaEmpregados::enableButtons()
{
    const bool busy = reading();
    m_read->setEnabled(!busy);
    m_cancel->setEnabled(busy);
    // Import needs at least one New row in the preview; saving a report needs any rows at all.
    m_import->setEnabled(!busy && m_preview.count(Tables::ImportStatus::New) > 0);
    m_save->setEnabled(!busy && !m_preview.rows.isEmpty());
}

namespace {

// A namespace-scope object, built when the program's statics are initialised. It ties the menu
// name to a factory that creates a new window each time.
const MenuRegistration menuItem(QStringLiteral("mnuImportEmpregados"), [] { return new FrmImportaEmpregados; });

} // namespace

} // namespace Zv::Ui
