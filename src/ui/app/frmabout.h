#pragma once

#include "session/updatecheck.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;
class QThread;

namespace Zv::Ui {

// About the program: version, build, the server and company in use, the libraries and their
// licences, and the version on offer (checked on request, away from the screen's thread).
class FrmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit FrmAbout(QWidget *parent = nullptr);
    ~FrmAbout() override;

    // Starts the check (the "Verificar Actualizações" button); false while one runs.
    bool verificar();
    bool checking() const { return m_check != nullptr; }
    const UpdateCheck &lastCheck() const { return m_last; }

private:
    void checked();

    QLabel *m_newest = nullptr;
    QPushButton *m_verify = nullptr, *m_update = nullptr;
    QThread *m_check = nullptr;
    UpdateCheck m_last;
};

// The update component: both versions and the page where the new one is found. It opens that
// page in the browser; it downloads and runs nothing.
class FrmActualizacao : public QDialog
{
    Q_OBJECT
public:
    FrmActualizacao(const UpdateCheck &check, QWidget *parent = nullptr);
};

} // namespace Zv::Ui
