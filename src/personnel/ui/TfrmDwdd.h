#pragma once

#include "personnel/PersonnelService.h"

#include <QDialog>

class QComboBox;

// Moving a person to another unit: the old unit lists its persons, the new unit receives the one
// chosen.
class TfrmDwdd : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDwdd(QWidget* parent = nullptr);

    void confirm();
    QComboBox* oldUnitBox() const { return m_old; }
    QComboBox* newUnitBox() const { return m_new; }
    QComboBox* personBox() const { return m_person; }

private:
    void loadUnits();
    void loadPersons();
    std::optional<PersonnelService::Choice> chosen(QComboBox* box) const;

    QComboBox* m_old;
    QComboBox* m_new;
    QComboBox* m_person;
};
