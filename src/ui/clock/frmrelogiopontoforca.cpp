/*
 * Implements the forced-registration dialog: a running clock, the employee's name, a proposed
 * direction, date and time, and a list of justifications. The constructor builds the form and
 * seeds the clock from the caller's value. When a code was passed, it calls loadEmployee at once.
 * On Registar, registar checks the form, the employee and the day, asks for confirmation and sends
 * a forced punch through PunchService, optionally printing a receipt. Database errors on that path
 * are shown and leave the dialog open.
 */
#include "ui/clock/frmrelogiopontoforca.h"

#include "base/attendancecodes.h"
#include "db/dberror.h"
#include "punches/clockscreen.h"
#include "punches/punchservice.h"
#include "punches/receipt.h"
#include "session/mainmod.h"
#include "ui/clock/frmrelogiopontoconfirma.h"
#include "ui/clock/frmtouchkeyb.h"
#include "ui/clock/kioskstyle.h"
#include "ui/common/servererror.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/timeedit.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Clock {

namespace {
// The day is passed as text to GetEntraSaiEmpregado, year first, with zero-padded month and day.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
}

FrmRelogioPontoForca::FrmRelogioPontoForca(PunchService &service, const QString &empregado,
                                           const QDateTime &clockValue, QWidget *parent)
    : QDialog(parent), m_service(service), m_clock([&service]() -> std::optional<QDateTime> {
          try {
              return service.serverNow();
          } catch (const DbError &) {
              return std::nullopt;
          }
      })
{
    setObjectName(QStringLiteral("frmRelogioPontoForca"));
    setWindowTitle(QStringLiteral("Registo Forçado"));
    setModal(true);
    applyKioskStyle(this);
    // Seeds the shown time with the caller's clock value, so the dialog starts where the caller's
    // clock was.
    m_clock.setValue(clockValue);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(20);
    auto *left = new QVBoxLayout;
    layout->addLayout(left, 3);

    auto *title = new QLabel(QStringLiteral("Registo forçado"), this);
    title->setProperty("role", QStringLiteral("title"));
    left->addWidget(title);
    m_clockLabel = new QLabel(this);
    m_clockLabel->setObjectName(QStringLiteral("lblRelogio"));
    m_clockLabel->setProperty("role", QStringLiteral("muted"));
    left->addWidget(m_clockLabel);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_code = new QLineEdit(padEmployeeCode(empregado), this);
    m_code->setObjectName(QStringLiteral("txtEmpregado"));
    // The code can only be typed when the caller passed no employee. A passed code is fixed and is
    // loaded at the end of the constructor.
    m_code->setReadOnly(!empregado.isEmpty());
    m_code->setMaxLength(5);
    connect(m_code, &QLineEdit::returnPressed, this, &FrmRelogioPontoForca::loadEmployee);
    form->addRow(QStringLiteral("Empregado"), m_code);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("lblEmpregado"));
    // This widget's own style sheet takes precedence over the kiosk rule for lblEmpregado, so the
    // name shows at 22px here.
    m_name->setStyleSheet(QStringLiteral("font-size: 22px;"));
    form->addRow(QString(), m_name);

    auto *directions = new QHBoxLayout;
    m_entrada = new QRadioButton(QStringLiteral("Entrada"), this);
    m_entrada->setObjectName(QStringLiteral("optEntrada"));
    m_saida = new QRadioButton(QStringLiteral("Saída"), this);
    m_saida->setObjectName(QStringLiteral("optSaida"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_entrada);
    group->addButton(m_saida);
    m_entrada->setChecked(true);
    directions->addWidget(m_entrada);
    directions->addWidget(m_saida);
    directions->addStretch();
    form->addRow(QStringLiteral("Movimento"), directions);

    m_date = new DateEdit(this);
    m_date->setObjectName(QStringLiteral("ssData"));
    form->addRow(QStringLiteral("Data"), m_date);
    m_time = new TimeEdit(this);
    m_time->setObjectName(QStringLiteral("ehoraHora"));
    form->addRow(QStringLiteral("Hora"), m_time);
    left->addLayout(form);

    auto *justificationTitle = new QLabel(QStringLiteral("Justificação"), this);
    justificationTitle->setProperty("role", QStringLiteral("muted"));
    left->addWidget(justificationTitle);
    m_justifications = new QTreeWidget(this);
    m_justifications->setObjectName(QStringLiteral("lvwJustifica"));
    m_justifications->setHeaderLabels({QStringLiteral("Cód."), QStringLiteral("Descrição")});
    m_justifications->setRootIsDecorated(false);
    m_justifications->header()->setStretchLastSection(true);
    m_justifications->setColumnWidth(0, 70);
    left->addWidget(m_justifications, 1);

    auto *buttons = new QHBoxLayout;
    auto *registar = new QPushButton(QStringLiteral("Registar"), this);
    registar->setObjectName(QStringLiteral("cmdRegistar"));
    registar->setProperty("role", QStringLiteral("primary"));
    connect(registar, &QPushButton::clicked, this, &FrmRelogioPontoForca::registar);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    cancel->setProperty("role", QStringLiteral("danger"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(registar);
    buttons->addWidget(cancel);
    left->addLayout(buttons);

    layout->addWidget(new FrmTouchKeyb(FrmTouchKeyb::Numeric, this), 2, Qt::AlignBottom);

    Ui::runAction(this, [&] {
        for (const Justification &j : loadJustifications(m_service.db())) {
            auto *item = new QTreeWidgetItem(m_justifications, {j.codigo, j.descricao});
            // The description is kept in UserRole and read back by registar as the punch's manual
            // description.
            item->setData(0, Qt::UserRole, j.descricao);
        }
    });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("trmHoras"));
    m_timer->setInterval(1000);
    // Every second the clock advances one tick and the label is redrawn.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_clock.tick();
        showClock();
    });
    m_timer->start();
    showClock();
    if (!m_code->text().isEmpty())
        loadEmployee();
    resize(860, 620);
}

void FrmRelogioPontoForca::showClock()
{
    m_clockLabel->setText(m_clock.value().toString(QStringLiteral("dd-MM-yyyy  hh:mm:ss")));
}

void FrmRelogioPontoForca::loadEmployee()
{
    // The typed code goes through padEmployeeCode and is written back, so the field shows the same
    // code that is looked up. An unknown code clears the name rather than failing.
    const QString code = padEmployeeCode(m_code->text());
    m_code->setText(code);
    Ui::runAction(this, [&] {
        const QSqlDatabase db = m_service.db();
        const std::optional<ForcedEmployee> found = readForcedEmployee(db, code);
        m_name->setText(found ? found->nome : QString());
        const QDateTime now = m_clock.value();
        const QString entraSai = GetEntraSaiEmpregado(db, code, now.toString(kDateFormat), now);
        (entraSai == punchKindText(PunchKind::Exit) ? m_saida : m_entrada)->setChecked(true);
        m_date->setDate(now.date());
        // Seconds are dropped: a clock at 14:37:52 proposes 14:37.
        m_time->setTime(QTime(now.time().hour(), now.time().minute()));
    });
}

void FrmRelogioPontoForca::registar()
{
    const QString code = m_code->text().trimmed();
    // The three form checks run before any database access and stop at the first failure, each
    // with its own notice.
    if (code.isEmpty()) {
        FrmRelogioPontoConfirma::inform(this, QStringLiteral("Tem que definir o Empregado!"));
        return;
    }
    if (!m_date->check() || !m_date->date().isValid()) {
        FrmRelogioPontoConfirma::inform(this, QStringLiteral("Tem que preencher a data!"));
        return;
    }
    if (!m_time->check() || !m_time->time().isValid()) {
        FrmRelogioPontoConfirma::inform(this, QStringLiteral("Tem que preencher a hora!"));
        return;
    }
    const QString date = m_date->isoText();
    // The instant comes from the edited date and time, not from the running clock.
    const QDateTime instant(m_date->date(), m_time->time(), Qt::UTC);
    const QString entraSai =
        punchKindText(m_saida->isChecked() ? PunchKind::Exit : PunchKind::Entry);
    try {
        const QSqlDatabase db = m_service.db();
        // A code that names nobody, or a blocked employee, forces nothing.
        const std::optional<ForcedEmployee> employee = readForcedEmployee(db, code);
        // A bloqueado value other than zero counts as blocked. A missing record and a blocked one
        // get different notices.
        if (!employee || employee->bloqueado != 0) {
            FrmRelogioPontoConfirma::inform(this, employee ? Msg::Bloqueado : Msg::Inexistente);
            return;
        }
        // The ISO text of the date is used here; the displayed text only feeds the confirmation
        // question.
        if (!CheckDiaAberto(db, code, date)) {
            FrmRelogioPontoConfirma::inform(this, Msg::DiaEncerrado);
            return;
        }
        const int choice = FrmRelogioPontoConfirma::ask(this, movimentoLabel(entraSai), m_date->text(),
                                                        m_time->text());
        // Cancel returns with the dialog still open and the form as it was.
        if (choice == FrmRelogioPontoConfirma::Cancelar)
            return;
        QString description;
        if (QTreeWidgetItem *item = m_justifications->currentItem())
            description = item->data(0, Qt::UserRole).toString();

        PunchRequest request;
        request.empregado = code;
        request.instant = instant;
        request.entraSai = entraSai;
        request.forced = true;
        request.descManual = description;
        // The request is flagged as forced. Even after CheckDiaAberto passed, a DayClosed outcome
        // is reported like the earlier check, and nothing is printed or accepted.
        const PunchResult result = m_service.registar(request);
        if (result.outcome == PunchResult::DayClosed) {
            FrmRelogioPontoConfirma::inform(this, Msg::DiaEncerrado);
            return;
        }
        if (choice == FrmRelogioPontoConfirma::RegistarComRecibo)
            printReceipt(db, {code, entraSai, result.data, result.hora, true, description});
        FrmRelogioPontoConfirma::inform(this, QStringLiteral("Registo efectuado com sucesso!"));
        // accept closes the dialog only after a punch is registered, so the caller can tell
        // success from cancel by exec's result.
        accept();
    } catch (const DbError &error) {
        // Any DbError from the lookups, the service or the receipt lands here, and the dialog
        // stays open for another try.
        Ui::showDbError(this, error);
    }
}

} // namespace Zv::Clock
