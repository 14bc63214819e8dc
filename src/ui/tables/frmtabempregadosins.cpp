/*
 * Implements the employee record screen on top of RecordScreen, with five tabs built by the page
 * functions. Most controls belong to one FieldSet, whose column order is the order of the add
 * calls across the pages. The code, the PIN pair, the fingerprint, the photo and the PC list are
 * kept separately. load fills every control from the stored record or from new-employee defaults,
 * and input() gathers them all back into an EmployeeInput. checkFields walks the FieldSet's
 * columns in screen order, and save stores the input and completes the save through finishSave.
 * Fingerprint capture and terminal data go through two static hooks; while a hook is empty, its
 * button stays disabled.
 */
#include "ui/tables/frmtabempregadosins.h"

#include "db/dberror.h"
#include "session/session.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/tables/fieldset.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/formhelpers.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

using Tables::FieldDef;
using Tables::FieldKind;
using Tables::Mode;

namespace {

// The title of the warnings this screen raises itself.
const QString kTitle = QStringLiteral("Atenção:");
// The width codes are normalised to and read at. It matches the code edit's maximum length of 5.
constexpr int kCodeWidth = 5;
// Used both as the photo label's fixed size and as the box photos are scaled into, so a displayed
// photo always fits the label.
const QSize kPhotoSize(150, 180);

// Defaults to a plain text field with no lookup table.
FieldDef field(const char *column, const char *label, FieldKind kind = FieldKind::Text,
               const char *lookup = nullptr)
{
    return Tables::makeField(column, label, kind, lookup);
}

// An option field, whose choices come from the given options string.
FieldDef option(const char *column, const char *label, const QString &options)
{
    FieldDef f = Tables::makeField(column, label, FieldKind::Option);
    f.options = options;
    return f;
}

// Not auto-default, so a focused button does not become the default button pressed by Enter; Enter
// moves between fields instead.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A form layout in a group box of the page.
QFormLayout *group(QWidget *page, QBoxLayout *into, const QString &title)
{
    auto *box = new QGroupBox(title, page);
    auto *form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    into->addWidget(box);
    return form;
}

} // namespace

// A function-local static shared by every instance, empty until something assigns it. The
// constructor reads it once, so it must be set before the screen is created for the capture button
// to be enabled.
std::function<bool(FrmTabEmpregadosIns &)> &FrmTabEmpregadosIns::captureHook()
{
    static std::function<bool(FrmTabEmpregadosIns &)> hook;
    return hook;
}

// Also shared and read in the constructor. It receives the screen, the employee code, and whether
// the screen is editable.
std::function<void(FrmTabEmpregadosIns &, const QString &, bool)> &FrmTabEmpregadosIns::terminalDataHook()
{
    static std::function<void(FrmTabEmpregadosIns &, const QString &, bool)> hook;
    return hook;
}

FrmTabEmpregadosIns::FrmTabEmpregadosIns(Mode mode, qint64 numRegisto, QWidget *parent)
    : RecordScreen(Tables::kEmployeeForm, mode, numRegisto, parent)
{
    setWindowTitle(Tables::kEmployeeCaption + Tables::titleSuffix(mode));
    // Created before the pages, because each page adds its fields to it. checkFields relies on the
    // order in which they are added.
    m_fields = new FieldSet(QStringLiteral("Empregados"), this);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabEmpregado"));
    m_tabs->addTab(identityPage(), QStringLiteral("Identificação"));
    m_tabs->addTab(organisationPage(), QStringLiteral("Organização e Horário"));
    m_tabs->addTab(clockPage(), QStringLiteral("Relógio"));
    m_tabs->addTab(identificationPage(), QStringLiteral("Pin, Impressão e Cartões"));
    m_tabs->addTab(pcsPage(), QStringLiteral("PCs"));
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttonBar());
    installEnterAsTab(this);

    // Only View mode locks the fields. The code can change only while creating, because it
    // identifies a stored employee.
    const bool editable = mode != Mode::View;
    m_fields->setReadOnly(!editable);
    m_code->setReadOnly(mode != Mode::New);
    m_pin->setReadOnly(!editable);
    m_pinConfirmation->setReadOnly(!editable);
    // Each named button is enabled when editable, and "cmdUlt" additionally only in New mode. In
    // Edit mode, for example, "cmdUlt" is off while the photo and fingerprint buttons are on.
    for (const char *name : {"cmdUlt", "cmdCarregaFoto", "cmdLimpaFoto", "cmdLimpaImpressao", "cmdCapturaImpressao"})
        if (auto *b = findChild<QPushButton *>(QString::fromLatin1(name)))
            b->setEnabled(editable && (mode == Mode::New || QLatin1String(name) != QLatin1String("cmdUlt")));
    // Overrides the loop's setting: capture also needs a capture hook.
    if (auto *capture = findChild<QPushButton *>(QStringLiteral("cmdCapturaImpressao")))
        capture->setEnabled(editable && bool(captureHook()));
    // The terminal data belongs to a stored employee.
    if (auto *tq = findChild<QPushButton *>(QStringLiteral("cmdTerminaisTQ")))
        tq->setEnabled(mode != Mode::New && bool(terminalDataHook()));
    m_pcs->setEnabled(editable);
    resize(880, 620);
}

// Lays out two columns. The left holds the employee and identity-card groups; the right holds
// contacts, the photo and the notes.
QWidget *FrmTabEmpregadosIns::identityPage()
{
    auto *page = new QWidget(m_tabs);
    auto *columns = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    columns->addLayout(left, 1);
    QFormLayout *form = group(page, left, QStringLiteral("Empregado"));

    auto *codeRow = new QWidget(page);
    auto *codeBox = new QHBoxLayout(codeRow);
    codeBox->setContentsMargins(0, 0, 0, 0);
    m_code = new CodeEdit(codeRow);
    m_code->setObjectName(QStringLiteral("txtCodigo"));
    m_code->lineEdit()->setMaxLength(5);
    m_code->setFixedWidth(100);
    QPushButton *next = button(codeRow, "cmdUlt", QStringLiteral("&Próximo"));
    codeBox->addWidget(m_code);
    codeBox->addWidget(next);
    codeBox->addStretch(1);
    form->addRow(QStringLiteral("Código:"), codeRow);
    connect(next, &QPushButton::clicked, this, &FrmTabEmpregadosIns::proposeNextCode);
    // Each edit of the code is replaced with its normalised form at kCodeWidth.
    connect(m_code, &CodeEdit::codeEdited, this,
            [this](const QString &typed) { m_code->setCode(Tables::normaliseCode(typed, kCodeWidth)); });

    // These rows are checked in this order, top to bottom, by checkFields.
    m_fields->addAll({field("Nome", "Nome"), field("CodigoExport", "Código Export."),
                      field("DataNasce", "Data Nascimento", FieldKind::Date),
                      option("Sexo", "Sexo", Tables::kSexOptions), field("Naturalidade", "Naturalidade"),
                      field("NIF", "NIF"), field("Categoria", "Categoria")},
                     form);
    form = group(page, left, QStringLiteral("Bilhete de Identidade"));
    m_fields->addAll({field("NumBi", "Número"), field("EmissaoBi", "Emissão", FieldKind::Date),
                      field("ValidadeBi", "Validade", FieldKind::Date), field("ArquivoBi", "Arquivo")},
                     form);

    auto *right = new QVBoxLayout;
    columns->addLayout(right, 1);
    form = group(page, right, QStringLiteral("Contactos"));
    m_fields->addAll({field("Morada", "Morada"), field("Localidade", "Localidade"),
                      field("CodPostal", "Código Postal", FieldKind::PostalCode), field("Telefone", "Telefone"),
                      field("Telemovel", "Telemóvel")},
                     form);
    auto *mailRow = new QWidget(page);
    auto *mailBox = new QHBoxLayout(mailRow);
    mailBox->setContentsMargins(0, 0, 0, 0);
    // Added without a layout, so the FieldSet only creates the control. It is placed here beside
    // the send button.
    mailBox->addWidget(m_fields->add(field("Email", "Email")), 1);
    QPushButton *mail = button(mailRow, "cmdEmail", QStringLiteral("&Enviar"));
    mail->setToolTip(QStringLiteral("Escrever ao empregado"));
    mailBox->addWidget(mail);
    form->addRow(QStringLiteral("Email:"), mailRow);
    // An empty address gives an invalid URL, and nothing is opened.
    connect(mail, &QPushButton::clicked, this, [this] {
        const QUrl url = mailUrl();
        if (url.isValid())
            openExternal(url);
    });

    auto *photoBox = new QGroupBox(QStringLiteral("Fotografia"), page);
    auto *photoLayout = new QHBoxLayout(photoBox);
    m_photo = new QLabel(photoBox);
    m_photo->setObjectName(QStringLiteral("imgFoto"));
    m_photo->setFixedSize(kPhotoSize);
    m_photo->setFrameShape(QFrame::StyledPanel);
    m_photo->setAlignment(Qt::AlignCenter);
    photoLayout->addWidget(m_photo);
    auto *photoButtons = new QVBoxLayout;
    QPushButton *load = button(photoBox, "cmdCarregaFoto", QStringLiteral("&Carregar..."));
    QPushButton *clear = button(photoBox, "cmdLimpaFoto", QStringLiteral("&Limpar"));
    photoButtons->addWidget(load);
    photoButtons->addWidget(clear);
    photoButtons->addStretch(1);
    photoLayout->addLayout(photoButtons);
    photoLayout->addStretch(1);
    right->addWidget(photoBox);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Fotografia"), QString(),
                                                          Tables::kPhotoFilter);
        if (!path.isEmpty())
            loadPhoto(path);
    });
    connect(clear, &QPushButton::clicked, this, &FrmTabEmpregadosIns::clearPhoto);

    auto *notes = new QGroupBox(QStringLiteral("Observações"), page);
    auto *notesLayout = new QVBoxLayout(notes);
    // Added without a layout, so the memo sits alone in the notes box with no form label.
    notesLayout->addWidget(m_fields->add(field("Observacoes", "Observações", FieldKind::Memo)));
    right->addWidget(notes);
    left->addStretch(1);
    right->addStretch(1);
    return page;
}

QWidget *FrmTabEmpregadosIns::organisationPage()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    QFormLayout *form = group(page, layout, QStringLiteral("Organização"));
    // Code fields. Each one searches the named table and shows the found description beside it.
    m_fields->addAll({field("Estabelecimento", "Estabelecimento", FieldKind::Code, "Estabelecimentos"),
                      field("Departamento", "Departamento", FieldKind::Code, "Departamentos"),
                      field("Seccao", "Secção", FieldKind::Code, "Seccoes"),
                      field("TipoHorario", "Tipo de Horário", FieldKind::Code, "TiposHorarios")},
                     form);
    form = group(page, layout, QStringLiteral("Tempo de Trabalho"));
    m_fields->addAll({field("NumDiasTrabMes", "Dias de trabalho por mês", FieldKind::Decimal),
                      field("NumHorasTrabSemana", "Horas de trabalho por semana", FieldKind::Decimal),
                      field("NumHorasTrabDia", "Horas de trabalho por dia", FieldKind::Decimal),
                      field("AdmiEmpresa", "Admissão na empresa", FieldKind::Date),
                      field("SaidaEmpresa", "Saída da empresa", FieldKind::Date)},
                     form);
    layout->addStretch(1);
    return page;
}

QWidget *FrmTabEmpregadosIns::clockPage()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QHBoxLayout(page);
    QFormLayout *left = group(page, layout, QStringLiteral("No Relógio"));
    m_fields->addAll({field("Bloqueado", "Bloqueado", FieldKind::Check),
                      field("RecebeMensagens", "Recebe mensagens", FieldKind::Check),
                      field("Automatico", "Registo automático", FieldKind::Check),
                      field("PodeForcar", "Pode forçar registos", FieldKind::Check),
                      field("PodeAlterarEntraSai", "Pode alterar entrada/saída", FieldKind::Check),
                      field("NaoSaiPainel", "Não aparece no painel", FieldKind::Check),
                      field("MostraTotaisHoras", "Mostra os totais de horas", FieldKind::Check),
                      field("MostraFoto", "Mostra a fotografia", FieldKind::Check),
                      field("PodePedirRecibo", "Pode pedir talão", FieldKind::Check),
                      field("PodeVerRelatorio", "Pode ver o relatório", FieldKind::Check)},
                     left);
    QFormLayout *right = group(page, layout, QStringLiteral("Processamento"));
    m_fields->addAll({field("PermiteHorasEx", "Permite horas extra", FieldKind::Check),
                      field("PerMinHorasEx", "Período mínimo de horas extra", FieldKind::Integer),
                      field("HorasExSubTraNoc", "Horas extra sujeitas a trabalho nocturno", FieldKind::Check),
                      field("ControladoPresencas", "Controlado por presenças", FieldKind::Check),
                      field("Ignorado", "Ignorado", FieldKind::Check)},
                     right);
    return page;
}

// Builds the PIN and fingerprint groups, with the access terminal and terminal server settings on
// the right. "PedePin" and "FPObrig" are the FieldSet columns where checkFields also judges the
// PIN and the fingerprint.
QWidget *FrmTabEmpregadosIns::identificationPage()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    layout->addLayout(left, 1);
    QFormLayout *form = group(page, left, QStringLiteral("Pin"));
    m_fields->add(field("PedePin", "Pede o pin", FieldKind::Check), form);
    m_pin = new QLineEdit(page);
    m_pin->setObjectName(QStringLiteral("txtPin"));
    m_pinConfirmation = new QLineEdit(page);
    m_pinConfirmation->setObjectName(QStringLiteral("txtPinConfirma"));
    // Both PIN lines hide their text and take at most 8 characters.
    for (QLineEdit *e : {m_pin, m_pinConfirmation}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(8);
        e->setFixedWidth(100);
    }
    form->addRow(QStringLiteral("Pin:"), m_pin);
    form->addRow(QStringLiteral("Confirmação:"), m_pinConfirmation);
    m_fields->add(field("PodeAlterarPin", "Pode alterar o pin", FieldKind::Check), form);

    form = group(page, left, QStringLiteral("Impressão Digital"));
    m_fields->addAll({field("PedeBio", "Pede a impressão digital", FieldKind::Check),
                      field("FPObrig", "Impressão digital obrigatória", FieldKind::Check)},
                     form);
    auto *fpRow = new QWidget(page);
    auto *fpBox = new QHBoxLayout(fpRow);
    fpBox->setContentsMargins(0, 0, 0, 0);
    m_fingerprintState = new QLabel(fpRow);
    m_fingerprintState->setObjectName(QStringLiteral("lblImpressao"));
    QPushButton *capture = button(fpRow, "cmdCapturaImpressao", QStringLiteral("Ca&pturar"));
    QPushButton *clear = button(fpRow, "cmdLimpaImpressao", QStringLiteral("Lim&par"));
    fpBox->addWidget(m_fingerprintState, 1);
    fpBox->addWidget(capture);
    fpBox->addWidget(clear);
    form->addRow(QStringLiteral("Impressão:"), fpRow);
    // Does nothing while no capture hook is set.
    connect(capture, &QPushButton::clicked, this, [this] {
        if (captureHook())
            captureHook()(*this);
    });
    connect(clear, &QPushButton::clicked, this, &FrmTabEmpregadosIns::clearFingerprint);
    left->addStretch(1);

    auto *right = new QVBoxLayout;
    layout->addLayout(right, 1);
    form = group(page, right, QStringLiteral("Terminais de Acesso"));
    m_fields->addAll({option("NacTipoAut", "Autenticação", Tables::kAuthModes),
                      field("NacPrevilege", "Privilégio", FieldKind::Integer),
                      field("NacRF1", "Cartão (instalação)"), field("NacRF2", "Cartão (número)"),
                      field("UsaFotoNac5000", "Envia a fotografia ao terminal", FieldKind::Check),
                      field("ActiveRFID", "Tag RFID activa"), field("MifareRFID", "Cartão Mifare")},
                     form);
    form = group(page, right, QStringLiteral("Servidor de Terminais"));
    m_fields->addAll({field("TQ_ModoAut", "Modo de autenticação", FieldKind::Integer),
                      field("TQ_FIDModoAuth", "Autenticação facial"),
                      field("TQ_SyrisSecsSend", "Segundos entre envios da tag", FieldKind::Integer),
                      field("TQ_SyrisSoBotao", "A tag só regista com o botão", FieldKind::Check),
                      field("TQ_SyrisTempoMinMarca", "Tempo mínimo entre registos", FieldKind::Integer),
                      field("TQ_SyrisRSIMin", "Sinal mínimo", FieldKind::Integer),
                      field("TQ_SyrisLQIMin", "Qualidade mínima", FieldKind::Integer)},
                     form);
    QPushButton *tq = button(page, "cmdTerminaisTQ", QStringLiteral("&Terminais TQ..."));
    form->addRow(QString(), tq);
    // Passes the code on screen and whether the screen is editable, so the hook can work read-only
    // in View mode.
    connect(tq, &QPushButton::clicked, this, [this] {
        if (terminalDataHook())
            terminalDataHook()(*this, m_code->code(), m_mode != Mode::View);
    });
    right->addStretch(1);
    return page;
}

QWidget *FrmTabEmpregadosIns::pcsPage()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    // Added without a layout, above the PC list it governs.
    layout->addWidget(m_fields->add(field("ControlaPcs", "Só pode registar nos PCs seleccionados", FieldKind::Check)));
    m_pcs = new QListWidget(page);
    m_pcs->setObjectName(QStringLiteral("lstPCs"));
    layout->addWidget(m_pcs, 1);
    return page;
}

// Lists the workstations from the configuration connection. Names are matched case-insensitively,
// so a stored "pc1" ticks the listed "PC1", and unknown names are appended. If the configuration
// cannot be read, only the ticked names appear.
void FrmTabEmpregadosIns::loadWorkstations(const QStringList &ticked)
{
    QStringList names;
    runAction(this, [&] {
        if (const auto config = openConfigConnection())
            names = Tables::workstations(*config);
    });
    // A PC the list still names but the configuration forgot stays visible.
    for (const QString &name : ticked)
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    m_pcs->clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, m_pcs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(name, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
}

// Fails when the company call fails, or when no record comes back (the employee was deleted),
// after reporting that. In New mode the defaults come from newEmployeeDefaults, and m_storedCode
// and m_nifRead are left as they were.
bool FrmTabEmpregadosIns::load()
{
    std::optional<QVariantMap> record;
    const bool read = onCompany([&](const QSqlDatabase &db) {
        record = m_mode == Mode::New
                     ? Tables::newEmployeeDefaults(db)
                     : Tables::readRecord(db, *Tables::definition(QStringLiteral("Empregados")), m_numRegisto);
    });
    if (!read)
        return false;
    if (!record) {
        tell(this, Tables::kDeletedOnOpen);
        return false;
    }
    if (m_mode != Mode::New) {
        m_storedCode = record->value(QStringLiteral("Codigo")).toString();
        // Kept so that input() can pass the NIF as it was read along with the edited one.
        m_nifRead = record->value(QStringLiteral("NIF")).toString();
    }
    m_code->setCode(m_storedCode);
    m_fields->setValues(*record);
    // The stored PIN fills both lines, so an untouched PIN passes its confirmation.
    const QString pin = Tables::storedPin(*record);
    m_pin->setText(pin);
    m_pinConfirmation->setText(pin);
    // The three fingerprint columns are kept apart from the FieldSet. input() writes them back
    // unchanged unless a capture or a clear replaces them.
    for (const char *column : {"Impressao1", "byteImpressao1", "Impressao1TemplateCount"})
        m_fingerprint.insert(QString::fromLatin1(column), record->value(QString::fromLatin1(column)));
    showFingerprintState();
    const QByteArray photo = record->value(QStringLiteral("Foto")).toByteArray();
    QImage image;
    // A photo that cannot be decoded leaves the label blank.
    if (!photo.isEmpty() && image.loadFromData(photo))
        m_photo->setPixmap(QPixmap::fromImage(image.scaled(kPhotoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    loadWorkstations(Tables::splitPcList(record->value(QStringLiteral("ListaPCs")).toString()));
    return true;
}

// Reports a fingerprint as present when either the text or the byte column is non-empty.
void FrmTabEmpregadosIns::showFingerprintState()
{
    const bool has = !m_fingerprint.value(QStringLiteral("Impressao1")).toString().isEmpty()
                     || !m_fingerprint.value(QStringLiteral("byteImpressao1")).toByteArray().isEmpty();
    m_fingerprintState->setText(has ? QStringLiteral("Impressão digital registada")
                                    : QStringLiteral("Sem impressão digital"));
}

// Replaces all three fingerprint values at once, so the template count never disagrees with the
// data it describes.
void FrmTabEmpregadosIns::setFingerprint(const QString &text, const QByteArray &bytes, int templates)
{
    m_fingerprint = {{QStringLiteral("Impressao1"), text},
                     {QStringLiteral("byteImpressao1"), bytes},
                     {QStringLiteral("Impressao1TemplateCount"), templates}};
    showFingerprintState();
}

QString FrmTabEmpregadosIns::employeeCode() const
{
    return recordCode(m_code, kCodeWidth);
}

// For a stored employee with a code, the database is cleared first; if that fails, the fingerprint
// on screen is kept. After the local reset, the byte column is set to a null QVariant of
// QByteArray type rather than an empty array.
void FrmTabEmpregadosIns::clearFingerprint()
{
    const QString code = recordCode(m_code, kCodeWidth);
    if (m_mode != Mode::New && !code.isEmpty()
        && !onCompany([&](const QSqlDatabase &db) { Tables::clearFingerprint(db, code); }))
        return;
    setFingerprint(QString(), QByteArray(), 0);
    m_fingerprint.insert(QStringLiteral("byteImpressao1"), QVariant(QMetaType::fromType<QByteArray>()));
}

// An unreadable file yields no bytes and the same warning as an undecodable image. The file's own
// bytes are kept for storage; only the displayed copy is scaled.
bool FrmTabEmpregadosIns::loadPhoto(const QString &path)
{
    QFile file(path);
    QImage image;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        tell(this, MessageKind::Warning, kTitle, QStringLiteral("Imagem Inválida!"));
        return false;
    }
    m_photoBytes = bytes;
    m_photoChange = Tables::EmployeeInput::Photo::Replace;
    m_photo->setPixmap(QPixmap::fromImage(image.scaled(kPhotoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}

// Marks the photo for clearing, so the next save removes the stored one.
void FrmTabEmpregadosIns::clearPhoto()
{
    m_photoBytes.clear();
    m_photoChange = Tables::EmployeeInput::Photo::Clear;
    m_photo->clear();
}

// Reads the address from the FieldSet's current values, so unsaved edits are used.
QUrl FrmTabEmpregadosIns::mailUrl() const
{
    const QString address = m_fields->values().value(QStringLiteral("Email")).toString().trimmed();
    if (address.isEmpty())
        return {};
    return QUrl(QStringLiteral("mailto:") + address);
}

// Asks the database for the next code of the employees table and shows it.
void FrmTabEmpregadosIns::proposeNextCode()
{
    onCompany([this](const QSqlDatabase &db) {
        m_code->setCode(Tables::nextCode(db, *Tables::definition(QStringLiteral("Empregados"))));
    });
}

// Later inserts overwrite earlier keys. The FieldSet's values come first; then the normalised
// code, the fingerprint columns and the joined list of ticked PCs replace any same-named values.
Tables::EmployeeInput FrmTabEmpregadosIns::input() const
{
    Tables::EmployeeInput in;
    in.mode = m_mode;
    in.numRegisto = m_numRegisto;
    in.values = m_fields->values();
    in.values.insert(QStringLiteral("Codigo"), recordCode(m_code, kCodeWidth));
    for (auto it = m_fingerprint.cbegin(); it != m_fingerprint.cend(); ++it)
        in.values.insert(it.key(), it.value());
    QStringList ticked;
    for (int i = 0; i < m_pcs->count(); ++i)
        if (m_pcs->item(i)->checkState() == Qt::Checked)
            ticked << m_pcs->item(i)->text();
    in.values.insert(QStringLiteral("ListaPCs"), Tables::joinPcList(ticked));
    in.pin = m_pin->text();
    in.pinConfirmation = m_pinConfirmation->text();
    in.photo = m_photoChange;
    in.photoBytes = m_photoBytes;
    in.nifRead = m_nifRead;
    return in;
}

bool FrmTabEmpregadosIns::checkFields()
{
    // Reports the refusal and focuses the offending control. Returns false so it can end
    // checkFields directly.
    const auto refuse = [this](const Refusal &refusal, QWidget *field) {
        tell(this, refusal);
        selectField(field);
        return false;
    };
    // The code is checked before any tab's fields.
    if (const auto refusal = Tables::checkEmployeeField(input(), QStringLiteral("Codigo")))
        return refuse(*refusal, m_code);
    // Then each tab's fields, top to bottom; the PIN and the fingerprint are judged where they
    // stand, after "Pede o pin" and "Impressão digital obrigatória".
    for (const QString &column : m_fields->columns()) {
        if (!m_fields->check(column))
            return false;
        const Tables::EmployeeInput in = input();
        if (column == QLatin1String("Nome") && Tables::lacksName(in)
            && ask(this, kTitle, Tables::kNoName, Tables::kBackOrContinue) != 2) {
            selectField(m_fields->control(column));
            return false;
        }
        // Most columns are judged under their own name. At "PedePin" the "Pin" rule is judged and
        // focus goes to the PIN line; at "FPObrig" the "Impressao1" rule is judged with focus on
        // that check box.
        QString rule = column;
        QWidget *field = m_fields->control(column);
        if (column == QLatin1String("PedePin")) {
            rule = QStringLiteral("Pin");
            field = m_pin;
        } else if (column == QLatin1String("FPObrig")) {
            rule = QStringLiteral("Impressao1");
        }
        if (const auto refusal = Tables::checkEmployeeField(in, rule))
            return refuse(*refusal, field);
    }
    return true;
}

// Refused in View mode, when the checks fail, when the company call fails, or when accepted()
// rejects the result.
bool FrmTabEmpregadosIns::save()
{
    if (m_mode == Mode::View || !checkFields())
        return false;
    const Tables::EmployeeInput in = input();
    Tables::SaveResult result;
    if (!onCompany([&](const QSqlDatabase &db) { result = Tables::saveEmployee(db, in); }) || !accepted(result))
        return false;
    // Once saved, the photo is marked unchanged, so a later save does not resend or clear it
    // again.
    m_photoChange = Tables::EmployeeInput::Photo::Keep;
    finishSave(result.numRegisto);
    return true;
}

} // namespace Zv::Ui
