/*
 * Wraps a ReportPageView in a scroll area under a toolbar and shortcuts, with a coloured notice of
 * missing names above it and a page label below. Page turns, zoom changes, mode switches and find
 * all end in showPage. showPage either moves the view's single page or scrolls to a page top, and
 * then refreshes the label. m_doc feeds drawing, finding, printing and saving, and setDocument
 * replaces it and drops the find state. The QPrinter is made on first use and kept between prints.
 */
#include "report/ui/ReportPreview.h"

#include "base/Prompter.h"
#include "report/ReportPainter.h"
#include "report/ReportSheet.h"
#include "report/ui/ReportPageView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Ascending zoom choices in percent; the combo box lists them in this order, and the +/- stepping
// below relies on it.
const int ZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
} // namespace

ReportPreview::ReportPreview(const ReportDocument& doc, QWidget* parent)
    : QDialog(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    resize(900, 700);

    auto* bar = new QToolBar(this);
    auto action = [&](const char* caption, const char* name, auto slot) {
        QAction* a = bar->addAction(QString::fromUtf8(caption), this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    action("打印", "actPrint", [this] { print(); });
    action("页面设置", "actPageSetup", [this] { pageSetup(); });
    action("保存为PDF", "actSavePdf", [this] { saveAsPdf(); });
    action("保存为电子表格", "actSaveSheet", [this] { saveAsSheet(); });
    bar->addSeparator();
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    for (int z : ZoomSteps)
        m_zoom->addItem(QStringLiteral("%1%").arg(z), z);
    // Starts at 100%. The signal is connected only afterwards, because setZoomPercent would reach
    // m_view, which is still null at this point.
    m_zoom->setCurrentIndex(m_zoom->findData(100));
    connect(m_zoom, &QComboBox::currentIndexChanged, this,
            [this](int i) { setZoomPercent(m_zoom->itemData(i).toInt()); });
    bar->addWidget(m_zoom);
    m_continuous =
        action("连续页面", "actContinuous", [this] { setContinuous(m_continuous->isChecked()); });
    m_continuous->setCheckable(true);
    m_continuous->setChecked(true);
    action("上一页", "actPreviousPage", [this] { showPage(currentPage() - 1); });
    action("下一页", "actNextPage", [this] { showPage(currentPage() + 1); });
    bar->addSeparator();
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("edFind"));
    m_find->setPlaceholderText(QStringLiteral("查找"));
    m_find->setMaximumWidth(180);
    bar->addWidget(m_find);
    connect(m_find, &QLineEdit::returnPressed, this, [this] { find(m_find->text()); });
    action("查找下一个", "actFindNext", [this] { find(m_find->text()); });
    action("查找上一个", "actFindPrevious", [this] { find(m_find->text(), false); });
    bar->addSeparator();
    action("关闭", "actClose", [this] { accept(); });

    new QShortcut(QKeySequence::Find, this, [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { find(m_find->text()); });
    new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this,
                  [this] { find(m_find->text(), false); });
    // Moves to the neighbouring step. Up takes the smallest step above the current percent; down
    // takes the last step below it, which is the largest. At either end the zoom stays. E.g. 100
    // goes to 125 or 75, and an off-list 110 goes to 125 or 100.
    auto step = [this](int direction) {
        const int now = zoomPercent();
        int to = now;
        for (int z : ZoomSteps)
            if (direction > 0 ? z > now && (to == now || z < to) : z < now)
                to = z;
        setZoomPercent(to);
    };
    // Plus and Equal both zoom in, so the key works with or without Shift where + and = share a
    // key.
    for (const auto key : {Qt::Key_Plus, Qt::Key_Equal})
        new QShortcut(QKeySequence(key), this, [step] { step(1); });
    new QShortcut(QKeySequence(Qt::Key_Minus), this, [step] { step(-1); });
    new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { showPage(currentPage() - 1); });
    new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { showPage(currentPage() + 1); });

    m_pages = new QLabel(this);
    m_pages->setObjectName(QStringLiteral("lblPages"));
    auto* unknown = new QLabel(this);
    unknown->setObjectName(QStringLiteral("lblUnknown"));
    unknown->setStyleSheet(QStringLiteral("color: #b00020"));
    unknown->setVisible(!m_doc.unknownNames.isEmpty());
    unknown->setText(QStringLiteral("模板中以下名称在数据中不存在，打印为空：%1")
                         .arg(m_doc.unknownNames.join(QStringLiteral("，"))));

    m_view = new ReportPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { updatePageLabel(); });
    setDocument(m_doc);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(unknown);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_pages);
}

ReportPreview::~ReportPreview() = default;

// Copies the document (the constructor passes m_doc itself) and hands it to the view. It forgets
// the find results, because m_hits holds page and operation indices into the old pages. An empty
// m_found makes the next find rebuild the list.
void ReportPreview::setDocument(const ReportDocument& doc)
{
    m_doc = doc;
    m_view->setDocument(m_doc);
    m_found.clear();
    m_hits.clear();
    m_hit = -1;
    updatePageLabel();
}

// The page is shown 1-based, e.g. index 2 of 5 pages reads as page 3 of 5.
void ReportPreview::updatePageLabel()
{
    m_pages->setText(
        m_doc.pages.isEmpty()
            ? QStringLiteral("共0页")
            : QStringLiteral("第%1页 共%2页").arg(currentPage() + 1).arg(m_doc.pages.size()));
}

// The current page is read before zooming, since page rects change with the zoom, and is shown
// again afterwards. The combo box is synced only for a listed percent that is not already
// selected. Selecting re-enters here through the signal with the same percent; the index then
// matches, so it stops.
void ReportPreview::setZoomPercent(int percent)
{
    const int page = currentPage();
    m_view->setZoom(percent / 100.0);
    const int i = m_zoom->findData(percent);
    if (i >= 0 && i != m_zoom->currentIndex())
        m_zoom->setCurrentIndex(i);
    showPage(page);
}

int ReportPreview::zoomPercent() const
{
    return qRound(m_view->zoom() * 100);
}

// Passes -1 to the view for every page one below the other, otherwise the page to show. setChecked
// keeps the button in step on direct calls and emits no triggered, so it does not loop back here.
void ReportPreview::setContinuous(bool continuous)
{
    const int page = currentPage();
    m_continuous->setChecked(continuous);
    m_view->setSinglePage(continuous ? -1 : page);
    showPage(page);
}

int ReportPreview::currentPage() const
{
    if (m_view->singlePage() >= 0)
        return m_view->singlePage();
    // the page at the top of the view
    const int top = m_scroll->verticalScrollBar()->value();
    // Scans from the last page down and takes the first page whose top lies above a line one third
    // down the viewport. Page 0 is the fallback, also for an empty document. E.g. scroll 1000 and
    // viewport 600 put the line at 1200; with page tops 6, 1100 and 2200, page 1 is current.
    for (int i = int(m_doc.pages.size()) - 1; i > 0; --i)
        if (m_view->pageRect(i).top() <= top + m_scroll->viewport()->height() / 3)
            return i;
    return 0;
}

void ReportPreview::showPage(int index)
{
    if (m_doc.pages.isEmpty())
        return;
    // Clamped, so Previous on the first page and Next on the last stay put; index 5 of 3 pages
    // shows page 2.
    index = qBound(0, index, int(m_doc.pages.size()) - 1);
    if (m_view->singlePage() >= 0)
        m_view->setSinglePage(index);
    else
        m_scroll->verticalScrollBar()->setValue(m_view->pageRect(index).top() - 6);
    updatePageLabel();
}

bool ReportPreview::find(const QString& text, bool forward)
{
    if (text.isEmpty())
        return false;
    if (text != m_found) {
        // every place that holds the text, in page order; the search starts on the page shown
        m_found = text;
        m_hits.clear();
        for (int p = 0; p < m_doc.pages.size(); ++p) {
            const auto& ops = m_doc.pages.at(p).ops;
            for (int i = 0; i < ops.size(); ++i) {
                QString shown = ops.at(i).text;
                shown.remove(QLatin1Char('\n')); // the lines a cell wraps into
                if (shown.contains(text, Qt::CaseInsensitive))
                    m_hits << qMakePair(p, i);
            }
        }
        const int page = currentPage();
        // Sets m_hit one step before the landing place. Forward lands on the first hit on or after
        // the current page; backward lands on the last hit before it. E.g. hits on pages 0, 0, 2,
        // 3 with page 2 shown: forward leaves 1 and steps to 2 (page 2), and backward leaves 2 and
        // steps to 1 (page 0).
        m_hit = forward ? -1 : 0;
        for (int k = 0; k < m_hits.size() && m_hits.at(k).first < page; ++k)
            m_hit = forward ? k : k + 1;
    }
    if (m_hits.isEmpty()) {
        m_view->setMark(-1, QRectF());
        ShowMessageBox(QStringLiteral("找不到“%1”。").arg(text), QStringLiteral("查找"),
                       PromptIcon::Information);
        return false;
    }
    const int n = int(m_hits.size());
    // Steps one hit and wraps round. The + n keeps the result non-negative, since % of a negative
    // number is negative in C++. E.g. n = 4 and m_hit = 0 going backward gives 3, the last hit.
    m_hit = ((forward ? m_hit + 1 : m_hit - 1) % n + n) % n;
    const auto [page, op] = m_hits.at(m_hit);
    showPage(page);
    m_view->setMark(page, m_doc.pages.at(page).ops.at(op).rect);
    // ensureVisible may scroll past the page top that showPage set, so the label is refreshed
    // after it.
    m_scroll->ensureVisible(m_view->markRect().center().x(), m_view->markRect().center().y(), 40,
                            40);
    updatePageLabel();
    return true;
}

std::optional<QString> ReportPreview::askFile(const QString& caption, const QString& extension,
                                              const QString& filter)
{
    const auto file = Prompter::instance().saveFileName(caption, m_baseName + extension, filter);
    if (!file)
        return std::nullopt;
    QString path = *file;
    // The extension is added when missing, case ignored: a.PDF is kept, a becomes a.pdf, and a.txt
    // becomes a.txt.pdf.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    return path;
}

bool ReportPreview::saveAsPdf()
{
    const auto path =
        askFile(QStringLiteral("保存为PDF"), QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
    if (!path)
        return false;
    QString why;
    if (!ReportPainter::writePdf(m_doc, *path, &why)) {
        ShowErrorBox(QStringLiteral("保存失败：") + why, QStringLiteral("错误信息"));
        return false;
    }
    return true;
}

bool ReportPreview::saveAsSheet()
{
    const auto path = askFile(QStringLiteral("保存为电子表格"), QStringLiteral(".xlsx"),
                              QStringLiteral("Excel (*.xlsx)"));
    if (!path)
        return false;
    QString why;
    const bool saved =
        m_sheetWriter ? m_sheetWriter(*path, &why) : ReportSheet::write(m_doc, *path, &why);
    if (!saved) {
        ShowErrorBox(QStringLiteral("保存失败：") + why, QStringLiteral("错误信息"));
        return false;
    }
    return true;
}

QPrinter* ReportPreview::printer()
{
    // Its orientation comes from the document's page shape at creation, landscape when wider than
    // tall. Later calls return the same printer, so choices made in the dialogs persist.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageOrientation(m_doc.page.width > m_doc.page.height ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
    }
    return m_printer.get();
}

bool ReportPreview::print(bool ask)
{
    QPrinter* printer = this->printer();
    if (ask) {
        QPrintDialog dialog(printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    if (!ReportPainter::paintAll(*printer, m_doc)) {
        ShowErrorBox(QStringLiteral("打印失败"), QStringLiteral("错误信息"));
        return false;
    }
    return true;
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dialog(printer(), this);
    // Without a relayout function the chosen paper affects only the printer. Otherwise the
    // whole-sheet size in millimetres, margins included, replaces only the width and height of the
    // document's page setup.
    if (dialog.exec() != QDialog::Accepted || !m_relayout)
        return;
    // a list is laid out again on the paper chosen, with its own margins
    const QSizeF size = printer()->pageLayout().fullRect(QPageLayout::Millimeter).size();
    ReportPageSetup page = m_doc.page;
    page.width = size.width();
    page.height = size.height();
    setDocument(m_relayout(page));
}
