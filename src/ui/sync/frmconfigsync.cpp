/*
 * Shows and saves the company's synchronisation settings, namely the head-office flag and the tax
 * number. Both are read through Sync::readSettings when the screen is built and written through
 * Sync::saveSettings by gravar, always against the open company's database.
 */
#include "ui/sync/frmconfigsync.h"

#include "sync/sitesync.h"
#include "tables/tablestore.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/settings/settingsscreens.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace Zv {

FrmConfigSync::FrmConfigSync(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfigSync"));
    setWindowTitle(QStringLiteral("Configurar Sincronização"));
    resize(520, 240);
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_sede = new QCheckBox(QStringLiteral("Sede"), this);
    m_sede->setObjectName(QStringLiteral("chkSede"));
    m_nif = new QLineEdit(this);
    m_nif->setObjectName(QStringLiteral("txtNIF"));
    m_nif->setMaxLength(9);
    // Only digits are accepted, at most nine, and an empty or partly typed number also passes.
    // Whatever is typed is handed to saveSettings unchanged.
    m_nif->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_nif));
    form->addRow(QString(), m_sede);
    form->addRow(QStringLiteral("NIF:"), m_nif);
    raiz->addLayout(form);
    raiz->addStretch(1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    SettingsScreens::addSaveAndClose(this, botoes, [this] { gravar(); });
    raiz->addLayout(botoes);

    // Loaded once at construction; if the read fails, the box stays unchecked and the field empty.
    Ui::runAction(this, [&] {
        const Sync::Settings s = Sync::readSettings(SettingsScreens::companyDb());
        m_sede->setChecked(s.sede);
        m_nif->setText(s.nif);
    });
}

QString FrmConfigSync::gravar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdGravar")))
        return Tables::kAccessDenied;
    QString resultado;
    if (!Ui::runAction(this, [&] {
            // The aggregate is {sede, nif} in that order. A refusal is shown and returned, and
            // "Erro" is returned when runAction reports failure.
            if (const auto recusa = Sync::saveSettings(SettingsScreens::companyDb(),
                                                       {m_sede->isChecked(), m_nif->text()})) {
                Ui::tell(this, *recusa);
                resultado = recusa->text;
            }
        }))
        return QStringLiteral("Erro");
    return resultado;
}

namespace {
const Ui::MenuRegistration menuItem(QStringLiteral("mnuConfigSync"), [] { return new FrmConfigSync; });
} // namespace

} // namespace Zv
