/*
 * Shared helpers for the proposals grids. They parse typed dates and times, format minute counts,
 * build cell items with the right flags, colour rows, create grids and buttons, and ask for a
 * yes/no confirmation.
 */
#include "ui/engine/procgrelha.h"

#include "base/enginetime.h"

#include <QHeaderView>
#include <QTableWidget>

namespace Zv::ProcGrelha {

QString dataDigitada(const QString &texto)
{
    const QString t = texto.trimmed();
    // The day-first format is tried before year-first. Text that matches neither yields an empty
    // string, not a default date.
    QDate d = QDate::fromString(t, QStringLiteral("dd-MM-yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? EngineTime::dateText(d) : QString();
}

QString horaDigitada(const QString &texto)
{
    // Only text that QTime accepts as a valid time survives, re-formatted as HH:mm. Anything else,
    // such as "25:00", yields an empty string.
    const QTime t = QTime::fromString(texto.trimmed(), QStringLiteral("HH:mm"));
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
}

QString horasTexto(int minutos)
{
    // Hours are not wrapped at 24: 135 gives "02:15" and 1500 gives "25:00".
    return QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QTableWidgetItem *texto(const QString &t, bool editavel)
{
    auto *it = new QTableWidgetItem(t);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only editable text cells may be opened for editing; the rest can still be selected.
    if (editavel)
        f |= Qt::ItemIsEditable;
    it->setFlags(f);
    return it;
}

QTableWidgetItem *marca(bool ligado, bool editavel)
{
    auto *it = new QTableWidgetItem;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A non-editable mark still shows its check state but cannot be toggled, because it lacks
    // ItemIsUserCheckable.
    if (editavel)
        f |= Qt::ItemIsUserCheckable;
    it->setFlags(f);
    it->setCheckState(ligado ? Qt::Checked : Qt::Unchecked);
    return it;
}

void pintaLinha(QTableWidget *g, int r, bool gravado, bool processado)
{
    // Processed takes precedence over saved, so a row that is both is painted grey.
    const QColor cor = processado ? QColor(225, 225, 225)
                       : gravado  ? QColor(222, 242, 222)
                                  : QColor(Qt::white);
    // Cells with no item are skipped, so empty cells keep their default background.
    for (int c = 0; c < g->columnCount(); ++c)
        if (QTableWidgetItem *it = g->item(r, c))
            it->setBackground(cor);
}

QTableWidget *novaGrelha(QWidget *parent, const char *nome, const QStringList &titulos)
{
    auto *g = new QTableWidget(0, int(titulos.size()), parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(titulos);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // AnyKeyPressed lets typing in a selected cell start editing straight away.
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::AnyKeyPressed);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setHighlightSections(false);
    g->setAlternatingRowColors(false);
    return g;
}

QPushButton *botao(QWidget *parent, QHBoxLayout *l, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(QString::fromLatin1(nome));
    l->addWidget(b);
    return b;
}

bool confirma(const QString &pergunta)
{
    // True only when showAlert returns 1; any other value counts as "Não".
    return mainMod().showAlert(pergunta, {QStringLiteral("Sim"), QStringLiteral("Não")}) == 1;
}

} // namespace Zv::ProcGrelha
