/*
 * Sets up the generic record screen for the Excepcoes table and adds a document row whose Anexar,
 * Abrir and Remover buttons act on a pending DocumentChange held in m_document. loaded() keeps the
 * stored file name. showDocument() shows the pending file name for Replace, the stored name for
 * Keep, and a placeholder otherwise. checkMore() validates through checkException. store() hands
 * the record, the pending document change, the mode and the record number to saveException in one
 * call.
 */
#include "ui/schedules/frmtabexcepcoesins.h"

#include "db/dberror.h"
#include "ui/tables/fieldset.h"
#include "ui/common/prompts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace Zv::Ui {

using Tables::FieldDef;
using Tables::FieldKind;

using Tables::makeField;

FrmTabExcepcoesIns::FrmTabExcepcoesIns(Tables::Mode mode, qint64 numRegisto, QWidget *parent)
    : TableRecordScreen(*Tables::definition(QStringLiteral("Excepcoes")), mode, numRegisto, parent)
{
    build({makeField("Data", "Data", FieldKind::Date), makeField("DataFim", "Data Final", FieldKind::Date),
           makeField("HoraIni", "Hora Inicial", FieldKind::Time), makeField("HoraFim", "Hora Final", FieldKind::Time),
           makeField("Empregado", "Empregado", FieldKind::Code, "Empregados"),
           makeField("Estabelecimento", "Estabelecimento", FieldKind::Code, "Estabelecimentos"),
           makeField("Departamento", "Departamento", FieldKind::Code, "Departamentos"),
           makeField("Seccao", "Secção", FieldKind::Code, "Seccoes"),
           makeField("FaltaUsar", "Falta a Usar", FieldKind::Code, "Faltas"),
           makeField("Observacoes", "Observações", FieldKind::Memo),
           makeField("Observacoes2", "Observações 2", FieldKind::Memo)});

    auto *row = new QWidget(this);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    m_documentName = new QLabel(row);
    m_documentName->setObjectName(QStringLiteral("lblDocumento"));
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, row);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        box->addWidget(b);
        return b;
    };
    box->addWidget(m_documentName, 1);
    QPushButton *attachButton = button("cmdAnexar", QStringLiteral("Ane&xar"));
    QPushButton *openButton = button("cmdAbrir", QStringLiteral("A&brir"));
    QPushButton *removeButton = button("cmdRemover", QStringLiteral("&Remover"));
    m_form->addRow(QStringLiteral("Documento:"), row);
    // In View mode only Abrir stays enabled, so a stored document can still be read but not
    // changed.
    const bool editable = mode != Tables::Mode::View;
    attachButton->setEnabled(editable);
    removeButton->setEnabled(editable);
    connect(attachButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Documento"));
        if (!path.isEmpty())
            attach(path);
    });
    connect(openButton, &QPushButton::clicked, this, [this] { openDocument(); });
    // Removal only changes the pending m_document after the user confirms; the stored document is
    // untouched until store() passes the change on.
    connect(removeButton, &QPushButton::clicked, this, [this] {
        if (askYesNo(this, QStringLiteral("Atenção:"), Schedules::kRemoveDocumentQuestion))
            removeDocument();
    });
    // At construction no record has been loaded yet, so the label shows a pending name or the
    // placeholder; loaded() refreshes it later.
    showDocument();
}

QString FrmTabExcepcoesIns::title() const
{
    return Schedules::exceptionEditorTitle(m_mode);
}

void FrmTabExcepcoesIns::loaded(const QVariantMap &record)
{
    m_storedName = record.value(QStringLiteral("DocName")).toString();
    showDocument();
}

void FrmTabExcepcoesIns::showDocument()
{
    QString name;
    // Remove, and Keep with no stored name, both end with an empty name and show "(sem
    // documento)".
    if (m_document.kind == Schedules::DocumentChange::Replace)
        name = m_document.fileName;
    else if (m_document.kind == Schedules::DocumentChange::Keep)
        name = m_storedName;
    m_documentName->setText(name.isEmpty() ? QStringLiteral("(sem documento)") : name);
}

bool FrmTabExcepcoesIns::attach(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(this, MessageKind::Warning, QStringLiteral("Atenção:"), file.errorString());
        return false;
    }
    // The whole file is read into memory when attached, so later edits to the file on disk are not
    // saved. Only the base name is kept, e.g. /home/u/docs/x.pdf becomes x.pdf.
    m_document = {Schedules::DocumentChange::Replace, file.readAll(), QFileInfo(path).fileName()};
    showDocument();
    return true;
}

void FrmTabExcepcoesIns::removeDocument()
{
    m_document = {Schedules::DocumentChange::Remove, {}, {}};
    showDocument();
}

QString FrmTabExcepcoesIns::openDocument()
{
    QByteArray content;
    QString name;
    if (m_document.kind == Schedules::DocumentChange::Replace) {
        content = m_document.content;
        name = m_document.fileName;
    } else if (m_document.kind == Schedules::DocumentChange::Keep && !m_storedName.isEmpty()) {
        if (!onCompany([&](const QSqlDatabase &db) { std::tie(content, name) = Schedules::readDocument(db, m_numRegisto); }))
            return {};
    }
    // Nothing to open: a Remove, a Keep without a stored document, or a read that brought back
    // neither name nor content.
    if (name.isEmpty() && content.isEmpty())
        return {};
    // A folder of our own per opening, so two documents of the same name never clash.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // Folder names combine the process id and the current milliseconds, e.g. pid 4120 at time
    // 123456 gives zelvoranta-doc-4120-123456.
    const QString folder = QDir(base).filePath(QStringLiteral("zelvoranta-doc-%1-%2")
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(QDateTime::currentMSecsSinceEpoch()));
    QDir().mkpath(folder);
    // A document with no name is written as "documento".
    const QString path = QDir(folder).filePath(name.isEmpty() ? QStringLiteral("documento") : name);
    QFile file(path);
    // A write that stores fewer bytes than the content holds counts as a failure, the same as a
    // failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        tell(this, MessageKind::Warning, QStringLiteral("Atenção:"), file.errorString());
        return {};
    }
    file.close();
    // The path is returned once the file is written; whether the desktop manages to open it is not
    // checked.
    openExternal(QUrl::fromLocalFile(path));
    return path;
}

bool FrmTabExcepcoesIns::checkMore(const QVariantMap &values)
{
    Schedules::ExceptionRecord e = Schedules::exceptionFromRecord(values);
    // The end date defaults to the start date only for this check; store() converts the values
    // again and sends them as entered.
    if (e.dataFim.isEmpty())
        e.dataFim = e.data;
    if (const auto refusal = Schedules::checkException(e)) {
        tell(this, *refusal);
        return false;
    }
    return true;
}

Tables::SaveResult FrmTabExcepcoesIns::store(const QSqlDatabase &db, const QVariantMap &values)
{
    return Schedules::saveException(db, Schedules::exceptionFromRecord(values), m_document, m_mode, m_numRegisto);
}

} // namespace Zv::Ui
