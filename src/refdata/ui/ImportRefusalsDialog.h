#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The rows an import refused, one a line, in a read-only list the operator can select and copy,
// or save to a text file.
class ImportRefusalsDialog : public QDialog
{
    Q_OBJECT
public:
    ImportRefusalsDialog(const QString& summary, const QStringList& lines,
                         QWidget* parent = nullptr);
    QPlainTextEdit* list() const { return m_list; }
    QPushButton* saveButton() const { return m_save; }
    // Asks for a file and writes the list to it (UTF-8); false when cancelled or not written.
    bool saveList();

private:
    QPlainTextEdit* m_list;
    QPushButton* m_save;
};
