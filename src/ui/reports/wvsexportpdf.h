#pragma once

#include "print/reportdocument.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QRadioButton;

namespace Zv::Ui {

// Export of a previewed report to PDF: to a file on disk. Sending by mail becomes available
// with the mail sender; until then its choice is shown disabled.
class WVSExportPDF : public QDialog
{
    Q_OBJECT

public:
    explicit WVSExportPDF(Reports::DocumentPtr document, QWidget *parent = nullptr);

    // LastPathPDF + "/" + the caption + ".pdf".
    QString proposedFileName() const;
    QString fileName() const;
    void setFileName(const QString &fileName);
    // Writes the file; messages as the user sees them. True when written.
    bool exportNow();

    // Replaced by tests: the save dialog.
    std::function<QString(const QString &caption, const QString &filter, const QString &proposed)>
        askSaveFile;

private:
    void browse();

    Reports::DocumentPtr m_document;
    QRadioButton *m_disk = nullptr;
    QRadioButton *m_mail = nullptr;
    QLineEdit *m_file = nullptr;
};

} // namespace Zv::Ui
