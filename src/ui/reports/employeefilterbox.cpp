/*
 * Builds the group box of employee code fields. Each field is a CodeEdit tied to a cPesqTabelas
 * lookup on a named table, with a label beside it that the lookup fills with the found
 * description. Two free-text fields are added only on request. Lookups and labels are kept in maps
 * keyed by table name, and filter(), descriptions() and check() read them back by those same keys.
 */
#include "ui/reports/employeefilterbox.h"

#include "ui/tables/cpesqtabelas.h"
#include "ui/widgets/codeedit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace Zv::Ui {

EmployeeFilterBox::EmployeeFilterBox(bool bondAndSituation, QWidget *parent)
    : QGroupBox(QStringLiteral("Selecção"), parent)
{
    setObjectName(QStringLiteral("fraSeleccao"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    // Adds one grid row per code field. The label's object name is the edit's name with its first
    // three characters replaced by "lbl", so txtSeccao gives lblSeccao.
    const auto code = [&](const char *name, const QString &label, const QString &table) {
        auto *edit = new CodeEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaximumWidth(110);
        auto *description = new QLabel(this);
        description->setObjectName(QString::fromLatin1(name).replace(0, 3, QStringLiteral("lbl")));
        description->setMinimumWidth(260);
        auto *lookup = new cPesqTabelas(edit, table, this);
        lookup->setDescriptionControl(description);
        lookup->setFieldName(label);
        grid->addWidget(new QLabel(label + QLatin1Char(':'), this), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(description, row, 2);
        ++row;
        // The table name is the map key, so filter() and descriptions() must use these exact
        // strings, because QMap::value() returns nullptr for a key it lacks.
        m_lookups.insert(table, lookup);
        m_descriptions.insert(table, description);
    };
    code("txtEstabelecimento", QStringLiteral("Estabelecimento"), QStringLiteral("Estabelecimentos"));
    code("txtDepartamento", QStringLiteral("Departamento"), QStringLiteral("Departamentos"));
    code("txtSeccao", QStringLiteral("Secção"), QStringLiteral("Seccoes"));
    code("txtEmpregado", QStringLiteral("Empregado"), QStringLiteral("Empregados"));
    if (bondAndSituation) {
        const auto text = [&](const char *name, const QString &label) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QString::fromLatin1(name));
            edit->setMaxLength(10);
            edit->setMaximumWidth(110);
            grid->addWidget(new QLabel(label + QLatin1Char(':'), this), row, 0);
            // row++ places the edit and moves on to the next grid row, as ++row does in the code
            // lambda.
            grid->addWidget(edit, row++, 1);
            return edit;
        };
        m_vinculo = text("txtVinculo", QStringLiteral("Vínculo"));
        m_situacao = text("txtSitEmpresa", QStringLiteral("Sit. Empresa"));
    }
    grid->setColumnStretch(2, 1);
}

Reports::EmployeeFilter EmployeeFilterBox::filter() const
{
    Reports::EmployeeFilter f;
    f.estabelecimento = m_lookups.value(QStringLiteral("Estabelecimentos"))->code();
    f.departamento = m_lookups.value(QStringLiteral("Departamentos"))->code();
    f.seccao = m_lookups.value(QStringLiteral("Seccoes"))->code();
    f.empregado = m_lookups.value(QStringLiteral("Empregados"))->code();
    // Both text fields exist only when bondAndSituation was true; otherwise vinculo and situacao
    // keep whatever value a default-built filter holds.
    if (m_vinculo)
        f.vinculo = m_vinculo->text().trimmed();
    if (m_situacao)
        f.situacao = m_situacao->text().trimmed();
    return f;
}

Reports::FilterDescriptions EmployeeFilterBox::descriptions() const
{
    // The braced list fills the result in this order: employee, establishment, department,
    // section, which differs from the order of the rows on screen.
    return {m_descriptions.value(QStringLiteral("Empregados"))->text(),
            m_descriptions.value(QStringLiteral("Estabelecimentos"))->text(),
            m_descriptions.value(QStringLiteral("Departamentos"))->text(),
            m_descriptions.value(QStringLiteral("Seccoes"))->text()};
}

bool EmployeeFilterBox::check()
{
    // QMap iterates in key order (Departamentos, Empregados, Estabelecimentos, Seccoes), so the
    // first lookup that fails in that order ends the check and the later ones are not run.
    for (cPesqTabelas *lookup : std::as_const(m_lookups))
        if (!lookup->check())
            return false;
    return true;
}

} // namespace Zv::Ui
