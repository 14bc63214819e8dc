/*
 * Base classes for record editing dialogs. RecordScreen holds the mode and record number, builds
 * the save and cancel bar, runs company-database work with error display, and ends a save by
 * emitting saved and accepting. TableRecordScreen drives a generic record from a TableDef. build,
 * which the subclass constructor must call, lays out parent codes, the code with its next-code
 * button, the description and extra fields. load reads the record by number, fills the controls
 * and then calls loaded. save checks the fields in screen order, then checkMore, then runs store
 * on a company connection. Subclasses extend it through loaded, checkMore and store.
 */
#include "ui/tables/recordscreen.h"

#include "db/catalog.h"
#include "db/dberror.h"
#include "session/session.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/tables/fieldset.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/formhelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Ui {

using Tables::FieldDef;
using Tables::FieldKind;
using Tables::Mode;

RecordScreen::RecordScreen(const QString &form, Mode mode, qint64 numRegisto, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_numRegisto(numRegisto)
{
    setObjectName(form);
    // Closing deletes the dialog, so a pointer to it is invalid after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
}

QHBoxLayout *RecordScreen::buttonBar()
{
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    m_save = new QPushButton(QStringLiteral("&Gravar"), this);
    m_save->setObjectName(QStringLiteral("cmdGravar"));
    m_save->setAutoDefault(false);
    auto *cancel = new QPushButton(m_mode == Mode::View ? QStringLiteral("&Fechar") : QStringLiteral("&Cancelar"),
                                   this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    cancel->setAutoDefault(false);
    // In View mode Gravar is hidden and the other button reads Fechar; save() also refuses in that
    // mode.
    m_save->setVisible(m_mode != Mode::View);
    bar->addWidget(m_save);
    bar->addWidget(cancel);
    // The result is dropped because save() reports its own failures.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return bar;
}

void RecordScreen::finishSave(qint64 numRegisto)
{
    // For a new record this replaces the number given at construction with the one the save
    // produced.
    m_numRegisto = numRegisto;
    emit saved(numRegisto);
    accept();
}

bool RecordScreen::onCompany(const std::function<void(const QSqlDatabase &)> &work)
{
    try {
        const auto db = openCompanyConnection();
        // Without a connection, work never runs and the caller gets false.
        if (!db)
            return false;
        work(*db);
        return true;
    } catch (const DbError &error) {
        showDbError(this, error);
        return false;
    }
}

QString RecordScreen::recordCode(const CodeEdit *field, int width) const
{
    // A new record takes the typed code, normalised to the width; other modes keep the code read
    // at load, so the stored key never changes.
    return m_mode == Mode::New ? Tables::normaliseCode(field->code(), width) : m_storedCode;
}

bool RecordScreen::accepted(const Tables::SaveResult &result)
{
    if (result.refusal) {
        tell(this, *result.refusal);
        return false;
    }
    return true;
}

TableRecordScreen::TableRecordScreen(const Tables::TableDef &def, Mode mode, qint64 numRegisto,
                                     QWidget *parent)
    : RecordScreen(def.recordForm, mode, numRegisto, parent), m_def(def)
{
}

void TableRecordScreen::build(const QList<FieldDef> &extra)
{
    setWindowTitle(title());
    auto *layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->addLayout(m_form);
    m_fields = new FieldSet(m_def.table, this);

    // Parents first: a municipality is chosen within its district.
    QStringList parents;
    // Each parent's lookup is limited by the parents before it: with parents [A, B], A is looked
    // up with no parents and B with [A].
    for (int i = 0; i < m_def.parents.size(); ++i) {
        FieldDef parent;
        parent.column = m_def.parents[i];
        parent.label = m_def.parents[i];
        parent.kind = FieldKind::Code;
        parent.lookup = m_def.parentLookups.value(i);
        parent.lookupParents = parents;
        parents << parent.column;
        m_fields->add(parent, m_form);
    }
    if (!m_def.codeColumn.isEmpty()) {
        auto *row = new QWidget(this);
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        m_code = new CodeEdit(row);
        m_code->setObjectName(QStringLiteral("txtCodigo"));
        // The edit itself does no width padding; typing is capped at codeWidth and normalised by
        // the codeEdited handler below.
        m_code->setCodeWidth(0);
        m_code->lineEdit()->setMaxLength(m_def.codeWidth);
        m_code->setFixedWidth(110);
        m_next = new QPushButton(QStringLiteral("&Próximo"), row);
        m_next->setObjectName(QStringLiteral("cmdUlt"));
        m_next->setToolTip(QStringLiteral("Propõe o código seguinte"));
        m_next->setAutoDefault(false);
        box->addWidget(m_code);
        box->addWidget(m_next);
        box->addStretch(1);
        m_form->addRow(QStringLiteral("Código:"), row);
        connect(m_next, &QPushButton::clicked, this, &TableRecordScreen::proposeNextCode);
        // Typed in lower case or with spaces: shown as it will be stored.
        connect(m_code, &CodeEdit::codeEdited, this, [this](const QString &typed) {
            m_code->setCode(Tables::normaliseCode(typed, m_def.codeWidth));
        });
        const bool codeEditable = m_mode == Mode::New;
        m_code->setReadOnly(!codeEditable);
        // The code is read-only outside New mode, so proposing a code is offered only there.
        m_next->setVisible(codeEditable);
    }
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("txt") + m_def.descColumn);
    // When the catalog knows the table and column, its length caps the description; otherwise
    // there is no cap.
    if (const Catalog::Table *t = Catalog::table(Catalog::DbKind::Company, m_def.table))
        if (const Catalog::Column *c = t->column(m_def.descColumn))
            m_description->setMaxLength(c->length);
    m_form->addRow(m_def.descLabel + QLatin1Char(':'), m_description);
    m_fields->addAll(extra, m_form);

    layout->addStretch(1);
    layout->addLayout(buttonBar());
    installEnterAsTab(this);

    if (m_mode == Mode::View) {
        m_fields->setReadOnly(true);
        m_description->setReadOnly(true);
    } else if (m_mode == Mode::Change) {
        // The key of a record stays as it is: codes are what other tables refer to.
        for (const QString &p : m_def.parents)
            if (CodeEdit *code = qobject_cast<CodeEdit *>(m_fields->control(p)))
                code->setReadOnly(true);
    }
    // The width is fixed at 560 and the height comes from the layout's hint.
    resize(560, sizeHint().height());
}

QString TableRecordScreen::title() const
{
    return m_def.caption + Tables::titleSuffix(m_mode);
}

bool TableRecordScreen::load()
{
    // A new record has nothing to read.
    if (m_mode == Mode::New)
        return true;
    std::optional<QVariantMap> record;
    if (!onCompany([&](const QSqlDatabase &db) { record = Tables::readRecord(db, m_def, m_numRegisto); }))
        return false;
    // The record was not found by its number, so the screen refuses to open.
    if (!record) {
        tell(this, Tables::kDeletedOnOpen);
        return false;
    }
    // Kept for recordCode, which uses it as the key in Change and View mode.
    m_storedCode = record->value(m_def.codeColumn).toString();
    if (m_code)
        m_code->setCode(m_storedCode);
    m_description->setText(record->value(m_def.descColumn).toString());
    m_fields->setValues(*record);
    // Runs after the base controls are filled, so subclasses see those values and can override
    // them.
    loaded(*record);
    return true;
}

QVariantMap TableRecordScreen::currentValues() const
{
    QVariantMap values = m_fields->values();
    if (m_code)
        values.insert(m_def.codeColumn, recordCode(m_code, m_def.codeWidth));
    values.insert(m_def.descColumn, m_description->text().trimmed());
    return values;
}

void TableRecordScreen::proposeNextCode()
{
    if (!m_code)
        return;
    QStringList parents;
    // Parent codes follow the definition's order, which is the order nextCode receives them in.
    for (const QString &p : m_def.parents)
        parents << currentValues().value(p).toString();
    onCompany([&](const QSqlDatabase &db) { m_code->setCode(Tables::nextCode(db, m_def, parents)); });
}

Tables::SaveResult TableRecordScreen::store(const QSqlDatabase &db, const QVariantMap &values)
{
    Tables::SaveRequest request;
    request.mode = m_mode;
    request.numRegisto = m_numRegisto;
    request.values = values;
    request.logCaption = windowTitle();
    return Tables::save(db, m_def, request);
}

bool TableRecordScreen::save()
{
    if (m_mode == Mode::View)
        return false;
    // In the order of the screen: parents, code, description, then the other fields.
    for (const QString &parent : m_def.parents)
        if (!m_fields->check(parent))
            return false;
    // The code is checked on currentValues, which already holds the normalised code.
    if (const auto refusal = Tables::missingCode(m_def, currentValues())) {
        tell(this, *refusal);
        selectField(m_code);
        return false;
    }
    if (asksForDescription() && Tables::lacksDescription(m_def, currentValues())
        && ask(this, QStringLiteral("Atenção:"), Tables::kNoDescription, Tables::kBackOrContinue) != 2) {
        selectField(m_description);
        return false;
    }
    // Parents were already checked above, so a problem is reported in screen order.
    if (!m_fields->check())
        return false;
    const QVariantMap values = currentValues();
    if (!checkMore(values))
        return false;
    Tables::SaveResult result;
    // A database error or a refusal from store both stop the save with the dialog still open.
    if (!onCompany([&](const QSqlDatabase &db) { result = store(db, values); }) || !accepted(result))
        return false;
    // The dialog closes only here, after a stored record.
    finishSave(result.numRegisto);
    return true;
}

} // namespace Zv::Ui
