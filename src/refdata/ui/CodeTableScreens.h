#pragma once

#include <QDialog>

class DataGrid;
class QLineEdit;
class QPushButton;
struct CodeTable;

// The list screen of one code table: 添加, 删除, 修改, 关闭 and the grid. The three members
// differ only by their description (CodeTable).
class CodeTableScreen : public QDialog
{
    Q_OBJECT
public:
    CodeTableScreen(const CodeTable& table, QWidget* parent);
    DataGrid* grid() const { return m_grid; }
    const CodeTable& table() const { return m_table; }

    void addEntry();
    void modifyEntry();
    void deleteEntry();

private:
    void reload();
    const CodeTable& m_table;
    DataGrid* m_grid;
};

class TFrmKhlxgl : public CodeTableScreen
{
    Q_OBJECT
public:
    explicit TFrmKhlxgl(QWidget* parent = nullptr);
};

class TFrmyylxgl : public CodeTableScreen
{
    Q_OBJECT
public:
    explicit TFrmyylxgl(QWidget* parent = nullptr);
};

class TFrmfylxgl : public CodeTableScreen
{
    Q_OBJECT
public:
    explicit TFrmfylxgl(QWidget* parent = nullptr);
};

// Adds or modifies one entry: "编   号" (disabled), the name, "描   述", "确 定" and "取 消".
class CodeTableDialog : public QDialog
{
    Q_OBJECT
public:
    // key 0: a new entry.
    CodeTableDialog(const CodeTable& table, qint64 key, const QString& name,
                    const QString& description, QWidget* parent = nullptr);
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* descriptionEdit() const { return m_description; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirm();
    const CodeTable& m_table;
    qint64 m_key;
    QLineEdit* m_name;
    QLineEdit* m_description;
    QPushButton* m_ok;
};
