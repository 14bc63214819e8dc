/*
 * Imports a synchronisation zip into the open company's database and lists, for each table, the
 * rows read, added, updated, skipped and in conflict. The path comes from the text field, which is
 * filled by typing, by procurar's dialog or by setFicheiro. importar passes the path to
 * Sync::importPackage with a callback that drives the files bar, the rows bar and the status line.
 * When the import ends, the rows bar is set to the total read.
 */
#include "ui/sync/frmsincronizaimporta.h"

#include "sync/sitesync.h"
#include "tables/tablestore.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/settings/settingsscreens.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

FrmSincronizaImporta::FrmSincronizaImporta(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSincronizaImporta"));
    setWindowTitle(QStringLiteral("Sincronização - Importar"));
    auto *raiz = new QVBoxLayout(this);
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Ficheiro:"), this));
    m_ficheiro = new QLineEdit(this);
    m_ficheiro->setObjectName(QStringLiteral("txtFicheiro"));
    linha->addWidget(m_ficheiro, 1);
    auto *cmdProcurar = new QPushButton(QStringLiteral("..."), this);
    cmdProcurar->setObjectName(QStringLiteral("cmdProcurar"));
    linha->addWidget(cmdProcurar);
    raiz->addLayout(linha);

    m_estado = new QLabel(this);
    m_estado->setObjectName(QStringLiteral("lblEstado"));
    raiz->addWidget(m_estado);
    m_ficheiros = new QProgressBar(this);
    m_ficheiros->setObjectName(QStringLiteral("prgFicheiros"));
    // The files bar reads "value / maximum", while the rows bar shows only the count.
    m_ficheiros->setFormat(QStringLiteral("%v / %m"));
    m_registos = new QProgressBar(this);
    m_registos->setObjectName(QStringLiteral("prgRegistos"));
    m_registos->setFormat(QStringLiteral("%v"));
    // Both bars start at 0 of 1 and so show empty; a 0 to 0 range would make QProgressBar show a
    // busy indicator instead.
    m_registos->setRange(0, 1);
    m_registos->setValue(0);
    m_ficheiros->setRange(0, 1);
    m_ficheiros->setValue(0);
    raiz->addWidget(m_ficheiros);
    raiz->addWidget(m_registos);

    m_tabelas = new QTreeWidget(this);
    m_tabelas->setObjectName(QStringLiteral("lvwTabelas"));
    m_tabelas->setRootIsDecorated(false);
    m_tabelas->setHeaderLabels({QStringLiteral("Descrição"), QStringLiteral("RecCount"), QStringLiteral("Adicionados"),
                                QStringLiteral("Actualizados"), QStringLiteral("Ignorados"), QStringLiteral("Conflitos")});
    m_tabelas->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The description column takes the spare width, and the number columns fit their contents.
    m_tabelas->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    raiz->addWidget(m_tabelas, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto *cmdImportar = new QPushButton(QStringLiteral("Importar"), this);
    cmdImportar->setObjectName(QStringLiteral("cmdImportar"));
    auto *cmdFechar = new QPushButton(QStringLiteral("Fechar"), this);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    botoes->addWidget(cmdImportar);
    botoes->addWidget(cmdFechar);
    raiz->addLayout(botoes);
    resize(760, 560);
    connect(cmdProcurar, &QPushButton::clicked, this, [this] { procurar(); });
    connect(cmdImportar, &QPushButton::clicked, this, [this] { importar(); });
    connect(cmdFechar, &QPushButton::clicked, this, [this] { SettingsScreens::fecha(this); });
}

// Sets the path without opening the dialog; importar reads it from the field.
void FrmSincronizaImporta::setFicheiro(const QString &path)
{
    m_ficheiro->setText(path);
}

void FrmSincronizaImporta::procurar()
{
    // The dialog starts from the path already in the field, and cancelling leaves the field
    // unchanged.
    const QString path = QFileDialog::getOpenFileName(this, windowTitle(), m_ficheiro->text(),
                                                      QStringLiteral("Ficheiros Comprimidos (Zip) (*.zip)"));
    if (!path.isEmpty())
        m_ficheiro->setText(path);
}

QString FrmSincronizaImporta::importar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdImportar")))
        return Tables::kAccessDenied;
    const QString path = m_ficheiro->text().trimmed();
    // An empty path does nothing and returns empty.
    if (path.isEmpty())
        return {};
    m_tabelas->clear();
    QString resultado;
    MainMod &state = mainMod();
    // The cursor is set outside runAction and restored right after importPackage returns. The
    // check below restores it when the import stops early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ran = Ui::runAction(this, [&] {
        const auto outcome = Sync::importPackage(*state.sql, state.companyDbName, path, [this](const Sync::Progress &p) {
            m_ficheiros->setRange(0, p.files);
            m_ficheiros->setValue(p.file);
            // The maximum is kept at least 1 so a zero row count still gives a determinate bar;
            // for example, 0 rows gives range 0 to 1 with value 0.
            m_registos->setRange(0, int(std::max<qint64>(p.rows, 1)));
            m_registos->setValue(int(p.rows));
            m_estado->setText(p.caption);
            QApplication::processEvents();
        });
        QApplication::restoreOverrideCursor();
        // On a refusal, the status line is cleared and the refusal text is shown and returned.
        if (const auto *r = std::get_if<Refusal>(&outcome)) {
            m_estado->clear();
            Ui::tell(this, *r);
            resultado = r->text;
            return;
        }
        // Sums the rows of every table; for example, tables of 120 and 30 rows give 150, and the
        // bar is set to 150 of 150.
        qint64 total = 0;
        for (const Sync::TableResult &t : std::get<Sync::ImportResult>(outcome).tables) {
            total += t.rows;
            auto *item = new QTreeWidgetItem(m_tabelas, {t.table, QString::number(t.rows), QString::number(t.added),
                                                         QString::number(t.updated), QString::number(t.skipped),
                                                         QString::number(t.conflicts)});
            // Columns 1 to 5 hold counts, so they are right-aligned.
            for (int c = 1; c < 6; ++c)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        // The rows bar ends on every row read.
        m_registos->setRange(0, int(std::max<qint64>(total, 1)));
        m_registos->setValue(int(total));
        m_estado->setText(Sync::kMsgImportacaoConcluida);
    });
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // "Erro" when runAction reports failure; otherwise the refusal text, or empty when the import
    // finished.
    return ran ? resultado : QStringLiteral("Erro");
}

namespace {
// Registers the screen under its menu key, creating a new screen each time.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuSincronizaImporta"), [] { return new FrmSincronizaImporta; });
} // namespace

} // namespace Zv
