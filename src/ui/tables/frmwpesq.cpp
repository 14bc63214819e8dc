/*
 * A modal search over one table. Each refresh builds a filter from the key box, the column radio
 * and the begins-with tick, then queries the company database through Tables::search with the
 * lookup definition and the parent codes. It then refills the list and the count. Refreshes come
 * from the search button, Enter in the key box, a change of column or option, and every edit while
 * the on-type tick is set. The two ticks are stored through saveSearchOptions, so the next window
 * opens with them. Choosing keeps the current row's code and accepts; Cancel rejects and leaves
 * chosenCode empty.
 */
#include "ui/tables/frmwpesq.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "session/session.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

FrmWPesq::FrmWPesq(const Tables::LookupDef &def, const QStringList &parents, const QString &initial,
                   QWidget *parent)
    : QDialog(parent), m_def(def), m_parents(parents)
{
    setObjectName(QStringLiteral("frmWPesq"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    auto *layout = new QVBoxLayout(this);

    auto *filter = new QGridLayout;
    m_key = new QLineEdit(initial, this);
    m_key->setObjectName(QStringLiteral("txtChave"));
    auto *search = new QPushButton(QStringLiteral("&Procurar"), this);
    search->setObjectName(QStringLiteral("cmdProcurar"));
    // No button here or below is auto-default, so the dialog has no default button and Enter in
    // the key box only runs returnPressed's refresh.
    search->setAutoDefault(false);
    filter->addWidget(new QLabel(QStringLiteral("Procurar:"), this), 0, 0);
    filter->addWidget(m_key, 0, 1);
    filter->addWidget(search, 0, 2);

    auto *columns = new QGroupBox(QStringLiteral("Pesquisar por"), this);
    columns->setObjectName(QStringLiteral("fraColuna"));
    auto *columnsLayout = new QHBoxLayout(columns);
    m_byCode = new QRadioButton(QStringLiteral("Código"), columns);
    m_byCode->setObjectName(QStringLiteral("optCodigo"));
    m_byDescription = new QRadioButton(def.descHeader, columns);
    m_byDescription->setObjectName(QStringLiteral("optDescricao"));
    columnsLayout->addWidget(m_byCode);
    columnsLayout->addWidget(m_byDescription);
    // A name is what people usually look for.
    m_byDescription->setChecked(true);
    filter->addWidget(columns, 1, 0, 1, 3);

    // Both ticks start from the stored options; they are set before their connections too.
    const Tables::SearchOptions options = Tables::loadSearchOptions();
    m_beginsWith = new QCheckBox(QStringLiteral("Só no princípio"), this);
    m_beginsWith->setObjectName(QStringLiteral("chkSoPrincipio"));
    m_beginsWith->setChecked(options.beginsWith);
    m_onType = new QCheckBox(QStringLiteral("Pesquisar ao escrever"), this);
    m_onType->setObjectName(QStringLiteral("chkPesqChange"));
    m_onType->setChecked(options.filterOnType);
    filter->addWidget(m_beginsWith, 2, 0, 1, 2);
    filter->addWidget(m_onType, 2, 2);
    layout->addLayout(filter);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstRegistos"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Código"), def.descHeader});
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 90);
    layout->addWidget(m_list, 1);

    auto *bottom = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblNumRegistos"));
    bottom->addWidget(m_count, 1);
    auto *ok = new QPushButton(QStringLiteral("&Seleccionar"), this);
    ok->setObjectName(QStringLiteral("cmdSeleccionar"));
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    connect(search, &QPushButton::clicked, this, &FrmWPesq::refresh);
    connect(m_key, &QLineEdit::returnPressed, this, &FrmWPesq::refresh);
    // textEdited fires only on typing, so the initial text passed in does not start a query of its
    // own.
    connect(m_key, &QLineEdit::textEdited, this, [this] {
        if (m_onType->isChecked())
            refresh();
    });
    // Switching column toggles both radios; connecting only m_byCode gives one refresh per switch.
    connect(m_byCode, &QRadioButton::toggled, this, &FrmWPesq::refresh);
    // A change of either tick is stored first and then applied by a refresh.
    connect(m_beginsWith, &QCheckBox::toggled, this, &FrmWPesq::optionsChanged);
    connect(m_onType, &QCheckBox::toggled, this, &FrmWPesq::optionsChanged);
    connect(m_list, &QTreeWidget::itemActivated, this, &FrmWPesq::choose);
    connect(ok, &QPushButton::clicked, this, &FrmWPesq::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(520, 460);
    // The first query runs with the initial text, so the list is filled when the window opens.
    refresh();
    m_key->setFocus();
}

void FrmWPesq::optionsChanged()
{
    Tables::saveSearchOptions({m_beginsWith->isChecked(), m_onType->isChecked()});
    refresh();
}

void FrmWPesq::refresh()
{
    Tables::SearchFilter filter;
    filter.column = m_byCode->isChecked() ? Tables::SearchColumn::Code : Tables::SearchColumn::Description;
    filter.text = m_key->text();
    filter.beginsWith = m_beginsWith->isChecked();
    QVector<Tables::SearchRow> rows;
    try {
        const auto db = openCompanyConnection();
        // When no connection opens, the list and count keep their previous contents.
        if (!db)
            return;
        rows = Tables::search(*db, mainMod().sql->dialect(), m_def, filter, m_parents);
    } catch (const DbError &error) {
        showDbError(this, error);
        return;
    }
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    for (const Tables::SearchRow &row : rows)
        items << new QTreeWidgetItem(QStringList{row.code, row.description});
    m_list->addTopLevelItems(items);
    // The first row is made current so that Seleccionar picks it without a click.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
    m_count->setText(Tables::countText(int(rows.size())));
}

void FrmWPesq::choose()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // With an empty list, or no current row, nothing is chosen and the window stays open.
    if (!item)
        return;
    // Column 0 holds the code, which callers read through chosenCode.
    m_chosen = item->text(0);
    accept();
}

} // namespace Zv::Ui
