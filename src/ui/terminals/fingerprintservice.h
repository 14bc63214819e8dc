#pragma once

#include "terminals/fingerprintagent.h"

#include <QSqlDatabase>

class QWidget;

namespace Zv::Ui::Fingerprint {

// The program run's fingerprint agent, made from the "NBioInterop" settings and the open
// company; it starts on first use (clock load, capture, a command of the settings screen).
Terminals::FingerprintAgent &agent();
// Stops the agent (its run's rows removed) and forgets it: the main window closing, the
// settings changed.
void stopAgent();
bool agentRunning();

// The terminal administrator's print captured over the current one (Configura.NacAdminFIR),
// with frmGetFingerPrint shown and every employee's print compared. No reader: "O Hamster não
// foi encontrado!"; an employee's print: "Já existe esta Impressão digital registada no
// empregado " + code + "."; another failure: "Enroll Function Failed ! : [" code "]". The
// caller stores the capture (storeAdministratorFingerprint) with its own save.
Terminals::FingerprintResult captureAdministrator(QWidget *parent, const QString &currentRecord);

// Identifies an employee by fingerprint among the unblocked employees (the messages viewer's
// cmdBio and the clock): the code, an empty text when nobody matched, nothing without a reader.
std::optional<QString> identifyEmployee(QWidget *parent, const QStringList &scheduleTypes = {});

} // namespace Zv::Ui::Fingerprint
