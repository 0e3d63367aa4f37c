#pragma once

#include "queries/FundAnalysisService.h"
#include "report/ReportLayout.h"

#include <QDialog>
#include <optional>

class DataGrid;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

// 基金支出分析: the fund's spending of a span of policy years as charts with their figures
// underneath — month by month per expense type against the year before, the largest hospitals
// and units, the shares of person categories and item classes, the persons near their yearly
// limits (a list) and the year so far with its projection. A bar, a slice or a row of a table
// (Enter or a double-click) lists its vouchers in the reimbursement query. The figures go to
// an .xlsx with its charts, the whole page to the print preview (and from there to PDF).
class TfrmJjzcfx : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmJjzcfx(QWidget* parent = nullptr);
    ~TfrmJjzcfx() override;

    QComboBox* fromYearBox() const { return m_fromYear; }
    QComboBox* toYearBox() const { return m_toYear; }
    QComboBox* unitBox() const { return m_unit; }
    QComboBox* typeBox() const { return m_type; }
    QTabWidget* tabs() const { return m_tabs; }
    DataGrid* nearLimitGrid() const { return m_persons; }
    QTableWidget* table(const QString& objectName) const;
    QChart* chart(const QString& objectName) const;
    const std::optional<FundAnalysisService::Analysis>& analysis() const { return m_analysis; }
    FundAnalysisService::Criteria criteria() const;

    // "统计": reads every figure for the criteria and draws them; a refusal or a failure is
    // shown and keeps what was drawn before.
    bool analyse();
    // The vouchers behind a figure, in the reimbursement query (one screen per voucher kind
    // that has any); false when there are none (and says so).
    bool openVouchers(const FundAnalysisService::Slice& slice);
    // "导出": the figures and their charts to an .xlsx.
    void exportWorkbook();
    // "打印": the page laid out for printing, in the preview.
    ReportDocument printDocument() const;
    void print();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLookups();
    void draw();
    void drawMonths();
    void drawRanked();
    void drawShares();
    void drawLimits();
    void drawYearToDate();
    QTableWidget* addTable(const QString& objectName, QWidget* parent);
    QChartView* addChart(const QString& objectName, QWidget* parent);
    // What a slice's vouchers are, for the caption of their list.
    QString describe(const FundAnalysisService::Slice& s) const;
    // The slice a row of a figures table stands for; none for a total row.
    std::optional<FundAnalysisService::Slice> sliceOfRow(QTableWidget* table, int row) const;

    QComboBox* m_fromYear;
    QComboBox* m_toYear;
    QComboBox* m_unit;
    QComboBox* m_type;
    QTabWidget* m_tabs;
    DataGrid* m_persons;
    QLabel* m_limitNote = nullptr;
    QLabel* m_ytdText = nullptr;
    QLabel* m_status = nullptr;
    QList<QChartView*> m_charts;
    QList<QTableWidget*> m_tables;
    std::optional<FundAnalysisService::Analysis> m_analysis;
    bool m_opened = false;
};
