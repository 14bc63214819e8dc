/*
 * Shows a punch's remarks for editing under a heading line. The remarks argument is only the
 * starting text, and the caller reads the edited text back through remarks() once the dialog has
 * closed. The catalogue registration builds it with an empty heading and empty text.
 */
#include "ui/punches/frmhistmovimentosobs.h"

#include "ui/common/catalogue.h"
#include "ui/widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Zv::Ui {

FrmHistMovimentosObs::FrmHistMovimentosObs(const QString &heading, const QString &remarks, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistMovimentosObs"));
    setWindowTitle(QStringLiteral("Observações"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(heading, this);
    label->setObjectName(QStringLiteral("lblMarcacao"));
    layout->addWidget(label);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtObservacoes"));
    m_text->setPlainText(remarks);
    // Tab moves focus on to the buttons instead of typing a tab character into the remarks.
    m_text->setTabChangesFocus(true);
    // Stretch 1 gives the editor all the extra height when the dialog grows.
    layout->addWidget(m_text, 1);
    layout->addWidget(okCancelButtons(this));
    resize(520, 260);
}

QString FrmHistMovimentosObs::remarks() const
{
    return m_text->toPlainText();
}

namespace {

const CatalogueRegistration registration(QStringLiteral("frmHistMovimentosObs"),
                                         [] { return new FrmHistMovimentosObs(QString(), QString()); });

} // namespace

} // namespace Zv::Ui
