/*
 * Edits one receipt field in a dialog. The constructor copies the field into the controls, field()
 * builds a new ReceiptField from their current state, and accept() keeps the dialog open while
 * receiptFieldRefusal objects to that field. Catalogue key 0 stands for free text typed in Texto,
 * while any other key takes its description from the catalogue entry.
 */
#include "ui/clock/frmconfigurataloescampo.h"

#include "base/ediv.h"
#include "session/mainmod.h"
#include "ui/common/prompts.h"
#include "ui/widgets/formhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace Zv::Clock {

FrmConfiguraTaloesCampo::FrmConfiguraTaloesCampo(const ReceiptField &field, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConfiguraTaloesCampo"));
    setWindowTitle(QStringLiteral("Campo do Talão"));
    auto *form = new QFormLayout;
    m_campo = new QComboBox(this);
    m_campo->setObjectName(QStringLiteral("cboCampo"));
    const QStringList catalogue = receiptFieldCatalogue();
    // A field's key is its position in the catalogue, and that position is stored as the combo
    // item's data.
    for (int key = 0; key < catalogue.size(); ++key)
        m_campo->addItem(catalogue.at(key), key);
    // An unknown key gives findData -1, which falls back to the first entry.
    m_campo->setCurrentIndex(std::max(0, m_campo->findData(field.CampoKey)));
    form->addRow(QStringLiteral("Campo"), m_campo);
    // The typed text is restored only for a free-text field. Other fields start with an empty
    // Texto.
    m_texto = new QLineEdit(field.CampoKey == 0 ? field.CampoDesc : QString(), this);
    m_texto->setObjectName(QStringLiteral("txtTexto"));
    form->addRow(QStringLiteral("Texto"), m_texto);
    m_fonte = new QFontComboBox(this);
    m_fonte->setObjectName(QStringLiteral("cboFonte"));
    m_fonte->setCurrentFont(QFont(field.Fonte));
    form->addRow(QStringLiteral("Fonte"), m_fonte);
    m_tamanho = new QDoubleSpinBox(this);
    m_tamanho->setObjectName(QStringLiteral("txtTamanho"));
    // The spin box clamps a stored size outside 4 to 72 points into that range.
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
        // Stored positions outside 0 to 500 mm are clamped into that range.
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
    // An unknown alignment falls back to the first entry.
    m_align->setCurrentIndex(std::max(0, m_align->findData(field.Align)));
    form->addRow(QStringLiteral("Alinhamento"), m_align);

    QDialogButtonBox *buttons = okCancelButtons(this);
    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(buttons);
    // Texto can be edited only while the free-text entry is chosen. The call below sets the state
    // for the initial selection.
    auto syncText = [this] { m_texto->setEnabled(m_campo->currentData().toInt() == 0); };
    connect(m_campo, &QComboBox::currentIndexChanged, this, syncText);
    syncText();
}

ReceiptField FrmConfiguraTaloesCampo::field() const
{
    ReceiptField f;
    f.CampoKey = m_campo->currentData().toInt();
    // A catalogue field's description is the catalogue text, so anything left in Texto is ignored.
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

void FrmConfiguraTaloesCampo::accept()
{
    // A refusal is shown and the dialog stays open for correction.
    if (const auto refusal = receiptFieldRefusal(field())) {
        Ui::tell(this, *refusal);
        return;
    }
    QDialog::accept();
}

} // namespace Zv::Clock
