#pragma once

#include "exchange/mailsender.h"
#include "print/reportdocument.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QRadioButton;

namespace Zv::Ui {

// Export of a previewed report to PDF: to a file on disk, or by mail (the file made in a
// temporary folder and sent through the mail sender, subject "Exportação: " + the caption).
class WVSExportPDF : public QDialog
{
    Q_OBJECT

public:
    explicit WVSExportPDF(Reports::DocumentPtr document, QWidget *parent = nullptr);

    // LastPathPDF + "/" + the caption + ".pdf".
    QString proposedFileName() const;
    QString fileName() const;
    void setFileName(const QString &fileName);
    // The mail destination and its recipients ("a@x.pt, b@y.pt").
    void setMail(bool mail);
    void setRecipients(const QString &recipients);
    // Writes the file; messages as the user sees them. True when written.
    bool exportNow();

    // Replaced by tests: the save dialog.
    std::function<QString(const QString &caption, const QString &filter, const QString &proposed)>
        askSaveFile;
    // Replaced by tests: sends the message (the sending window by default); true when it went.
    std::function<bool(const Exchange::MailMessage &message)> sendMail;

private:
    void browse();
    bool exportToFile();
    bool exportByMail();
    void showDestination();

    Reports::DocumentPtr m_document;
    QRadioButton *m_disk = nullptr;
    QRadioButton *m_mail = nullptr;
    QLineEdit *m_file = nullptr;
    QLineEdit *m_recipients = nullptr;
};

} // namespace Zv::Ui
