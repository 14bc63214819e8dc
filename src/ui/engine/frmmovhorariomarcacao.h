#pragma once

#include <QDialog>

class QLineEdit;

namespace Zv {

class OptionListBox;

// The punch editor of the day detail: time, direction and description. A time that is not a
// time of day is refused as soon as it is typed in full, and again on "Gravar".
class FrmMovHorarioMarcacao : public QDialog
{
public:
    FrmMovHorarioMarcacao(const QString &titulo, const QString &data, const QString &hora,
                          const QString &entraSai, const QString &descricao,
                          QWidget *parent = nullptr);
    QString hora() const;
    QString entraSai() const;
    QString descricao() const;
    // "Gravar": the refusal shown (empty when the dialog was accepted).
    QString grava();

private:
    QLineEdit *m_hora, *m_descricao;
    OptionListBox *m_tipo;
};

} // namespace Zv
