#include "ui/clock/frmconfigurataloes.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "session/mainmod.h"
#include "db/dberror.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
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
const QString kYesNo = QStringLiteral("1:Sim;0:Não;");
const QString kAlignments = QStringLiteral("L:Esquerda;R:Direita;C:Centrado;");
const QString kAttention = QStringLiteral("Atenção:");

enum Column { Campo, Fonte, Tamanho, Negrito, Italico, Sublinhado, PosX, PosY, Alinhamento, CampoKey, SortKey };

QString yesNo(bool on)
{
    return EDiv::eselChave(kYesNo, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

} // namespace

frmConfiguraTaloesCampo::frmConfiguraTaloesCampo(const ReceiptField &field, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConfiguraTaloesCampo"));
    setWindowTitle(QStringLiteral("Campo do Talão"));
    auto *form = new QFormLayout;
    m_campo = new QComboBox(this);
    m_campo->setObjectName(QStringLiteral("cboCampo"));
    const QStringList catalogue = receiptFieldCatalogue();
    for (int key = 0; key < catalogue.size(); ++key)
        m_campo->addItem(catalogue.at(key), key);
    m_campo->setCurrentIndex(std::max(0, m_campo->findData(field.CampoKey)));
    form->addRow(QStringLiteral("Campo"), m_campo);
    m_texto = new QLineEdit(field.CampoKey == 0 ? field.CampoDesc : QString(), this);
    m_texto->setObjectName(QStringLiteral("txtTexto"));
    form->addRow(QStringLiteral("Texto"), m_texto);
    m_fonte = new QFontComboBox(this);
    m_fonte->setObjectName(QStringLiteral("cboFonte"));
    m_fonte->setCurrentFont(QFont(field.Fonte));
    form->addRow(QStringLiteral("Fonte"), m_fonte);
    m_tamanho = new QDoubleSpinBox(this);
    m_tamanho->setObjectName(QStringLiteral("txtTamanho"));
    m_tamanho->setRange(4, 72);
    m_tamanho->setDecimals(1);
    m_tamanho->setValue(field.Tamanho);
    form->addRow(QStringLiteral("Tamanho"), m_tamanho);
    auto *style = new QHBoxLayout;
    m_bold = new QCheckBox(QStringLiteral("Negrito"), this);
    m_bold->setObjectName(QStringLiteral("chkNegrito"));
    m_bold->setChecked(field.Bold);
    m_italic = new QCheckBox(QStringLiteral("Itálico"), this);
    m_italic->setObjectName(QStringLiteral("chkItalico"));
    m_italic->setChecked(field.Italic);
    m_underline = new QCheckBox(QStringLiteral("Sublinhado"), this);
    m_underline->setObjectName(QStringLiteral("chkSublinhado"));
    m_underline->setChecked(field.Underline);
    style->addWidget(m_bold);
    style->addWidget(m_italic);
    style->addWidget(m_underline);
    form->addRow(QString(), style);
    // Positions in millimetres from the paper's top-left corner, as the print engine takes them.
    auto position = [this](const char *name, double value) {
        auto *spin = new QDoubleSpinBox(this);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(0, 500);
        spin->setDecimals(1);
        spin->setSuffix(QStringLiteral(" mm"));
        spin->setValue(value);
        return spin;
    };
    m_posX = position("txtPosX", field.PosX);
    m_posY = position("txtPosY", field.PosY);
    form->addRow(QStringLiteral("Pos X"), m_posX);
    form->addRow(QStringLiteral("Pos Y"), m_posY);
    m_align = new QComboBox(this);
    m_align->setObjectName(QStringLiteral("cboAlinhamento"));
    for (const QString &entry : kAlignments.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_align->addItem(entry.section(QLatin1Char(':'), 1), entry.section(QLatin1Char(':'), 0, 0));
    m_align->setCurrentIndex(std::max(0, m_align->findData(field.Align)));
    form->addRow(QStringLiteral("Alinhamento"), m_align);

    QDialogButtonBox *buttons = okCancelButtons(this);
    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(buttons);
    auto syncText = [this] { m_texto->setEnabled(m_campo->currentData().toInt() == 0); };
    connect(m_campo, &QComboBox::currentIndexChanged, this, syncText);
    syncText();
}

ReceiptField frmConfiguraTaloesCampo::field() const
{
    ReceiptField f;
    f.CampoKey = m_campo->currentData().toInt();
    f.CampoDesc = f.CampoKey == 0 ? m_texto->text() : m_campo->currentText();
    f.Fonte = m_fonte->currentFont().family();
    f.Tamanho = m_tamanho->value();
    f.Bold = m_bold->isChecked();
    f.Italic = m_italic->isChecked();
    f.Underline = m_underline->isChecked();
    f.PosX = m_posX->value();
    f.PosY = m_posY->value();
    f.Align = m_align->currentData().toString();
    return f;
}

void frmConfiguraTaloesCampo::accept()
{
    const QString refusal = receiptFieldRefusal(field());
    if (!refusal.isEmpty()) {
        Ui::tell(this, MessageKind::Warning, kAttention, refusal);
        return;
    }
    QDialog::accept();
}

frmConfiguraTaloes::frmConfiguraTaloes(QWidget *parent) : QWidget(parent)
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
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &frmConfiguraTaloes::changeField);

    auto *buttons = new QHBoxLayout;
    auto add = [&](const char *name, const QString &caption, void (frmConfiguraTaloes::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add("cmdAdicionar", QStringLiteral("Adicionar"), &frmConfiguraTaloes::addField);
    add("cmdAlterar", QStringLiteral("Alterar"), &frmConfiguraTaloes::changeField);
    add("cmdEliminar", QStringLiteral("Eliminar"), &frmConfiguraTaloes::deleteFields);
    buttons->addStretch();
    add("cmdImprimirTeste", QStringLiteral("Imprimir Teste"), &frmConfiguraTaloes::printTest);
    auto *gravar = new QPushButton(QStringLiteral("Gravar"), this);
    gravar->setObjectName(QStringLiteral("cmdGravar"));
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
    load();
}

QList<ReceiptField> frmConfiguraTaloes::fields() const
{
    QList<ReceiptField> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        out << m_list->topLevelItem(i)->data(Campo, Qt::UserRole).value<ReceiptField>();
    return out;
}

void frmConfiguraTaloes::load()
{
    m_list->clear();
    try {
        for (const ReceiptField &f : loadReceiptLayout(mainMod().sql->database(mainMod().companyDbName)))
            setRow(new QTreeWidgetItem(m_list), f);
    } catch (const DbError &error) {
        Ui::tellError(this, error);
    }
}

void frmConfiguraTaloes::setRow(QTreeWidgetItem *item, const ReceiptField &f)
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
    item->setData(Campo, Qt::UserRole, QVariant::fromValue(f));
}

bool frmConfiguraTaloes::allowed(const QString &control)
{
    return Ui::checkAccess(this, kFormName, control);
}

std::optional<ReceiptField> frmConfiguraTaloes::edit(const ReceiptField &field)
{
    if (editField)
        return editField(field);
    frmConfiguraTaloesCampo dialog(field, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.field();
}

void frmConfiguraTaloes::addField()
{
    if (!allowed(QStringLiteral("cmdAdicionar")))
        return;
    ReceiptField start;
    // A new field goes below the last one.
    const QList<ReceiptField> current = fields();
    if (!current.isEmpty())
        start.PosY = current.last().PosY + 5;
    if (const std::optional<ReceiptField> f = edit(start)) {
        if (const QString refusal = receiptFieldRefusal(*f); !refusal.isEmpty()) {
            Ui::tell(this, MessageKind::Warning, kAttention, refusal);
            return;
        }
        auto *item = new QTreeWidgetItem(m_list);
        setRow(item, *f);
        m_list->setCurrentItem(item);
    }
}

void frmConfiguraTaloes::changeField()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !allowed(QStringLiteral("cmdAlterar")))
        return;
    if (const std::optional<ReceiptField> f = edit(item->data(Campo, Qt::UserRole).value<ReceiptField>())) {
        if (const QString refusal = receiptFieldRefusal(*f); !refusal.isEmpty()) {
            Ui::tell(this, MessageKind::Warning, kAttention, refusal);
            return;
        }
        setRow(item, *f);
    }
}

void frmConfiguraTaloes::deleteFields()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty() || !allowed(QStringLiteral("cmdEliminar")))
        return;
    const QString question = selected.size() == 1 ? QStringLiteral("Pretende Eliminar o Campo Seleccionado?")
                                                   : QStringLiteral("Pretende Eliminar os Campos Seleccionados?");
    if (!Ui::askYesNo(this, QStringLiteral("Confirmar Eliminação :"), question))
        return;
    qDeleteAll(selected);
}

bool frmConfiguraTaloes::save()
{
    try {
        saveReceiptLayout(mainMod().sql->database(mainMod().companyDbName), fields());
        return true;
    } catch (const DbError &error) {
        Ui::tellError(this, error);
        return false;
    }
}

void frmConfiguraTaloes::printTest()
{
    if (!allowed(QStringLiteral("cmdImprimirTeste")))
        return;
    if (m_list->topLevelItemCount() == 0) {
        Ui::tell(this, MessageKind::Warning, kAttention,
                 QStringLiteral("Não Pode Imprimir Sem Indicar pelo menos um Campo!"));
        return;
    }
    if (Ui::askYesNo(this, QStringLiteral("Configuração de Talões"),
                     QStringLiteral("Pretende Gravar a Configuração?"))
        && !save())
        return;
    try {
        const QSqlDatabase db = mainMod().sql->database(mainMod().companyDbName);
        const QDateTime now = mainMod().sql->now();
        ReceiptPunch punch;
        punch.entraSai = punchKindText(PunchKind::Entry);
        punch.data = now.toString(QStringLiteral("yyyy-MM-dd"));
        punch.hora = now.toString(QStringLiteral("hh:mm"));
        punch.observacoes = QStringLiteral("Observações de Teste ");
        // The layout on screen, saved or not.
        printReceipt(db, punch, fields());
    } catch (const DbError &error) {
        Ui::tellError(this, error);
    }
}

namespace {
const Ui::MenuRegistration menuItem(QStringLiteral("mnuConfiguraTaloes"), [] { return new frmConfiguraTaloes; });
} // namespace

} // namespace Zv::Clock
