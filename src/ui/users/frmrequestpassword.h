#pragma once

#include "db/dbengine.h"

#include <QDialog>
#include <optional>

class QLineEdit;

namespace Zv::Ui {

// Asks for other credentials where an operation needs them: a login and a password, or only a
// password for a given login.
class FrmRequestPassword : public QDialog
{
    Q_OBJECT
public:
    // login: shown and fixed when passwordOnly.
    explicit FrmRequestPassword(bool passwordOnly, const QString &login = {}, QWidget *parent = nullptr);

    Credentials credentials() const;
    // Shows the dialog; nothing when cancelled.
    static std::optional<Credentials> ask(QWidget *parent, bool passwordOnly, const QString &login = {});

    void accept() override;

private:
    QLineEdit *m_login;
    QLineEdit *m_password;
};

} // namespace Zv::Ui
