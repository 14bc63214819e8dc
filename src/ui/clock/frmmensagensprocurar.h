#pragma once

#include "punches/punchservice.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Zv::Clock {

class FrmMensagensVer;

// Where an employee at the general registration panel reads his messages: he identifies by code
// (or fingerprint, once a reader is installed) and his messages open in the viewer.
class FrmMensagensProcurar : public QWidget
{
    Q_OBJECT
public:
    explicit FrmMensagensProcurar(QWidget *parent = nullptr);
    ~FrmMensagensProcurar() override;

    // Identifies the employee of the code and opens his messages; a refusal stays on the status line.
    void procurar(const QString &code, bool byFingerprint = false);
    QString statusText() const;
    FrmMensagensVer *viewer() const { return m_viewer; }

private:
    void bio();

    CSql &m_sql;
    PunchService m_service;
    QLineEdit *m_code = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_bio = nullptr;
    QPointer<FrmMensagensVer> m_viewer;
};

} // namespace Zv::Clock
