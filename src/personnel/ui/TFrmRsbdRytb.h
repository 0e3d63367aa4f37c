#pragma once

#include "edit/ui/TFrmTemplate1.h"

class DataGrid;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Stopping and resuming a person's reimbursement: find the person by number, name or ID
// number, then stop with a reason or resume. The buttons follow the current row of the list.
class TFrmRsbdRytb : public TFrmTemplate1
{
    Q_OBJECT
public:
    explicit TFrmRsbdRytb(QWidget* parent = nullptr);

    void find();
    void stop();
    void resume();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseMode(int mode);
    void showCurrentRow();
    qint64 currentPerson() const;

    int m_mode = 1;
    QRadioButton* m_byNumber;
    QRadioButton* m_byName;
    QRadioButton* m_byIdCard;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_idCard;
    DataGrid* m_grid;
    QLineEdit* m_bh;
    QLineEdit* m_dwid;
    QLineEdit* m_xm;
    QLineEdit* m_xb;
    QLineEdit* m_sfzf;
    QLineEdit* m_reason;
    QPushButton* m_stop;
    QPushButton* m_resume;
};
