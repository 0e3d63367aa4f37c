#pragma once

#include "db/Database.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

// The PostgreSQL server settings in js.ini: edited, tested on a connection of their own, and
// saved only as they were when the last test succeeded. After a save it offers to make the
// programs use that server from their next start.
class TDatabaselogin : public QDialog
{
    Q_OBJECT
public:
    explicit TDatabaselogin(QWidget* parent = nullptr);

    void test();
    void save();

private:
    // The settings as the fields hold them, trimmed.
    ConnectionSettings fields() const;
    void fieldEdited();

    QComboBox* m_server;
    QLineEdit* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_database;
    QPushButton* m_save;
    // what the last successful test connected with; "保存" writes exactly this
    std::optional<ConnectionSettings> m_tested;
    int m_testedSchema = 0; // the schema version found there, 0 for none
};
