#pragma once

#include "edit/ui/TFrmTemplateEditDialog.h"

#include <QHash>

class QComboBox;
class QDateEdit;
class QLineEdit;
struct Person;

// The person editor: a new person is saved and the editor stays open for the next person of the
// same unit; an edited person is saved and the editor closes. An ID number that is not valid and
// a duplicate ID number are asked about before saving.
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
    // A typed ID number: a 15-digit one may be converted to 18 digits; a valid one fills the
    // empty birth date and sex and points out a filled one that disagrees. Once per number.
    void idNumberEntered();

    qint64 m_unit;
    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QComboBox*> m_boxes;
    QHash<QString, QDateEdit*> m_dates;
    int m_saved = 0;
    QString m_idNumberSeen; // the ID number idNumberEntered() last dealt with
};
