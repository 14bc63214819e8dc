/*
 * Dialog that creates or edits one company record, with a panel of the company's users. The mode
 * is fixed at construction by whether a code was given. In edit mode the code is loaded and
 * locked; in creation mode Companies::nextCode's proposal is shown. save builds the record from
 * the fields, gets a login from authenticate and calls Companies::create or Companies::change. A
 * refusal keeps the dialog open; otherwise the users panel is saved and the dialog accepted.
 */
#include "frmcriaempresa.h"

#include "session/mainmod.h"
#include "db/companies.h"
#include "db/dberror.h"

#include "ui/common/servererror.h"
#include "ui/users/companyusers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace Zv::Ui {

FrmCriaEmpresa::FrmCriaEmpresa(const QString &code, QWidget *parent)
    : QDialog(parent), m_new(code.isEmpty())
{
    setObjectName(QStringLiteral("frmCriaEmpresa"));
    setWindowTitle(m_new ? QStringLiteral("Criação de Empresa") : QStringLiteral("Alteração de Empresa"));

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("txtCodigo"));
    m_code->setMaxLength(4);
    // Together with the length limit, the validator allows zero to four digits, so an empty code
    // can still be typed.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_code));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtDescricao"));
    m_name->setMaxLength(50);
    m_principal = new QCheckBox(QStringLiteral("Acessos Principais (base dos acessos das outras empresas)"), this);
    m_principal->setObjectName(QStringLiteral("chkAcessoPrincipal"));
    m_independent = new QCheckBox(QStringLiteral("Acessos Independentes"), this);
    m_independent->setObjectName(QStringLiteral("chkAcessoIndependente"));

    m_save = new QPushButton(QStringLiteral("&Gravar"), this);
    m_save->setObjectName(QStringLiteral("cmdGravar"));
    m_save->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Código"), m_code);
    form->addRow(QStringLiteral("Nome da Empresa"), m_name);
    form->addRow(m_principal);
    form->addRow(m_independent);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    m_users = new CompanyUsersPanel(this);
    // The panel asks for the code through this lambda, so it sees the field's current text and not
    // the code given at construction.
    m_users->setCodeSource([this] { return this->code(); });
    layout->addWidget(m_users, 1);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &FrmCriaEmpresa::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Requires an open connection, since it is dereferenced without a check.
    CSql &sql = *mainMod().sql;
    runAction(this, [&] {
        if (m_new) {
            m_code->setText(Companies::nextCode(sql));
        } else {
            m_code->setText(code);
            m_code->setReadOnly(true);
            // An unknown code leaves the name and boxes empty, but the code stays locked.
            if (const auto company = Companies::find(sql, code)) {
                m_name->setText(company->name);
                m_principal->setChecked(company->principal);
                m_independent->setChecked(company->independent);
            }
        }
    });
    // A new company has no users yet, so the panel gets an empty code.
    m_users->setCompany(m_new ? QString() : code);
}

QString FrmCriaEmpresa::code() const
{
    return m_code->text().trimmed();
}

void FrmCriaEmpresa::save()
{
    MainMod &state = mainMod();
    const Companies::Company company{code(), m_name->text().trimmed(), m_principal->isChecked(),
                                     m_independent->isChecked()};
    QString refusal;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The login returned here is passed to both create and change.
        const QString login = state.sql->engine().authenticate(state.sql->credentials());
        refusal = m_new ? Companies::create(*state.sql, company, login)
                        : Companies::change(*state.sql, company, login);
    } catch (const DbError &error) {
        QApplication::restoreOverrideCursor();
        // Only creation adds a leading line to the error message.
        state.showMessage(MessageKind::Critical,
                          m_new ? QStringLiteral("Não foi possível Criar a Nova Empresa!\n") + error.message()
                                : error.message());
        return;
    }
    QApplication::restoreOverrideCursor();
    // On a refusal neither the users nor the dialog result are touched.
    if (!refusal.isEmpty()) {
        state.showMessage(MessageKind::Warning, refusal, QStringLiteral("Atenção:"));
        return;
    }
    // Users are saved only after the company exists, and under its code. Accepting is what lets
    // the caller read code() back.
    m_users->save(company.code);
    accept();
}

} // namespace Zv::Ui
