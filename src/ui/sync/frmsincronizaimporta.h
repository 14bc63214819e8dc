#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTreeWidget;

namespace Zv {

// Merges a synchronisation package into the company and lists each table with its rows and
// what became of them.
class FrmSincronizaImporta : public QWidget
{
public:
    explicit FrmSincronizaImporta(QWidget *parent = nullptr);

    // Imports the package named in the path field: the refusal shown, empty when done.
    QString importar();
    void setFicheiro(const QString &path);

private:
    void procurar();

    QLineEdit *m_ficheiro;
    QProgressBar *m_ficheiros, *m_registos;
    QLabel *m_estado;
    QTreeWidget *m_tabelas;
};

} // namespace Zv
