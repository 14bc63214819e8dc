/*
 * Builds a three-tab settings screen for the company (processing, clock and panels, icons) and
 * keeps the loaded settings in m_config. carrega reads the schedule types and the stored settings
 * from the company database and fills the widgets from them. gravar copies the widgets over a copy
 * of m_config and passes it to CompanySettings::grava, then passes the panel values to
 * gravaPaineis. The icons are held only in m_config.imagens until a save: loading or clearing one
 * edits that array and redraws its label. The closing type and closing day drive a preview of the
 * current processing period, which is recomputed on every change.
 */
#include "ui/settings/frmconfigura.h"

#include "base/periodomes.h"
#include "db/csql.h"
#include "db/sql.h"
#include "processing/processingday.h"
#include "tables/tablestore.h"
#include "session/mainmod.h"
#include "ui/app/wmenu.h"
#include "ui/common/menuregistry.h"
#include "ui/settings/settingsscreens.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <algorithm>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Zv {

using SettingsScreens::companyDb;

FrmConfigura::FrmConfigura(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfigura"));
    setWindowTitle(QStringLiteral("Configurações da Empresa"));
    auto *raiz = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    raiz->addWidget(tabs, 1);

    // Processing.
    auto *fraProcessamento = new QWidget(tabs);
    fraProcessamento->setObjectName(QStringLiteral("fraProcessamento"));
    auto *proc = new QFormLayout(fraProcessamento);
    m_tipoEncerramento = new OptionListBox(fraProcessamento);
    m_tipoEncerramento->setObjectName(QStringLiteral("eselTipoEncerramentoMes"));
    m_tipoEncerramento->setOptionList(CompanySettings::kTipoEncerramento);
    m_dia = new QSpinBox(fraProcessamento);
    m_dia->setObjectName(QStringLiteral("eintDiaEncerraMes"));
    m_dia->setRange(1, 31);
    m_periodo = new QLabel(fraProcessamento);
    m_periodo->setObjectName(QStringLiteral("lblPeriodo"));
    m_tipoHorario = new OptionListBox(fraProcessamento);
    m_tipoHorario->setObjectName(QStringLiteral("eselTipoHorario"));
    m_tipoIntegracao = new QSpinBox(fraProcessamento);
    m_tipoIntegracao->setObjectName(QStringLiteral("eintTipoIntegracao"));
    m_tipoIntegracao->setRange(0, 99);
    proc->addRow(QStringLiteral("Encerramento do Mês:"), m_tipoEncerramento);
    proc->addRow(QStringLiteral("Dia de Encerramento:"), m_dia);
    proc->addRow(QStringLiteral("Mês de Processamento Actual:"), m_periodo);
    proc->addRow(QStringLiteral("Tipo de Horário por Omissão:"), m_tipoHorario);
    proc->addRow(QStringLiteral("Tipo de Integração:"), m_tipoIntegracao);
    tabs->addTab(fraProcessamento, QStringLiteral("Processamento"));

    // The clock and the panels.
    auto *fraRelogio = new QWidget(tabs);
    fraRelogio->setObjectName(QStringLiteral("fraRelogio"));
    auto *rel = new QFormLayout(fraRelogio);
    m_tipoInput = new OptionListBox(fraRelogio);
    m_tipoInput->setObjectName(QStringLiteral("eselTipoInput"));
    m_tipoInput->setOptionList(CompanySettings::kTipoInput);
    m_pass = new QLineEdit(fraRelogio);
    m_pass->setObjectName(QStringLiteral("txtPassEncerra"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_passConfirma = new QLineEdit(fraRelogio);
    m_passConfirma->setObjectName(QStringLiteral("txtPassEncerraConfirma"));
    m_passConfirma->setEchoMode(QLineEdit::Password);
    m_mostraNomeNac = new QCheckBox(QStringLiteral("Mostrar o Nome dos Terminais"), fraRelogio);
    m_mostraNomeNac->setObjectName(QStringLiteral("chkMostraNomeNac"));
    m_nacs = new QLineEdit(fraRelogio);
    m_nacs->setObjectName(QStringLiteral("txtNACS"));
    m_nacs1 = new QLineEdit(fraRelogio);
    m_nacs1->setObjectName(QStringLiteral("txtNACS1"));
    m_segundos = new QSpinBox(fraRelogio);
    m_segundos->setObjectName(QStringLiteral("eintSecs"));
    // Display time is kept between 1 and 60 seconds.
    m_segundos->setRange(1, 60);
    m_mostraFoto = new QCheckBox(QStringLiteral("Mostrar Fotografias"), fraRelogio);
    m_mostraFoto->setObjectName(QStringLiteral("chkMostraFoto"));
    rel->addRow(QStringLiteral("Introdução do Código:"), m_tipoInput);
    rel->addRow(QStringLiteral("Password de Encerramento:"), m_pass);
    rel->addRow(QStringLiteral("Confirmação da Password:"), m_passConfirma);
    rel->addRow(QString(), m_mostraNomeNac);
    rel->addRow(QStringLiteral("Terminais do Painel NAC:"), m_nacs);
    rel->addRow(QStringLiteral("Terminais do Painel Geral:"), m_nacs1);
    rel->addRow(QStringLiteral("Segundos de Apresentação:"), m_segundos);
    rel->addRow(QString(), m_mostraFoto);
    tabs->addTab(fraRelogio, QStringLiteral("Relógio"));

    // Icons.
    auto *fraIcones = new QWidget(tabs);
    fraIcones->setObjectName(QStringLiteral("fraIcones"));
    auto *grelha = new QGridLayout(fraIcones);
    // Ten icons are laid out in two blocks of five rows. Icon i sits on row i%5, and its block
    // starts at column (i/5)*4 with four cells: name, image, load and clear. For example, i=7 goes
    // on row 2 and fills columns 4 to 7.
    for (int i = 0; i < 10; ++i) {
        const int linha = i % 5, coluna = (i / 5) * 4;
        // QList::value gives an empty name when fewer than ten names exist, so the loop never
        // reads past the list.
        grelha->addWidget(new QLabel(Processing::nomesIcones().value(i), fraIcones), linha, coluna);
        auto *imagem = new QLabel(fraIcones);
        imagem->setObjectName(QStringLiteral("imgStyleSet%1").arg(i + 1));
        // The box is 40x40 while mostraImagem scales to 36x36, so the picture fits inside the
        // frame.
        imagem->setFixedSize(40, 40);
        imagem->setFrameShape(QFrame::Box);
        imagem->setAlignment(Qt::AlignCenter);
        m_imagens << imagem;
        grelha->addWidget(imagem, linha, coluna + 1);
        auto *carregar = new QPushButton(QStringLiteral("..."), fraIcones);
        carregar->setObjectName(QStringLiteral("cmdCarregaImagem%1").arg(i + 1));
        auto *limpar = new QPushButton(QStringLiteral("Limpar"), fraIcones);
        limpar->setObjectName(QStringLiteral("cmdLimpaImagem%1").arg(i + 1));
        grelha->addWidget(carregar, linha, coluna + 2);
        grelha->addWidget(limpar, linha, coluna + 3);
        // i is captured by value, so each button edits its own slot in m_config.imagens.
        connect(carregar, &QPushButton::clicked, this, [this, i] {
            const QString f = QFileDialog::getOpenFileName(
                this, QStringLiteral("Imagem"), QString(),
                QStringLiteral("Imagens (*.png *.bmp *.gif *.jpg *.ico)"));
            // A cancelled dialog returns an empty name, and nothing is loaded.
            if (!f.isEmpty())
                carregaImagem(i, f);
        });
        connect(limpar, &QPushButton::clicked, this, [this, i] { limpaImagem(i); });
    }
    tabs->addTab(fraIcones, QStringLiteral("Ícones"));

    auto *botoes = new QHBoxLayout;
    // The entity responsible for the processing, with the company's mail and FTP servers, has
    // a screen of its own.
    auto *cmdConfProcessa = new QPushButton(QStringLiteral("Entidade Responsável..."), this);
    cmdConfProcessa->setObjectName(QStringLiteral("cmdConfProcessa"));
    botoes->addWidget(cmdConfProcessa);
    connect(cmdConfProcessa, &QPushButton::clicked, this, [this] {
        if (!Ui::Rights::check(QStringLiteral("frmConfProcessa"), QString()))
            return;
        // Inside the main menu window, the screen is opened through the menu item, so it follows
        // the same path as choosing it there. Otherwise the registry's factory builds the screen,
        // after checking that the factory is set, and shows it on its own.
        if (auto *menu = qobject_cast<Ui::WMenu *>(window())) {
            menu->runMenuItem(QStringLiteral("mnuConfProcessa"));
            return;
        }
        const auto entry = Ui::menuEntries().find(QStringLiteral("mnuConfProcessa"));
        if (entry != Ui::menuEntries().end() && entry->second.screen)
            entry->second.screen()->show();
    });
    botoes->addStretch(1);
    // The result of gravar is dropped here, because gravar already tells the user of a refusal.
    SettingsScreens::addSaveAndClose(this, botoes, [this] { gravar(); });
    raiz->addLayout(botoes);
    // The period preview follows both the closing type and the closing day as they are edited.
    connect(m_tipoEncerramento, &OptionListBox::currentKeyChanged, this, [this] { mostraPeriodo(); });
    connect(m_dia, &QSpinBox::valueChanged, this, [this] { mostraPeriodo(); });
    carrega();
}

void FrmConfigura::carrega()
{
    Ui::runAction(this, [&] {
        const QSqlDatabase db = companyDb();
        // The list starts with an entry whose key and text are empty, so "no default type" can be
        // chosen and a stored empty TipoHorario matches it. Each type then adds "code:code -
        // description;". MIN(Descricao) picks one description per code, because a type spans many
        // rows.
        QString tipos = QStringLiteral(":;");
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, MIN(Descricao) FROM TiposHorarios "
                                                   "GROUP BY Codigo ORDER BY Codigo"));
        while (q.next())
            tipos += q.value(0).toString() + QLatin1Char(':') + q.value(0).toString()
                     + QStringLiteral(" - ") + q.value(1).toString() + QLatin1Char(';');
        m_tipoHorario->setOptionList(tipos);
        // If the action fails, m_config keeps its previous contents (default ones on the first
        // load), and the widgets below are still filled from it.
        m_config = CompanySettings::le(db);
    });
    // Any nonzero stored closing type is shown as option "1".
    m_tipoEncerramento->setCurrentKey(QString::number(m_config.TipoEncerramentoMes != 0 ? 1 : 0));
    m_dia->setValue(std::max(1, m_config.DiaEncerraMes));
    m_tipoHorario->setCurrentKey(m_config.TipoHorario);
    m_tipoIntegracao->setValue(m_config.TipoIntegracao);
    m_tipoInput->setCurrentKey(QString::number(m_config.TipoInput));
    m_mostraNomeNac->setChecked(m_config.MostraNomeNac != 0);
    // The stored password is never read back. Only a fixed mask is shown when one exists, and
    // gravar compares the fields against that same mask.
    const QString guardada = m_config.temPassEncerra ? QStringLiteral("********") : QString();
    m_pass->setText(guardada);
    m_passConfirma->setText(guardada);
    const CompanySettings::Paineis p = CompanySettings::paineis();
    m_nacs->setText(p.NACS);
    m_nacs1->setText(p.NACS1);
    m_segundos->setValue(p.eintSecs);
    m_mostraFoto->setChecked(p.MostraFoto);
    for (int i = 0; i < 10; ++i)
        mostraImagem(i);
    mostraPeriodo();
}

void FrmConfigura::mostraPeriodo()
{
    // The closing day can be edited only for closing type "1". The preview is still computed with
    // the day's value.
    m_dia->setEnabled(m_tipoEncerramento->currentKey() == QLatin1String("1"));
    MonthClosing regra;
    regra.type = m_tipoEncerramento->currentKey().toInt();
    regra.closingDay = m_dia->value();
    const QDate hoje = QDate::currentDate();
    // The year is passed as text, together with the current month, the rule being edited and
    // today. The label then reads "dd-MM-yyyy a dd-MM-yyyy".
    const DateRange r = GetPeriodoMes(QString::number(hoje.year()), hoje.month(), regra, hoje);
    m_periodo->setText(r.first.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" a ")
                       + r.last.toString(QStringLiteral("dd-MM-yyyy")));
}

void FrmConfigura::mostraImagem(int i)
{
    QPixmap p;
    // Empty bytes or data that fails to decode leave the pixmap null, so the label is cleared
    // instead of showing a broken image.
    if (!m_config.imagens[std::size_t(i)].isEmpty())
        p.loadFromData(m_config.imagens[std::size_t(i)]);
    m_imagens[i]->setPixmap(p.isNull() ? QPixmap() : p.scaled(36, 36, Qt::KeepAspectRatio));
}

QString FrmConfigura::carregaImagem(int i, const QString &ficheiro)
{
    QFile f(ficheiro);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.read(CompanySettings::kImagemMaxima + 1);
    // An unreadable or empty file gets kNaoImagem. Other files are judged by recusaImagem, where
    // an empty result means the image is accepted.
    const QString recusa = bytes.isEmpty() ? CompanySettings::kNaoImagem
                                           : CompanySettings::recusaImagem(bytes);
    if (!recusa.isEmpty()) {
        Ui::tell(this, MessageKind::Warning, QString(), recusa);
        return recusa;
    }
    // The image changes only the in-memory settings. It is written to the database only by gravar.
    m_config.imagens[std::size_t(i)] = bytes;
    mostraImagem(i);
    return {};
}

void FrmConfigura::limpaImagem(int i)
{
    m_config.imagens[std::size_t(i)].clear();
    mostraImagem(i);
}

QString FrmConfigura::gravar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdGravar")))
        return Tables::kAccessDenied;
    // The copy starts from m_config, so fields without a widget (the icons, temPassEncerra) are
    // saved unchanged.
    CompanySettings::Configuracao c = m_config;
    c.TipoEncerramentoMes = m_tipoEncerramento->currentKey().toInt();
    c.DiaEncerraMes = m_dia->value();
    c.TipoHorario = m_tipoHorario->currentKey();
    c.TipoIntegracao = m_tipoIntegracao->value();
    c.TipoInput = m_tipoInput->currentKey().toInt();
    c.MostraNomeNac = m_mostraNomeNac->isChecked() ? 1 : 0;
    // The stored password is shown masked; only a newly typed one is stored.
    std::optional<CompanySettings::NovaPassword> password;
    const QString guardada = m_config.temPassEncerra ? QStringLiteral("********") : QString();
    // A new password is sent only when either field differs from the mask. Both fields left at
    // "********" send nothing. Clearing both fields while a password is stored sends an empty
    // pair.
    if (m_pass->text() != guardada || m_passConfirma->text() != guardada)
        password = CompanySettings::NovaPassword{m_pass->text(), m_passConfirma->text()};
    QString resultado;
    const bool correu = Ui::runAction(this, [&] {
        // A refusal from grava is shown and returned, and the panel settings are then not saved.
        if (const auto recusa = CompanySettings::grava(companyDb(), c, password, windowTitle())) {
            Ui::tell(this, *recusa);
            resultado = recusa->text;
            return;
        }
        CompanySettings::gravaPaineis({m_nacs->text().trimmed(), m_nacs1->text().trimmed(),
                                       m_segundos->value(), m_mostraFoto->isChecked()});
    });
    // runAction returns false when the action failed. Here that becomes "Erro", and no reload
    // takes place.
    if (!correu)
        return QStringLiteral("Erro");
    // Reloading only after a successful save refreshes the mask and the stored values. After a
    // refusal, the user's edits stay on screen.
    if (resultado.isEmpty())
        carrega();
    return resultado;
}

namespace {
// Registers the screen under its menu key; each open builds a new instance.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuConfigura"), [] { return new FrmConfigura; });
} // namespace

} // namespace Zv
