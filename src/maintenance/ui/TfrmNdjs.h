#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QProgressBar;
class QPushButton;

// Year-end settlement: the notice, the four steps marked as they are done, and the settlement.
class TfrmNdjs : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNdjs(QWidget* parent = nullptr);

    void settle();
    // Green and italic once done.
    bool stepDone(int step) const;

private:
    void markDone(int step);

    QList<QLabel*> m_steps;
    QProgressBar* m_progress;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};
