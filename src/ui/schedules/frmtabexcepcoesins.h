#pragma once

#include "schedules/exceptions.h"
#include "ui/tables/recordscreen.h"

class QLabel;

namespace Zv::Ui {

// The exception record (frmTabExcepcoesIns): dates, optional time window, who it applies to,
// the absence type, notes and an attached document (attached, opened, removed).
class FrmTabExcepcoesIns : public TableRecordScreen
{
    Q_OBJECT
public:
    FrmTabExcepcoesIns(Tables::Mode mode, qint64 numRegisto = 0, QWidget *parent = nullptr);

    // cmdAnexar with a chosen file (the file dialog's answer).
    bool attach(const QString &path);
    // cmdAbrir: the document written to a temporary file and opened with the desktop's program;
    // returns the file written (empty when there is none).
    QString openDocument();
    // cmdRemover, after "Pretende Eliminar o Documento?".
    void removeDocument();
    const Schedules::DocumentChange &documentChange() const { return m_document; }

protected:
    Tables::SaveResult store(const QSqlDatabase &db, const QVariantMap &values) override;
    QString title() const override;
    void loaded(const QVariantMap &record) override;
    bool checkMore(const QVariantMap &values) override;
    bool asksForDescription() const override { return false; }

private:
    void showDocument();

    Schedules::DocumentChange m_document;
    QString m_storedName;
    QLabel *m_documentName = nullptr;
};

} // namespace Zv::Ui
