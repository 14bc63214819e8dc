#pragma once

#include "exchange/transfersettings.h"

#include <QMap>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace Zv::Ui {

// The entity responsible for the processing (the company's ConfProcessa row: every column) with
// its mail and FTP servers, and this user's own mail and FTP settings, which serve where the
// company names no server. Passwords are shown masked and stored enciphered; "Testar" tries a
// server with what is on the screen.
class FrmConfProcessa : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Nome da Entidade Responsável pelo Processamento");

    explicit FrmConfProcessa(QWidget *parent = nullptr);

    void load();
    // Saves the company row and this user's settings; true when saved.
    bool save();
    // Sends a test message through the company's (or, `user`, this user's) mail settings as
    // typed; true when it went.
    bool testMail(bool user = false);
    // Lists the folder of the company's (or this user's) FTP settings as typed; true when read.
    bool testFtp(bool user = false);

    // The edit of a column of the company row ("ftppwd") or of a user's setting ("Email/SMTPFrom").
    QLineEdit *edit(const QString &key) const { return m_edits.value(key); }

    // Replaced by tests: asks where the test message goes (empty: not sent).
    std::function<QString(const QString &proposed)> askRecipient;

private:
    QLineEdit *addEdit(const QString &key, bool secret);
    QString typed(const QString &key) const;
    Exchange::MailServerSettings typedMail(bool user) const;
    Exchange::FtpServerSettings typedFtp(bool user) const;

    QMap<QString, QLineEdit *> m_edits;
    QMap<QString, QString> m_stored; // what was read, passwords in clear
};

} // namespace Zv::Ui
