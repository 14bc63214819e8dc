#pragma once

#include "terminals/accessmanagerclient.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace Zv {
class OptionListBox;
}

namespace Zv::Terminals {

// The access manager's terminals: their state, registering and describing them, their use
// (attendance, access or both), reset, the push of the server's users, firmware and logo.
class FrmConfiguraNac3000Terminais : public QWidget
{
    Q_OBJECT
public:
    explicit FrmConfiguraNac3000Terminais(QWidget *parent = nullptr);

    // Reads the terminals again; false when the server did not answer (told).
    bool load();
    QTreeWidget *list() const { return m_list; }
    // The selected terminal's id (0: none).
    int selected() const;
    void select(int terminalId);

    void registar();
    void actualizar();
    void gravarTipo();
    void reset();
    void sincronizar();
    void firmware();
    // The NAC 5000's logo from an image file (empty: chosen in a file dialog).
    void logo(const QString &imageFile);
    // Puts back the program's own logo (LogoNac.bmp).
    void logoOriginal();
    void eliminar();
    // Adds employees (by code) to a terminal, as when they are dragged from the users screen onto
    // it; false when refused or the server failed (told).
    bool adicionarEmpregados(int terminalId, const QStringList &codes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const cAcServerTerm *selectedTerminal() const;
    void showSelected();
    bool ready();

    std::shared_ptr<AccessManagerClient> m_am;
    QTreeWidget *m_list = nullptr;
    QSpinBox *m_id = nullptr;
    QLineEdit *m_nome = nullptr, *m_descricao = nullptr, *m_ficheiro = nullptr;
    OptionListBox *m_tipo = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace Zv::Terminals
