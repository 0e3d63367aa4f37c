#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Putting a backup back as the database: the file chosen, the confirmation, the steps as they
// are done and the restored year and number of vouchers.
class Tfrmrestore : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmrestore(QWidget* parent = nullptr);

    void choose();
    void restore();
    QString file() const;
    QString result() const;

private:
    QLineEdit* m_file;
    QProgressBar* m_progress;
    QLabel* m_result;
    QPushButton* m_choose;
    QPushButton* m_restore;
    QPushButton* m_close;
};
