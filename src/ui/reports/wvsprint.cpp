/*
 * The report preview window. It shows one page of a DocumentPtr at a time as an image inside a
 * scroll area and offers navigation, zoom, text search, printing, and export to PDF and Excel.
 * showPage clamps and stores m_page, then refreshes the buttons and calls render. render asks
 * dpiForZoom for a resolution based on m_zoomIndex and the viewport, then paints the page with the
 * search highlight. findNext keeps the last match's page, item and rectangle; render and showPage
 * read those to decide whether to draw the highlight. The destructor removes the document's Excel
 * recording unless a failed conversion set m_keepRecording.
 */
#include "wvsprint.h"

#include "session/mainmod.h"
#include "reportoutput.h"
#include "print/reportpainter.h"
#include "print/xlsxconverter.h"
#include "wvsexportpdf.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// 100% zoom means 96 dots per inch, so m_zoom is the ratio of the current dpi to this value.
constexpr double kScreenDpi = 96.0;
// The zoom combo holds the two fit modes at indexes 0 and 1, then these percentages, so index i
// maps to kPercentages[i - 2].
const QList<int> kPercentages = {25, 50, 75, 100, 150, 200, 300};
constexpr int kWholePage = 0;
constexpr int kPageWidth = 1;

QToolButton *toolButton(QToolBar *bar, const QString &name, const QString &text,
                        const QIcon &icon, const QString &tip)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(icon);
    button->setToolTip(tip);
    // Buttons given no text show only their icon.
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextBesideIcon);
    bar->addWidget(button);
    return button;
}

} // namespace

WVSPrint::WVSPrint(Reports::DocumentPtr document, QWidget *parent)
    : QWidget(parent, Qt::Window), m_document(std::move(document))
{
    setObjectName(QStringLiteral("WVSPrint"));
    setWindowTitle(m_document->name);
    askSaveFile = [this](const QString &caption, const QString &filter, const QString &proposed) {
        return QFileDialog::getSaveFileName(this, caption, proposed, filter);
    };
    // Called only after a successful Excel export, when the user agrees to open the file.
    openFile = [](const QString &fileName) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    };
    buildUi();
    resize(1000, 760);
    // Runs after buildUi because showPage uses the navigation buttons, the status label and the
    // page label; it also clamps correctly for a document with no pages.
    showPage(0);
}

WVSPrint::~WVSPrint()
{
    if (!m_keepRecording && !m_document->excelRecording.isEmpty())
        QFile::remove(m_document->excelRecording);
}

void WVSPrint::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    layout->addWidget(bar);
    QStyle *st = style();

    auto *print = toolButton(bar, QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir"),
                             QIcon::fromTheme(QStringLiteral("document-print"),
                                              st->standardIcon(QStyle::SP_ComputerIcon)),
                             QStringLiteral("Imprimir"));
    connect(print, &QToolButton::clicked, this, &WVSPrint::printClicked);
    auto *pdf = toolButton(bar, QStringLiteral("WVSExportPDF"), QStringLiteral("PDF"),
                           st->standardIcon(QStyle::SP_DialogSaveButton),
                           QStringLiteral("Exportar para PDF"));
    connect(pdf, &QToolButton::clicked, this, &WVSPrint::pdfClicked);
    m_excel = toolButton(bar, QStringLiteral("cmdExcel"), QStringLiteral("Excel"),
                         st->standardIcon(QStyle::SP_FileDialogDetailedView),
                         QStringLiteral("Exportar para Excel"));
    // Excel export needs the document's recording, so without one the button stays disabled.
    m_excel->setEnabled(!m_document->excelRecording.isEmpty());
    connect(m_excel, &QToolButton::clicked, this, &WVSPrint::excelClicked);
    bar->addSeparator();

    m_find = new QLineEdit(bar);
    m_find->setObjectName(QStringLiteral("txtProcurar"));
    m_find->setPlaceholderText(QStringLiteral("Procurar texto"));
    m_find->setMaximumWidth(180);
    bar->addWidget(m_find);
    auto *find = toolButton(bar, QStringLiteral("WVSFind"), QString(),
                            st->standardIcon(QStyle::SP_FileDialogContentsView),
                            QStringLiteral("Procurar"));
    connect(find, &QToolButton::clicked, this, &WVSPrint::findClicked);
    connect(m_find, &QLineEdit::returnPressed, this, &WVSPrint::findClicked);
    bar->addSeparator();

    m_first = toolButton(bar, QStringLiteral("cmdFirst"), QString(),
                         st->standardIcon(QStyle::SP_MediaSkipBackward),
                         QStringLiteral("Primeira Página"));
    m_prev = toolButton(bar, QStringLiteral("cmdPrev"), QString(),
                        st->standardIcon(QStyle::SP_MediaSeekBackward),
                        QStringLiteral("Página Anterior"));
    m_next = toolButton(bar, QStringLiteral("cmdNext"), QString(),
                        st->standardIcon(QStyle::SP_MediaSeekForward),
                        QStringLiteral("Página Seguinte"));
    m_last = toolButton(bar, QStringLiteral("cmdLast"), QString(),
                        st->standardIcon(QStyle::SP_MediaSkipForward),
                        QStringLiteral("Última Página"));
    connect(m_first, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_prev, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    // With no pages this asks for page -1, which showPage clamps to 0.
    connect(m_last, &QToolButton::clicked, this, [this] { showPage(pageCount() - 1); });
    bar->addSeparator();

    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("cmbZoom"));
    m_zoomBox->addItem(QStringLiteral("Página Inteira"));
    m_zoomBox->addItem(QStringLiteral("Largura da Página"));
    for (int percent : kPercentages)
        m_zoomBox->addItem(QString::number(percent) + QLatin1Char('%'));
    // The index is set before the signal is connected, so setZoomIndex cannot run before m_scroll
    // and m_pageView exist.
    m_zoomBox->setCurrentIndex(m_zoomIndex);
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, &WVSPrint::setZoomIndex);
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    m_status = new QLabel(bar);
    m_status->setObjectName(QStringLiteral("lblPagina"));
    m_status->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_status);
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto *close = toolButton(bar, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"),
                             st->standardIcon(QStyle::SP_DialogCloseButton),
                             QStringLiteral("Fechar (Esc)"));
    connect(close, &QToolButton::clicked, this, &QWidget::close);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: #6b6f75; border: none; }"));
    // The page on grey "desk" space, with a thin frame.
    auto *desk = new QWidget;
    desk->setObjectName(QStringLiteral("desk"));
    desk->setStyleSheet(QStringLiteral("QWidget#desk { background: #6b6f75; }"));
    auto *deskLayout = new QVBoxLayout(desk);
    deskLayout->setContentsMargins(16, 16, 16, 16);
    m_pageView = new QLabel(desk);
    m_pageView->setObjectName(QStringLiteral("VSPrinter"));
    m_pageView->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #2f3135; }"));
    deskLayout->addWidget(m_pageView, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(desk);
    m_scroll->setWidgetResizable(true);
    // Lets eventFilter re-render the fit modes when the visible area changes size.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);

    auto *next = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    connect(next, &QShortcut::activated, this, [this] { showPage(m_page + 1); });
    auto *prev = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    connect(prev, &QShortcut::activated, this, [this] { showPage(m_page - 1); });
    auto *findKey = new QShortcut(QKeySequence::Find, this);
    // The platform's standard Find key moves focus to the search field.
    connect(findKey, &QShortcut::activated, m_find, [this] { m_find->setFocus(); });
}

void WVSPrint::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the preview, wherever the focus is (the find field lets it through).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool WVSPrint::eventFilter(QObject *watched, QEvent *event)
{
    // Only whole-page and page-width zoom depend on the viewport size; fixed percentages need no
    // new image.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize
        && m_zoomIndex <= kPageWidth)
        render();
    return QWidget::eventFilter(watched, event);
}

QString WVSPrint::statusText() const
{
    // Shown 1-based: page index 2 of 5 reads "Página 3 de 5", and an empty document reads "Página
    // 0 de 0".
    return QStringLiteral("Página ") + QString::number(pageCount() == 0 ? 0 : m_page + 1)
           + QStringLiteral(" de ") + QString::number(pageCount());
}

void WVSPrint::showPage(int page)
{
    // qMax keeps the range valid for an empty document. With 5 pages a request for 7 gives 4, and
    // -1 gives 0.
    const int last = qMax(0, pageCount() - 1);
    page = qBound(0, page, last);
    // Moving off the match's page clears the highlight, so coming back later shows the page
    // without it.
    if (page != m_matchPage)
        m_highlight = QRectF();
    m_page = page;
    updateNavigation();
    render();
}

void WVSPrint::updateNavigation()
{
    const bool atStart = m_page <= 0;
    // With no pages, 0 >= -1 holds, so all four buttons are disabled.
    const bool atEnd = m_page >= pageCount() - 1;
    m_first->setEnabled(!atStart);
    m_prev->setEnabled(!atStart);
    m_next->setEnabled(!atEnd);
    m_last->setEnabled(!atEnd);
    m_status->setText(statusText());
}

void WVSPrint::setZoomIndex(int index)
{
    // The valid range is 0 to kPercentages.size() + 1, which covers the two fit modes and the
    // seven percentages. When the combo made the call, its index already matches, so it is not set
    // again.
    m_zoomIndex = qBound(0, index, int(kPercentages.size()) + 1);
    if (m_zoomBox->currentIndex() != m_zoomIndex)
        m_zoomBox->setCurrentIndex(m_zoomIndex);
    render();
}

double WVSPrint::dpiForZoom() const
{
    // The page size is in millimetres; A4 at 210 × 297 is about 8.27 × 11.69 inches.
    const QSizeF inches = m_document->pageSize / 25.4;
    const QSize room = m_scroll->viewport()->size() - QSize(36, 36);
    if (m_zoomIndex == kWholePage)
        return qMax(10.0, qMin(room.width() / inches.width(), room.height() / inches.height()));
    if (m_zoomIndex == kPageWidth)
        return qMax(10.0, (room.width() - m_scroll->verticalScrollBar()->sizeHint().width())
                              / inches.width());
    // Index 5 gives 100%, so 96 dpi; index 8 gives 300%, so 288 dpi.
    return kScreenDpi * kPercentages.at(m_zoomIndex - 2) / 100.0;
}

void WVSPrint::render()
{
    const double dpi = dpiForZoom();
    m_zoom = dpi / kScreenDpi;
    const double ratio = devicePixelRatioF();
    // The page is painted at dpi times the device pixel ratio, and the ratio is then set on the
    // image, so a ratio of 2 paints at twice the resolution while the page shows at its logical
    // size. The highlight is passed only when the match lies on this page.
    QImage image = Reports::renderPageImage(*m_document, m_page, dpi * ratio,
                                            m_matchPage == m_page ? m_highlight : QRectF());
    image.setDevicePixelRatio(ratio);
    m_pageView->setPixmap(QPixmap::fromImage(image));
    // The frame's 1 px border on each side.
    m_pageView->setFixedSize((QSizeF(image.size()) / ratio).toSize() + QSize(2, 2));
}

bool WVSPrint::findNext(const QString &what)
{
    const int pages = pageCount();
    if (what.isEmpty() || pages == 0)
        return false;
    // From just after the current match, or from the top of the page shown; the last step comes
    // back to the start page to wrap round.
    int startPage = m_page;
    // The search continues after the current match only when that match is on the page shown;
    // otherwise it starts at the page's first item.
    int startItem = (m_matchPage == m_page) ? m_matchItem + 1 : 0;
    // The loop takes pages + 1 steps. Starting on page 1 of 3 it visits pages 1, 2, 0 and then 1
    // again from item 0, which covers the items before the starting point.
    for (int step = 0; step <= pages; ++step) {
        const int page = (startPage + step) % pages;
        const auto &items = m_document->pages.at(page).items;
        for (int i = (step == 0 ? startItem : 0); i < items.size(); ++i) {
            // Only text items are searched, by case-insensitive substring.
            const auto *text = std::get_if<Reports::TextItem>(&items.at(i));
            if (text && text->text.contains(what, Qt::CaseInsensitive)) {
                m_matchPage = page;
                m_matchItem = i;
                m_highlight = text->rect();
                showPage(page);
                // The highlight is in millimetres, so dpi / 25.4 converts it to view pixels.
                // showPage has already resized the label, so the scroll target exists.
                const double scale = dpiForZoom() / 25.4;
                m_scroll->ensureVisible(int(m_highlight.center().x() * scale),
                                        int(m_highlight.center().y() * scale), 40, 80);
                return true;
            }
        }
    }
    // With no match, the state is reset so the next search starts from the top of the page shown,
    // and the old highlight is removed.
    m_matchPage = m_matchItem = -1;
    m_highlight = QRectF();
    render();
    return false;
}

void WVSPrint::findClicked()
{
    // An empty search text also returns false, so it shows the same "not found" message.
    if (!findNext(m_find->text()))
        mainMod().showMessage(MessageKind::Information, QStringLiteral("Texto não encontrado!"),
                              windowTitle());
}

void WVSPrint::printClicked()
{
    QPrinter &printer = sharedPrinter();
    QPrintDialog dialog(&printer, this);
    // The minimum of 1 keeps the dialog's range valid for an empty document.
    dialog.setMinMax(1, qMax(1, pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int from = 0, to = 0;
    // An explicit range uses the printer's 1-based pages, "current page" becomes the shown page
    // made 1-based, and any other choice leaves 0 to 0, which prints the whole document.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page + 1;
    }
    // printDocument shows its own failure message, so the result is not checked here.
    printDocument(*m_document, this, from, to);
}

void WVSPrint::pdfClicked()
{
    // The dialog shares this window's document pointer and is modal, so the preview stays open
    // underneath it.
    WVSExportPDF dialog(m_document, this);
    dialog.exec();
}

bool WVSPrint::exportExcelTo(const QString &chosen)
{
    QString fileName = chosen;
    // Case-insensitive, so "Lista.XLSX" is kept and "Lista" becomes "Lista.xlsx".
    if (!fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".xlsx");
    Reports::XlsxConverter converter;
    if (!converter.Converte(m_document->excelRecording, fileName)) {
        // After a failed conversion the recording is left on disk when the window closes, instead
        // of being deleted.
        m_keepRecording = true;
        mainMod().showMessage(MessageKind::Critical,
                              QStringLiteral("Ocorreu um erro ao tentar converter a listagem!")
                                  + QStringLiteral(" - ") + converter.LastErrorMessage(),
                              windowTitle());
        return false;
    }
    mainMod().showMessage(MessageKind::Information, QStringLiteral("Exportação Terminada!"),
                          windowTitle());
    // Answer 1 is the first choice, "Sim", and only that answer opens the exported file.
    if (mainMod().showAlert(QStringLiteral("Pretende abrir o ficheiro exportado?"),
                            {QStringLiteral("Sim"), QStringLiteral("Não")})
        == 1)
        openFile(fileName);
    return true;
}

void WVSPrint::excelClicked()
{
    const QString fileName = askSaveFile(QStringLiteral("Indique a Localização do Ficheiro a Exportar:"),
                                         QStringLiteral("Ficheiros Excel (*.xlsx)"),
                                         m_document->name + QStringLiteral(".xlsx"));
    // Cancelling the save dialog gives an empty name, and nothing is exported.
    if (!fileName.isEmpty())
        exportExcelTo(fileName);
}

} // namespace Zv::Ui
