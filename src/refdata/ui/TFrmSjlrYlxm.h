#pragma once

#include "edit/ui/TFrmTemplateEdit.h"

class QComboBox;
class QProgressBar;
struct ListPrintJob;

// The medical item catalogue: searches by name, pinyin code and class, rows coloured by class,
// add, edit and delete through the item editor, print, export, layout save and the
// spreadsheet import.
class TFrmSjlrYlxm : public TFrmTemplateEdit
{
    Q_OBJECT
public:
    explicit TFrmSjlrYlxm(QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* classBox() const { return m_class; }
    QLineEdit* pinyinEdit() const { return m_pinyin; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* showAllButton() const { return m_all; }
    QProgressBar* progressBar() const { return m_progress; }
    QToolButton* toolButton(const QString& name) const;

    void search();
    void showAll();
    void addItems();
    void editItem();
    void deleteItem();
    ListPrintJob printJob() const;
    void print();
    void saveLayout();
    void exportList();
    void importSheet();

protected:
    void ToolButtonClick(int tag) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const QString& sql, const QVariantList& values);

    QLineEdit* m_name;
    QComboBox* m_class;
    QLineEdit* m_pinyin;
    QPushButton* m_search;
    QPushButton* m_all;
    QProgressBar* m_progress;
};
