/*
 * Edits an import layout record: the generic table form built from the table definition, plus a
 * grid of importable employee columns, each with an active tick, a position and a width. The
 * constructor fills the grid from Tables::importableFields, and loaded() later replaces it with
 * the fields parsed from the record's Definicao text. On save, checkMore shows the refusal from
 * the layout check, and store writes the grid back into Definicao before the base class saves the
 * record. Reading the grid assumes every row holds all six items, which showFields creates.
 */
#include "ui/tables/frmtabtemplatesimpempregadosins.h"

#include "ui/tables/fieldset.h"
#include "ui/common/prompts.h"
#include "ui/widgets/formhelpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// Column indexes of the grid; they must follow the order of the header labels set in the
// constructor.
enum Column { Active, Description, Field, Position, Width, Type };

} // namespace

FrmTabTemplatesImpEmpregadosIns::FrmTabTemplatesImpEmpregadosIns(Tables::Mode mode, qint64 numRegisto,
                                                                 QWidget *parent)
    : TableRecordScreen(*Tables::definition(QStringLiteral("TemplatesImportacao")), mode, numRegisto, parent)
{
    // build runs first because the insertion below counts the layout items it adds.
    build(m_def.fields);
    m_list = new QTableWidget(0, 6, this);
    m_list->setObjectName(QStringLiteral("lstCampos"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Activo"), QStringLiteral("Descrição do Campo"),
                                       QStringLiteral("Campo"), QStringLiteral("Posição"),
                                       QStringLiteral("Comprimento"), QStringLiteral("Tipo")});
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(Description, QHeaderView::Stretch);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setMinimumHeight(260);
    if (mode == Tables::Mode::View)
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Above the buttons, below the form.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    // build ends with the form, a stretch and the button bar, so the count is 3 and at = 1: the
    // label goes to 1 and the grid to 2, ahead of the stretch and the bar.
    const int at = layout->count() - 2;
    layout->insertWidget(at, new QLabel(QStringLiteral("Campos a Importar:"), this));
    // Stretch factor 1 gives the grid the spare height.
    layout->insertWidget(at + 1, m_list, 1);
    showFields(Tables::importableFields());
    resize(760, 720);
}

void FrmTabTemplatesImpEmpregadosIns::showFields(const QList<Tables::ImportField> &fields)
{
    // In View mode the tick gets no user-checkable flag, and the constructor has already removed
    // the edit triggers, so no cell can change.
    const bool editable = m_mode != Tables::Mode::View;
    m_list->setRowCount(int(fields.size()));
    for (int r = 0; r < fields.size(); ++r) {
        const Tables::ImportField &f = fields[r];
        auto *active = new QTableWidgetItem;
        // Description is the only cell besides position and width that keeps Qt's default editable
        // flags; the Field and Type cells are made read-only below.
        active->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable
                         | (editable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
        active->setCheckState(f.active ? Qt::Checked : Qt::Unchecked);
        m_list->setItem(r, Active, active);
        m_list->setItem(r, Description, new QTableWidgetItem(f.descricao));
        auto *field = new QTableWidgetItem(f.campo);
        field->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_list->setItem(r, Field, field);
        // Numbers edited with a number editor.
        for (const auto &[column, value] : {std::pair{Position, f.posicao}, std::pair{Width, f.comprimento}}) {
            auto *item = new QTableWidgetItem;
            // An int stored under EditRole makes the default delegate open a number editor, and
            // importFields reads the value back as a number.
            item->setData(Qt::EditRole, value);
            m_list->setItem(r, column, item);
        }
        auto *type = new QTableWidgetItem(f.tipo);
        type->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_list->setItem(r, Type, type);
    }
    m_list->resizeColumnToContents(Active);
}

QList<Tables::ImportField> FrmTabTemplatesImpEmpregadosIns::importFields() const
{
    QList<Tables::ImportField> fields;
    for (int r = 0; r < m_list->rowCount(); ++r) {
        Tables::ImportField f;
        f.active = m_list->item(r, Active)->checkState() == Qt::Checked;
        f.descricao = m_list->item(r, Description)->text().trimmed();
        f.campo = m_list->item(r, Field)->text();
        // A negative number typed into the editor is stored as 0.
        f.posicao = qMax(0, m_list->item(r, Position)->data(Qt::EditRole).toInt());
        f.comprimento = qMax(0, m_list->item(r, Width)->data(Qt::EditRole).toInt());
        f.tipo = m_list->item(r, Type)->text();
        fields << f;
    }
    return fields;
}

void FrmTabTemplatesImpEmpregadosIns::loaded(const QVariantMap &record)
{
    // The grid ends up with exactly the rows that fieldsFromXml returns, since showFields sets the
    // row count to their number.
    showFields(Tables::fieldsFromXml(record.value(QStringLiteral("Definicao")).toString()));
}

bool FrmTabTemplatesImpEmpregadosIns::checkMore(const QVariantMap &values)
{
    // Focus goes to SeparadorCampo only when the refusal text matches the missing field separator
    // message; any other refusal lands on SeparadorRegisto.
    if (const auto refusal = Tables::checkImportLayout(values)) {
        tell(this, *refusal);
        const bool field = refusal->text == Tables::kNoFieldSeparator.text;
        selectField(m_fields->control(field ? QStringLiteral("SeparadorCampo") : QStringLiteral("SeparadorRegisto")));
        return false;
    }
    return true;
}

Tables::SaveResult FrmTabTemplatesImpEmpregadosIns::store(const QSqlDatabase &db, const QVariantMap &values)
{
    QVariantMap withFields = values;
    // Definicao has no control on the form, so the grid's content is added here and saved with the
    // other values.
    withFields.insert(QStringLiteral("Definicao"), Tables::fieldsToXml(importFields()));
    return TableRecordScreen::store(db, withFields);
}

} // namespace Zv::Ui
