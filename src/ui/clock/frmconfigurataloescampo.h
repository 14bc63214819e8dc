#pragma once

#include "punches/receipt.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;

namespace Zv::Clock {

// The alignments a receipt field may take (an option list), and the title of the refusals.
inline const QString kAlignments = QStringLiteral("L:Esquerda;R:Direita;C:Centrado;");
inline const QString kAttention = QStringLiteral("Atenção:");

// One printable field of the receipt: the catalogue entry, its text, font and place.
class FrmConfiguraTaloesCampo : public QDialog
{
    Q_OBJECT
public:
    explicit FrmConfiguraTaloesCampo(const ReceiptField &field, QWidget *parent = nullptr);
    ReceiptField field() const;

    void accept() override;

private:
    QComboBox *m_campo = nullptr, *m_align = nullptr;
    QLineEdit *m_texto = nullptr;
    QFontComboBox *m_fonte = nullptr;
    QDoubleSpinBox *m_tamanho = nullptr, *m_posX = nullptr, *m_posY = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr;
};

} // namespace Zv::Clock
