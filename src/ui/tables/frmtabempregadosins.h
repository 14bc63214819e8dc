#pragma once

#include "ui/widgets/codeedit.h"
#include "tables/employees.h"
#include "ui/tables/recordscreen.h"

#include <QUrl>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace Zv::Ui {

class FieldSet;

// The employee record (frmTabEmpregadosIns): identity, organisation and working time, clock
// permissions, identification at the clock and terminals, and the PCs the employee may punch
// from.
class FrmTabEmpregadosIns : public RecordScreen
{
    Q_OBJECT
public:
    FrmTabEmpregadosIns(Tables::Mode mode, qint64 numRegisto = 0, QWidget *parent = nullptr);

    bool load() override;
    bool save() override;

    FieldSet *fields() const { return m_fields; }
    QTabWidget *tabs() const { return m_tabs; }
    // cmdUlt: the next free employee number.
    void proposeNextCode();
    // cmdCarregaFoto with a chosen file; false (and a message) when it is no image.
    bool loadPhoto(const QString &path);
    // cmdLimpaFoto: the photograph is cleared (NULL once saved).
    void clearPhoto();
    // cmdLimpaImpressao: the fingerprint is emptied (and the clearing logged).
    void clearFingerprint();
    // cmdEmail: "mailto:" + the address.
    QUrl mailUrl() const;
    // The fingerprint capture of the terminal issues plugs in here (reads, checks, stores).
    static std::function<bool(FrmTabEmpregadosIns &screen)> &captureHook();
    // cmdTerminaisTQ: the employee's data on the TQ terminals, opened by the terminals' screens
    // (the employee's code, whether it may be changed).
    static std::function<void(FrmTabEmpregadosIns &screen, const QString &code, bool editable)> &terminalDataHook();
    // The employee's code and the text of the fingerprint the screen holds (for a capture).
    QString employeeCode() const;
    QString fingerprintText() const { return m_fingerprint.value(QStringLiteral("Impressao1")).toString(); }
    // Sets the captured fingerprint (text form, binary form, template count).
    void setFingerprint(const QString &text, const QByteArray &bytes, int templates);

private:
    QWidget *identityPage();
    QWidget *organisationPage();
    QWidget *clockPage();
    QWidget *identificationPage();
    QWidget *pcsPage();
    void loadWorkstations(const QStringList &ticked);
    void showFingerprintState();
    Tables::EmployeeInput input() const;
    // The fields in the order of the screen; the first problem is told, naming the field, and
    // the field shown on its tab with the focus.
    bool checkFields();

    FieldSet *m_fields;
    QTabWidget *m_tabs;
    CodeEdit *m_code = nullptr;
    QLineEdit *m_pin = nullptr;
    QLineEdit *m_pinConfirmation = nullptr;
    QLabel *m_photo = nullptr;
    QLabel *m_fingerprintState = nullptr;
    QListWidget *m_pcs = nullptr;
    Tables::EmployeeInput::Photo m_photoChange = Tables::EmployeeInput::Photo::Keep;
    QByteArray m_photoBytes;
    QVariantMap m_fingerprint; // Impressao1, byteImpressao1, Impressao1TemplateCount
    QString m_nifRead;
};

} // namespace Zv::Ui
