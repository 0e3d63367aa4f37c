#pragma once

#include "edit/ui/TFrmTemplateEditDialog.h"

#include <QHash>

class QComboBox;
class QDateEdit;
class QLineEdit;
struct Person;

// The person editor: a new person is saved and the editor stays open for the next person of the
// same unit; an edited person is saved and the editor closes. A duplicate ID number is asked
// about before saving.
class TFrmSjlrGrXxEdit : public TFrmTemplateEditDialog
{
    Q_OBJECT
public:
    // idbh 0: new persons of the unit; else the person with that number.
    TFrmSjlrGrXxEdit(qint64 unit, qint64 idbh, QWidget* parent = nullptr);

    QLineEdit* edit(const QString& field) const { return m_edits.value(field); }
    QComboBox* box(const QString& field) const { return m_boxes.value(field); }
    QDateEdit* date(const QString& field) const { return m_dates.value(field); }
    int saved() const { return m_saved; }

Q_SIGNALS:
    // A person was written.
    void personSaved(qint64 idbh);

protected:
    void BtnPostClick() override;

private:
    Person person() const;
    void startNew();

    qint64 m_unit;
    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QComboBox*> m_boxes;
    QHash<QString, QDateEdit*> m_dates;
    int m_saved = 0;
};
