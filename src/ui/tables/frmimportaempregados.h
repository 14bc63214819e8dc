#pragma once

#include "tables/employeeimport.h"

#include <QWidget>
#include <atomic>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QThread;
class QTimer;

namespace Zv {
class CodeEdit;
}

namespace Zv::Ui {

class cPesqTabelas;

// Import of employees: a file read with an import layout into a preview (in a worker, with the
// running count and a cancel), then the ticked new employees added in one transaction.
class FrmImportaEmpregados : public QWidget
{
public:
    explicit FrmImportaEmpregados(QWidget *parent = nullptr);
    ~FrmImportaEmpregados() override;

    // Reads the file into the preview (the "Ler Ficheiro" button); the reading goes on in the
    // background, reading() tells when it is over.
    void read();
    bool reading() const { return m_worker != nullptr; }
    // Adds the ticked rows (the "Importar" button).
    void import();
    // Writes the preview's report to a file.
    bool saveReport(const QString &path);
    const Tables::ImportPreview &preview() const { return m_preview; }

private:
    Tables::ImportRequest request() const;
    void readingDone();
    void showPreview();
    void showCount();
    void enableButtons();

    QLineEdit *m_file;
    CodeEdit *m_layout;
    QComboBox *m_encoding;
    cPesqTabelas *m_layoutLookup;
    cPesqTabelas *m_defaults[4];
    QLabel *m_count;
    QTableWidget *m_list;
    QPushButton *m_read, *m_cancel, *m_import, *m_save;

    QThread *m_worker = nullptr;
    QTimer *m_timer;
    std::atomic<int> m_records{0};
    std::atomic<bool> m_cancelled{false};
    Tables::ImportPreview m_preview;
    QString m_failure; // a database failure of the reading
};

} // namespace Zv::Ui
