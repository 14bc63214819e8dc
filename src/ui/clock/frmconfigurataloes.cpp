/*
 * Edits the company's receipt layout as a list in which each row holds a complete ReceiptField and
 * the row order is the print order. The list is loaded from the company database when the widget
 * is built. Adding and changing go through edit(), which uses the test hook or the field dialog,
 * and the result is then checked by receiptFieldRefusal. Save writes the listed fields. The test
 * print can save first and then prints the layout as shown. Every button action checks the user's
 * access for its control name before doing anything that changes the list or the database.
 */
#include "ui/clock/frmconfigurataloes.h"
#include "ui/clock/frmconfigurataloescampo.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "session/mainmod.h"
#include "db/dberror.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/widgets/formhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Clock {

namespace {

const QString kFormName = QStringLiteral("frmConfiguraTaloes");
// The yes/no option list that EDiv::eselChave consults with key "1" or "0" to show a flag.
const QString kYesNo = QStringLiteral("1:Sim;0:Não;");

// Column indexes in the same order as the header labels. CampoKey and SortKey are kept hidden.
enum Column { Campo, Fonte, Tamanho, Negrito, Italico, Sublinhado, PosX, PosY, Alinhamento, CampoKey, SortKey };

QString yesNo(bool on)
{
    return EDiv::eselChave(kYesNo, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString number(double value)
{
    // Up to 10 significant digits with no trailing zeros: 12.5 stays "12.5" and 10.0 becomes "10".
    return QString::number(value, 'g', 10);
}

} // namespace

FrmConfiguraTaloes::FrmConfiguraTaloes(QWidget *parent) : QWidget(parent)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("Configuração de Talões"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvwCampos"));
    m_list->setHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Fonte"), QStringLiteral("Tamanho"),
                             QStringLiteral("Negrito"), QStringLiteral("Itálico"), QStringLiteral("Sublinhado"),
                             QStringLiteral("Pos X"), QStringLiteral("Pos Y"), QStringLiteral("Alinhamento"),
                             QStringLiteral("CampoKey"), QStringLiteral("SortKey")});
    m_list->setColumnHidden(CampoKey, true);
    m_list->setColumnHidden(SortKey, true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(Campo, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    // A double-click acts on the current item, the same as the Alterar button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &FrmConfiguraTaloes::changeField);

    auto *buttons = new QHBoxLayout;
    // Creates a named button and connects it to a member slot. The slot does its own access check.
    auto add = [&](const char *name, const QString &caption, void (FrmConfiguraTaloes::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add("cmdAdicionar", QStringLiteral("Adicionar"), &FrmConfiguraTaloes::addField);
    add("cmdAlterar", QStringLiteral("Alterar"), &FrmConfiguraTaloes::changeField);
    add("cmdEliminar", QStringLiteral("Eliminar"), &FrmConfiguraTaloes::deleteFields);
    buttons->addStretch();
    add("cmdImprimirTeste", QStringLiteral("Imprimir Teste"), &FrmConfiguraTaloes::printTest);
    auto *gravar = new QPushButton(QStringLiteral("Gravar"), this);
    gravar->setObjectName(QStringLiteral("cmdGravar"));
    // The access check sits here rather than in save(), because printTest also calls save() and
    // should not need the cmdGravar permission.
    connect(gravar, &QPushButton::clicked, this, [this] {
        if (allowed(QStringLiteral("cmdGravar")))
            save();
    });
    buttons->addWidget(gravar);

    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Campos impressos no talão, pela ordem da lista "
                                              "(posições em milímetros)."),
                               this));
    root->addWidget(m_list, 1);
    root->addLayout(buttons);
    resize(820, 420);
    // Reads the stored layout as soon as the widget exists.
    load();
}

QList<ReceiptField> FrmConfiguraTaloes::fields() const
{
    QList<ReceiptField> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        out << m_list->topLevelItem(i)->data(Campo, Qt::UserRole).value<ReceiptField>();
    return out;
}

void FrmConfiguraTaloes::load()
{
    // Clears the list first. If the layout cannot be read, the error is shown and the list stays
    // empty.
    m_list->clear();
    try {
        for (const ReceiptField &f : loadReceiptLayout(mainMod().sql->database(mainMod().companyDbName)))
            setRow(new QTreeWidgetItem(m_list), f);
    } catch (const DbError &error) {
        Ui::showDbError(this, error);
    }
}

void FrmConfiguraTaloes::setRow(QTreeWidgetItem *item, const ReceiptField &f)
{
    item->setText(Campo, f.CampoDesc);
    item->setText(Fonte, f.Fonte);
    item->setText(Tamanho, number(f.Tamanho));
    item->setText(Negrito, yesNo(f.Bold));
    item->setText(Italico, yesNo(f.Italic));
    item->setText(Sublinhado, yesNo(f.Underline));
    item->setText(PosX, number(f.PosX));
    item->setText(PosY, number(f.PosY));
    item->setText(Alinhamento, EDiv::eselChave(kAlignments, f.Align));
    item->setText(CampoKey, QString::number(f.CampoKey));
    // The whole field is kept in the row's Campo data, so edits and saving start from the complete
    // field.
    item->setData(Campo, Qt::UserRole, QVariant::fromValue(f));
}

bool FrmConfiguraTaloes::allowed(const QString &control)
{
    return Ui::checkAccess(this, kFormName, control);
}

std::optional<ReceiptField> FrmConfiguraTaloes::edit(const ReceiptField &field)
{
    // When the test hook is set, the dialog is never shown.
    if (editField)
        return editField(field);
    FrmConfiguraTaloesCampo dialog(field, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.field();
}

void FrmConfiguraTaloes::addField()
{
    if (!allowed(QStringLiteral("cmdAdicionar")))
        return;
    ReceiptField start;
    // A new field goes below the last one.
    const QList<ReceiptField> current = fields();
    if (!current.isEmpty())
        start.PosY = current.last().PosY + 5;
    if (const std::optional<ReceiptField> f = edit(start)) {
        // Checked here as well as in the dialog, because the test hook bypasses the dialog's
        // accept().
        if (const auto refusal = receiptFieldRefusal(*f)) {
            Ui::tell(this, *refusal);
            return;
        }
        auto *item = new QTreeWidgetItem(m_list);
        setRow(item, *f);
        m_list->setCurrentItem(item);
    }
}

void FrmConfiguraTaloes::changeField()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // Nothing happens without a current row, and access is checked only when there is one.
    if (!item || !allowed(QStringLiteral("cmdAlterar")))
        return;
    if (const std::optional<ReceiptField> f = edit(item->data(Campo, Qt::UserRole).value<ReceiptField>())) {
        if (const auto refusal = receiptFieldRefusal(*f)) {
            Ui::tell(this, *refusal);
            return;
        }
        setRow(item, *f);
    }
}

void FrmConfiguraTaloes::deleteFields()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // An empty selection returns before the access check and the question.
    if (selected.isEmpty() || !allowed(QStringLiteral("cmdEliminar")))
        return;
    const QString question = selected.size() == 1 ? QStringLiteral("Pretende Eliminar o Campo Seleccionado?")
                                                   : QStringLiteral("Pretende Eliminar os Campos Seleccionados?");
    if (!Ui::askYesNo(this, QStringLiteral("Confirmar Eliminação :"), question))
        return;
    // Deleting the items removes them from the tree. The database is only changed on the next
    // save.
    qDeleteAll(selected);
}

bool FrmConfiguraTaloes::save()
{
    try {
        // Writes the fields in list order. Returns false after showing the database error.
        saveReceiptLayout(mainMod().sql->database(mainMod().companyDbName), fields());
        return true;
    } catch (const DbError &error) {
        Ui::showDbError(this, error);
        return false;
    }
}

void FrmConfiguraTaloes::printTest()
{
    if (!allowed(QStringLiteral("cmdImprimirTeste")))
        return;
    if (m_list->topLevelItemCount() == 0) {
        Ui::tell(this, MessageKind::Warning, kAttention,
                 QStringLiteral("Não Pode Imprimir Sem Indicar pelo menos um Campo!"));
        return;
    }
    // Answering "no" prints without saving. Answering "yes" prints only if the save succeeds.
    if (Ui::askYesNo(this, QStringLiteral("Configuração de Talões"),
                     QStringLiteral("Pretende Gravar a Configuração?"))
        && !save())
        return;
    try {
        const QSqlDatabase db = mainMod().sql->database(mainMod().companyDbName);
        const QDateTime now = mainMod().sql->now();
        ReceiptPunch punch;
        // A sample entry punch stamped with the server's date and time, in place of a real
        // employee's punch.
        punch.entraSai = punchKindText(PunchKind::Entry);
        punch.data = now.toString(QStringLiteral("yyyy-MM-dd"));
        punch.hora = now.toString(QStringLiteral("hh:mm"));
        punch.observacoes = QStringLiteral("Observações de Teste ");
        // The layout on screen, saved or not.
        printReceipt(db, punch, fields());
    } catch (const DbError &error) {
        Ui::showDbError(this, error);
    }
}

namespace {
// Registers the menu entry at static initialisation. Each use builds a new form without a parent.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuConfiguraTaloes"), [] { return new FrmConfiguraTaloes; });
} // namespace

} // namespace Zv::Clock
