/*
 * A record screen for one message, built over the Mensagens table. It holds the sender,
 * addressees, start and end date and time, repeat count, two flags and the text. load() reads the
 * stored record unless the mode is New. save() checks the fields, writes them through
 * gravaMensagem, and passes the resulting record number to finishSave. In View mode every field is
 * read-only and save() refuses. The catalogue registration builds a New-mode instance.
 */
#include "ui/punches/frmhistmensagensins.h"

#include "processing/messagemaintenance.h"
#include "tables/tablestore.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/tables/fieldset.h"
#include "ui/widgets/formhelpers.h"

#include <QFormLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Zv::Ui {

using Tables::FieldKind;
using Tables::makeField;

FrmHistMensagensIns::FrmHistMensagensIns(Tables::Mode mode, qint64 numRegisto, QWidget *parent)
    : RecordScreen(Processing::kMensagemForm, mode, numRegisto, parent)
{
    setWindowTitle(Processing::tituloMensagem(mode));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_fields = new FieldSet(QStringLiteral("Mensagens"), this);
    m_fields->addAll({makeField("De", "De", FieldKind::Code, "Empregados"),
                      makeField("ParaEmpregado", "Para Empregado", FieldKind::Code, "Empregados"),
                      makeField("ParaEstabelecimento", "Para Estabelecimento", FieldKind::Code,
                                "Estabelecimentos"),
                      makeField("ParaDepartamento", "Para Departamento", FieldKind::Code, "Departamentos"),
                      makeField("ParaSeccao", "Para Secção", FieldKind::Code, "Seccoes"),
                      makeField("DataIni", "Data Inicial", FieldKind::Date),
                      makeField("HoraIni", "Hora Inicial", FieldKind::Time),
                      makeField("DataFim", "Data Final", FieldKind::Date),
                      makeField("HoraFim", "Hora Final", FieldKind::Time),
                      makeField("Vezes", "Nº de Vezes (0 sem limite)", FieldKind::Integer),
                      makeField("PodeInibir", "Pode Inibir", FieldKind::Check),
                      makeField("Activa", "Activa", FieldKind::Check),
                      makeField("Mensagem", "Mensagem", FieldKind::Memo)},
                     form);
    // The cast succeeds only if the FieldSet made the Memo control a QPlainTextEdit. When it does,
    // the text area gets a fixed height of 120.
    if (auto *text = qobject_cast<QPlainTextEdit *>(m_fields->control(QStringLiteral("Mensagem"))))
        text->setFixedHeight(120);
    layout->addLayout(form);
    layout->addLayout(buttonBar());
    // New records start from novaMensagem's values. Other modes start empty and are filled by
    // load().
    if (mode == Tables::Mode::New)
        m_fields->setValues(Processing::novaMensagem());
    m_fields->setReadOnly(mode == Tables::Mode::View);
    installEnterAsTab(this);
    resize(640, sizeHint().height());
}

// Returns false when the connection fails or the record no longer exists. The list screen then
// discards this screen.
bool FrmHistMensagensIns::load()
{
    if (m_mode == Tables::Mode::New)
        return true;
    std::optional<QVariantMap> record;
    if (!onCompany([&](const QSqlDatabase &db) { record = Processing::leMensagem(db, m_numRegisto); }))
        return false;
    if (!record) {
        tell(this, Tables::kDeletedOnOpen);
        return false;
    }
    m_fields->setValues(*record);
    return true;
}

bool FrmHistMensagensIns::save()
{
    // View mode never saves. A failed field check returns before any database work starts.
    if (m_mode == Tables::Mode::View || !m_fields->check())
        return false;
    Processing::GravacaoMensagem result;
    if (!onCompany([&](const QSqlDatabase &db) {
            result = Processing::gravaMensagem(db, m_mode, m_numRegisto, m_fields->values(),
                                               windowTitle());
        }))
        return false;
    // A refusal from the write is shown, and the screen stays open with the values as entered.
    if (result.recusa) {
        tell(this, *result.recusa);
        return false;
    }
    finishSave(result.numRegisto);
    return true;
}

namespace {

const CatalogueRegistration registration(QStringLiteral("frmHistMensagensIns"), [] {
    return new FrmHistMensagensIns(Tables::Mode::New);
});

} // namespace

} // namespace Zv::Ui
