#pragma once

#include "report/ReportLayout.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class ReportPageView;

// The modal preview of a laid-out report or list printout: zoom, every page one below the
// other or page by page, print, page setup, find, save as PDF, save as spreadsheet, close. It
// draws the same pages that are printed; names the template used that the data lacks are
// shown. The PDF is the saved form of a prepared printout (there is no file of its own).
//
// Keys: Ctrl+F goes to the find box, F3 and Shift+F3 find the next and the previous place,
// + and - zoom, Page Up and Page Down turn the pages, Escape closes.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    // Writes the spreadsheet of what is shown; false with a reason.
    using SheetWriterFn = std::function<bool(const QString& path, QString* error)>;
    // Lays the printout out again on another page (size and orientation the operator chose).
    using Relayout = std::function<ReportDocument(const ReportPageSetup& page)>;

    explicit ReportPreview(const ReportDocument& doc, QWidget* parent = nullptr);
    ~ReportPreview() override;

    ReportPageView* pageView() const { return m_view; }
    const ReportDocument& document() const { return m_doc; }
    // The name the saved files are offered under (without extension); "报表" unless set.
    void setFileBaseName(const QString& name) { m_baseName = name; }
    // A list saves its own export; without a writer the report's texts are saved
    // (ReportSheet).
    void setSheetWriter(SheetWriterFn writer) { m_sheetWriter = std::move(writer); }
    // A list follows the page set up; a report keeps the page of its template.
    void setRelayout(Relayout relayout) { m_relayout = std::move(relayout); }

    // Zoom in percent of the real size.
    void setZoomPercent(int percent);
    int zoomPercent() const;
    // Every page one below the other, or one page at a time.
    void setContinuous(bool continuous);
    // The page shown (the one at the top of the view when every page is shown); from 0.
    int currentPage() const;
    void showPage(int index);
    // Finds the text (case ignored) after, or before, the place found last, going round at the
    // end; shows its page and marks it. False when the report does not hold it.
    bool find(const QString& text, bool forward = true);
    // Asks for a file name through the prompt service and writes the PDF or the spreadsheet
    // (.xlsx); false when cancelled or failed (the failure is shown).
    bool saveAsPdf();
    bool saveAsSheet();
    // Prints on the printer as set up; the printer dialog is shown first when `ask`.
    bool print(bool ask = true);
    void pageSetup();
    // The printer the preview prints on (created on first use).
    QPrinter* printer();

private:
    void setDocument(const ReportDocument& doc);
    void updatePageLabel();
    std::optional<QString> askFile(const QString& caption, const QString& extension,
                                   const QString& filter);

    ReportDocument m_doc;
    QString m_baseName = QStringLiteral("报表");
    SheetWriterFn m_sheetWriter;
    Relayout m_relayout;
    ReportPageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QComboBox* m_zoom = nullptr;
    QLineEdit* m_find = nullptr;
    QAction* m_continuous = nullptr;
    QLabel* m_pages = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    // The places found for the find box's text: page and index of the drawing operation.
    QString m_found;
    QList<QPair<int, int>> m_hits;
    int m_hit = -1;
};
