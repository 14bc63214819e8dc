/*
 * Edits one punch of the day detail: a time typed under a "99:99" mask, an entry or exit direction
 * chosen from a list, and a free description, with the date shown read-only.
 * Processing::recusaHora checks the time twice. The first check runs while typing, once all four
 * digits are in. The second runs in grava, which takes over the OK button so that the dialog
 * closes only when no refusal comes back. After acceptance the caller reads hora, entraSai and
 * descricao.
 */
#include "ui/engine/frmmovhorariomarcacao.h"

#include "base/attendancecodes.h"
#include "processing/processingpunch.h"
#include "session/mainmod.h"
#include "ui/engine/enginescreens.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/optionlistbox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace Zv {

using EngineScreens::dataEcra;

FrmMovHorarioMarcacao::FrmMovHorarioMarcacao(const QString &titulo, const QString &data,
                                             const QString &hora, const QString &entraSai,
                                             const QString &descricao, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovHorarioMarcacao"));
    setWindowTitle(titulo);
    auto *form = new QFormLayout(this);
    m_hora = new QLineEdit(hora, this);
    m_hora->setObjectName(QStringLiteral("txtHora"));
    m_hora->setInputMask(QStringLiteral("99:99"));
    m_tipo = new OptionListBox(this);
    m_tipo->setObjectName(QStringLiteral("eselEntraSai"));
    m_tipo->setOptionList(kPunchDirectionOptions);
    // Only the exit text selects Exit; any other value, including an empty one, selects Entry.
    m_tipo->setCurrentKey(punchKindText(
        entraSai == punchKindText(PunchKind::Exit) ? PunchKind::Exit : PunchKind::Entry));
    m_descricao = new QLineEdit(descricao, this);
    m_descricao->setObjectName(QStringLiteral("txtDescricao"));
    form->addRow(QStringLiteral("Data:"), new QLabel(dataEcra(data), this));
    form->addRow(QStringLiteral("Hora:"), m_hora);
    form->addRow(QStringLiteral("Movimento:"), m_tipo);
    form->addRow(QStringLiteral("Descrição:"), m_descricao);
    QDialogButtonBox *botoes = okCancelButtons(this);
    form->addRow(botoes);
    // A time typed in full that is no time of day is refused at once.
    connect(m_hora, &QLineEdit::textEdited, this, [this] {
        // The mask makes input acceptable only once all four digits are typed. Only the
        // invalid-time refusal is raised here; any other refusal from recusaHora waits for grava.
        if (m_hora->hasAcceptableInput()
            && Processing::recusaHora(m_hora->text()) == Processing::kHoraInvalida) {
            mainMod().showMessage(MessageKind::Warning, Processing::kHoraInvalida);
            m_hora->setFocus();
            m_hora->selectAll();
        }
    });
    // The editor stays open until a valid time is given.
    disconnect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // OK now closes the dialog only through grava, so a refused time keeps the editor open.
    connect(botoes, &QDialogButtonBox::accepted, this, [this] { grava(); });
}

QString FrmMovHorarioMarcacao::hora() const
{
    // Returns the typed time as Processing::horaValida gives it back, not the raw masked text.
    return Processing::horaValida(m_hora->text());
}

QString FrmMovHorarioMarcacao::entraSai() const
{
    return m_tipo->currentKey();
}

QString FrmMovHorarioMarcacao::descricao() const
{
    return m_descricao->text();
}

QString FrmMovHorarioMarcacao::grava()
{
    // An empty message means the time passed, and only then does accept run; otherwise the refusal
    // is shown and returned to the caller.
    const QString msg = Processing::recusaHora(m_hora->text());
    if (!msg.isEmpty()) {
        mainMod().showMessage(MessageKind::Warning, msg);
        m_hora->setFocus();
        return msg;
    }
    accept();
    return {};
}

} // namespace Zv
