#pragma once

#include "print/reportdocument.h"

#include <QRectF>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace Zv::Ui {

// The preview window of a finished report: pages, zoom, find, print, PDF and spreadsheet export.
// It owns its document until it is closed.
class WVSPrint : public QWidget
{
    Q_OBJECT

public:
    explicit WVSPrint(Reports::DocumentPtr document, QWidget *parent = nullptr);
    // The spreadsheet recording goes with the window, unless a conversion failed (it stays in
    // the temporary folder for a second look).
    ~WVSPrint() override;

    int currentPage() const { return m_page; } // 0-based
    int pageCount() const { return m_document->pageCount(); }
    void showPage(int page);
    QString statusText() const;
    // Zoom modes of the combo box: whole page, page width, then percentages.
    void setZoomIndex(int index);
    double zoomFactor() const { return m_zoom; }
    // Finds the next text containing what is asked (without case), from the current match on;
    // false when there is none. The match is highlighted.
    bool findNext(const QString &what);
    QRectF highlight() const { return m_highlight; }

    // Spreadsheet export to a chosen file (the toolbar button asks for it first).
    bool exportExcelTo(const QString &fileName);

    // Replaced by tests: the save dialog and the desktop's "open" action.
    std::function<QString(const QString &caption, const QString &filter, const QString &proposed)>
        askSaveFile;
    std::function<void(const QString &fileName)> openFile;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    void render();
    void updateNavigation();
    void printClicked();
    void pdfClicked();
    void excelClicked();
    void findClicked();
    double dpiForZoom() const;

    Reports::DocumentPtr m_document;
    int m_page = 0;
    int m_zoomIndex = 1;
    double m_zoom = 1.0;
    QRectF m_highlight;
    int m_matchPage = -1, m_matchItem = -1;
    bool m_keepRecording = false;

    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageView = nullptr;
    QLabel *m_status = nullptr;
    QLineEdit *m_find = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QToolButton *m_first = nullptr, *m_prev = nullptr, *m_next = nullptr, *m_last = nullptr;
    QToolButton *m_excel = nullptr;
};

} // namespace Zv::Ui
