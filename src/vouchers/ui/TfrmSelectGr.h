#pragma once

#include "vouchers/ui/SearchPicker.h"

// The person picker: a list of persons that the name box (contains) or the number box (exact)
// replaces on every keystroke; "选择" chooses.
class TfrmSelectGr : public SearchPicker
{
    Q_OBJECT
public:
    // Shows `initial` (the voucher screen's search result) until a box is typed in.
    explicit TfrmSelectGr(const PickerQueries::Query& initial, QWidget* parent = nullptr);
    // The chosen person's number, 0 before a choice.
    qint64 chosenPerson() const { return chosen(); }
};
