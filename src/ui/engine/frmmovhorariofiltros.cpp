/*
 * Edits the employee filter of the month view in a dialog with three text boxes, for
 * establishment, department and section. Each box starts from the filter passed in and is capped
 * at its field's length. filtro() reads the three boxes back, trimmed of surrounding spaces.
 */
#include "ui/engine/frmmovhorariofiltros.h"

#include "ui/widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace Zv {

FrmMovHorarioFiltros::FrmMovHorarioFiltros(const Processing::FiltroEmpregados &filtro,
                                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovHorarioFiltros"));
    setWindowTitle(QStringLiteral("Filtro de Empregados"));
    auto *form = new QFormLayout(this);
    const auto campo = [&](const char *nome, const QString &valor, int largura) {
        auto *e = new QLineEdit(valor, this);
        e->setObjectName(QString::fromLatin1(nome));
        // Caps typing at 4, 2 and 4 characters, the three widths passed in below.
        e->setMaxLength(largura);
        return e;
    };
    m_estab = campo("txtEstabelecimento", filtro.Estabelecimento, 4);
    m_dep = campo("txtDepartamento", filtro.Departamento, 2);
    m_seccao = campo("txtSeccao", filtro.Seccao, 4);
    form->addRow(QStringLiteral("Estabelecimento:"), m_estab);
    form->addRow(QStringLiteral("Departamento:"), m_dep);
    form->addRow(QStringLiteral("Secção:"), m_seccao);
    form->addRow(okCancelButtons(this));
}

Processing::FiltroEmpregados FrmMovHorarioFiltros::filtro() const
{
    // The fourth member is built empty, so whatever the incoming filter held there is not carried
    // back.
    return {m_estab->text().trimmed(), m_dep->text().trimmed(), m_seccao->text().trimmed(), {}};
}

} // namespace Zv
