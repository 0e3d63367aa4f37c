#pragma once

#include <QDialog>

class QLineEdit;

// The backup folder kept in the database and the dated copy of the database made in it.
class Tfrmbackup : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmbackup(QWidget* parent = nullptr);

    void choose();
    void storeFolder();
    void backUp();
    QString folder() const;

private:
    QLineEdit* m_folder;
};
