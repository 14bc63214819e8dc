/*
 * A period form that checks the chosen dates and hands them to Ui::syncTerminals, then reports in
 * a label whether the import ran to its end. Two catalogue forms share it. The public constructor
 * and FrmConfiguraNacSystemLogImport both delegate to the protected constructor and differ only in
 * object name and window title; the title is also used for the form's messages. Both dates start
 * as today.
 */
#include "ui/terminals/frmconfiguranacintegra.h"

#include "session/mainmod.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/terminalsync.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

const Ui::CatalogueRegistration regIntegra(QStringLiteral("frmConfiguraNACIntegra"),
                                           [] { return new FrmConfiguraNACIntegra; });
const Ui::CatalogueRegistration regImport(QStringLiteral("frmConfiguraNacSystemLogImport"),
                                          [] { return new FrmConfiguraNacSystemLogImport; });

} // namespace

FrmConfiguraNACIntegra::FrmConfiguraNACIntegra(QWidget *parent)
    : FrmConfiguraNACIntegra(QStringLiteral("frmConfiguraNACIntegra"), QStringLiteral("Importar Marcações dos Terminais"),
                             parent)
{
}

// Builds the whole form. The name and title come from the caller, which is how the two catalogue
// entries are told apart.
FrmConfiguraNACIntegra::FrmConfiguraNACIntegra(const QString &form, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(form);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *period = new QGroupBox(QStringLiteral("Período"), this);
    auto *grid = new QGridLayout(period);
    m_from = new DateEdit(period);
    m_from->setObjectName(QStringLiteral("txtDataIni"));
    m_to = new DateEdit(period);
    m_to->setObjectName(QStringLiteral("txtDataFim"));
    const QDate today = QDate::currentDate();
    m_from->setDate(today);
    m_to->setDate(today);
    grid->addWidget(new QLabel(QStringLiteral("Data Inicial :"), period), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data Final :"), period), 0, 2);
    grid->addWidget(m_to, 0, 3);
    layout->addWidget(period);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_status);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *run = namedButton(this, QStringLiteral("cmdImportar"), QStringLiteral("Importar"), buttons);
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), buttons);
    layout->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdImportar")))
            importar();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    installEnterAsTab(this);
    resize(440, 170);
}

// Order is not checked here; importar refuses an end date before the start.
void FrmConfiguraNACIntegra::setPeriod(const QDate &from, const QDate &to)
{
    m_from->setDate(from);
    m_to->setDate(to);
}

bool FrmConfiguraNACIntegra::importar()
{
    const QDate from = m_from->date(), to = m_to->date();
    // Invalid dates, or an end before the start, are refused with one message. Equal dates are
    // accepted, e.g. today to today imports a single day.
    if (!from.isValid() || !to.isValid() || to < from) {
        Ui::tell(this, MessageKind::Information, windowTitle(),
                 QStringLiteral("A Data Final não pode ser Anterior à Data Inicial!"));
        return false;
    }
    // Cleared first so an earlier result is not shown while the synchronisation runs.
    m_status->clear();
    // Any false result is shown as a cancelled import, whatever stopped it.
    const bool ran = Ui::syncTerminals(this, from, to);
    m_status->setText(ran ? QStringLiteral("Importação concluída.") : QStringLiteral("Importação cancelada."));
    return ran;
}

// Only the object name and the title differ from FrmConfiguraNACIntegra; the import is the same.
FrmConfiguraNacSystemLogImport::FrmConfiguraNacSystemLogImport(QWidget *parent)
    : FrmConfiguraNACIntegra(QStringLiteral("frmConfiguraNacSystemLogImport"), QStringLiteral("Importar Registos do NAC"),
                             parent)
{
}

} // namespace Zv::Terminals
