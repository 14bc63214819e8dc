#pragma once

#include "db/dberror.h"
#include "processing/processing.h"
#include "session/mainmod.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/engine/enginescreens.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

class QTableWidget;
class QTableWidgetItem;

// The pieces the proposals grids of the processing month share.
namespace Zv::ProcGrelha {

// "dd-mm-yyyy" (or "yyyy-mm-dd") typed in a cell; empty when unreadable.
QString dataDigitada(const QString &texto);
QString horaDigitada(const QString &texto);
QString horasTexto(int minutos);
QTableWidgetItem *texto(const QString &t, bool editavel);
QTableWidgetItem *marca(bool ligado, bool editavel);
// Saved rows are green, rows payroll took grey, proposals white.
void pintaLinha(QTableWidget *g, int r, bool gravado, bool processado);
QTableWidget *novaGrelha(QWidget *parent, const char *nome, const QStringList &titulos);
QPushButton *botao(QWidget *parent, QHBoxLayout *l, const char *nome, const QString &texto);
bool confirma(const QString &pergunta);

// Runs a grid's write or deletion: a refusal or a failure is shown and returned.
template<typename Accao>
QString executa(Accao accao)
{
    Processing::Resultado r;
    try {
        r = accao();
    } catch (const DbError &e) {
        Ui::showDbError(nullptr, e);
        return e.message();
    }
    if (!r.refusal)
        return {};
    Ui::tell(nullptr, *r.refusal);
    return r.refusal->text;
}

// The summary line and the Processar / Eliminar / Fechar bar under a proposals grid.
template<class Ecra>
QLabel *rodapeGrelha(Ecra *ecra, QVBoxLayout *raiz)
{
    auto *resumo = new QLabel(ecra);
    resumo->setObjectName(QStringLiteral("lblResumo"));
    raiz->addWidget(resumo);
    auto *botoes = new QHBoxLayout;
    QPushButton *cmdProcessar = botao(ecra, botoes, "cmdProcessar", QStringLiteral("Processar"));
    QPushButton *cmdEliminar = botao(ecra, botoes, "cmdEliminar", QStringLiteral("Eliminar"));
    botoes->addStretch(1);
    QPushButton *cmdFechar = botao(ecra, botoes, "cmdFechar", QStringLiteral("Fechar"));
    raiz->addLayout(botoes);
    QObject::connect(cmdProcessar, &QPushButton::clicked, ecra, [ecra] { ecra->processar(); });
    QObject::connect(cmdEliminar, &QPushButton::clicked, ecra, [ecra] { ecra->eliminar(true); });
    QObject::connect(cmdFechar, &QPushButton::clicked, ecra, &QDialog::accept);
    return resumo;
}

} // namespace Zv::ProcGrelha
